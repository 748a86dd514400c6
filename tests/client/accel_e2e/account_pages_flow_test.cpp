/*
 * Runs the models behind the user centre, invite, ticket and traffic pages against AccelFlow's
 * panel and controller, with no page built around them. The fixture signs the demo account in
 * through SplashGate and LoginForm, so a test starts on the home screen, awaits a model's task and
 * then checks its figures, the stores or the notices. A model reaches outside through its Steps
 * struct, where a test swaps single callbacks and keeps the defaults for the rest. Some actions go
 * on loading after their task has returned, which is why qWaitFor polls follow them.
 */
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "account/navigation/splash_gate.h"
#include "account_views/account_text.h"
#include "account_views/invite/invite_model.h"
#include "account_views/ticket/tickets_model.h"
#include "account_views/traffic/traffic_model.h"
#include "account_views/user_center/user_center_model.h"
#include "account_widgets/auth_forms.h"
#include "accel_e2e/flow_fixture.h"
#include "common/app_path.h"
#include "controller/update_check.h"
#include "fake_http_server.h"

namespace {

using accel_e2e::AccelFlow;

// The account pages' models against the stand-in panel with the demo account signed in.
class AccountPages : public AccelFlow {
 protected:
  void SetUp() override {
    AccelFlow::SetUp();
    // A skip in the base SetUp returns only from that function; without this check the sign-in
    // would run with no panel.
    if (IsSkipped()) return;
    gate_ = std::make_unique<SplashGate>();
    awaitTask(gate_->initApp());
    ASSERT_EQ(gate_->screen(), SplashGate::Screen::login);
    // The form knows nothing of the gate: its success callback is what takes the gate from login
    // to home.
    LoginForm form(AuthFormSteps::defaults(), [this] { return gate_->handleLoginSuccess(); });
    form.setEmail(QStringLiteral("demo@lumvik.test"));
    form.setPassword(QStringLiteral("demo12345"));
    awaitTask(form.handleLogin());
    ASSERT_EQ(gate_->screen(), SplashGate::Screen::home);
  }
  void TearDown() override {
    gate_.reset();
    AccelFlow::TearDown();
  }

  // Works for any steps struct with a notify member of this signature. The lambda holds the
  // fixture's this, so the steps must not outlive the test.
  template <class Steps>
  Steps recording(Steps steps) {
    steps.notify = [this](const QString& text, SnackbarTone tone) { notices.emplace_back(text, tone); };
    return steps;
  }

  std::unique_ptr<SplashGate> gate_;
  // Notices in order of arrival. Tests compare the whole vector, so an extra or reordered notice
  // fails them too.
  std::vector<std::pair<QString, SnackbarTone>> notices;
};

class RecordingDialogs final : public UpdateDialogs {
 public:
  // Answers at once with an optional that holds false, not an empty one, so checkUpdate never
  // waits for a user.
  QCoro::Task<std::optional<bool>> showUpdateDialog(bool, QString latestVersion, QString) override {
    shown << QStringLiteral("update ") + latestVersion;
    co_return false;
  }
  QCoro::Task<> showCheckResultDialog(bool failed) override {
    shown << (failed ? QStringLiteral("failed") : QStringLiteral("latest"));
    co_return;
  }
  QStringList shown;
};

TEST_F(AccountPages, UserCenterLoadsRedeemsGiftCardsAndChecksForUpdates) {
  UserCenterModel model(recording(UserCenterSteps::defaults()));
  awaitTask(model.loadUserData());
  // The streamed text is evaluated only when the assertion fails, so error() is dereferenced only
  // when it has a value.
  ASSERT_FALSE(model.error()) << model.error()->toStdString();
  EXPECT_EQ(account_text::text(*model.subscription(), "email"), QStringLiteral("demo@lumvik.test"));
  EXPECT_NE(UserCenterRules::planName(model.subscription()), QStringLiteral("未订阅"));
  EXPECT_EQ(model.groupLink(), QStringLiteral("https://t.me/lumvik_demo"));

  const auto refusedCard = awaitTask(model.redeemGiftCard(QStringLiteral("NOPE")));
  model.notifyRedeemed(refusedCard);
  const auto acceptedCard = awaitTask(model.redeemGiftCard(QStringLiteral("GIFT100")));
  model.notifyRedeemed(acceptedCard);
  EXPECT_EQ(notices, (std::vector<std::pair<QString, SnackbarTone>>{{QStringLiteral("礼品卡无效"), SnackbarTone::failure},
                                                                     {QStringLiteral("兑换成功！余额已到账"), SnackbarTone::success}}));
  // A success reloads the page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.loads() == 2 && !model.loading(); }));

  auto dialogs = std::make_shared<RecordingDialogs>();
  awaitTask(model.steps().checkUpdate(dialogs));
  // AccelFlow sets 0.1.0, the version the panel offers, so the first check says "latest". Lowered
  // to 0.0.5, the same check offers 0.1.0. The next SetUp puts the version back.
  QCoreApplication::setApplicationVersion(QStringLiteral("0.0.5"));
  awaitTask(model.steps().checkUpdate(dialogs));
  EXPECT_EQ(dialogs->shown, (QStringList{QStringLiteral("latest"), QStringLiteral("update 0.1.0")}));
}

TEST_F(AccountPages, FullLogoutLeavesNothingForTheNextUser) {
  // A copy, not a reference: logout empties the stored list, and the id is still needed afterwards
  // to build the provider path.
  const auto profiles = globalState().config.profiles;
  ASSERT_EQ(profiles.size(), 1u);
  const QString profileFile = appPath().getProfilePath(profiles[0].id);
  ASSERT_TRUE(QFileInfo::exists(profileFile));
  ASSERT_TRUE(AuthService::isLoggedIn());

  UserCenterModel model(recording(UserCenterSteps::defaults()));
  // The checks below follow both logouts, the model's and then the gate's, so they don't tell
  // which of the two cleared a given store.
  EXPECT_EQ(awaitTask(model.logout()), std::nullopt);
  gate_->logout();

  EXPECT_TRUE(globalState().config.profiles.empty());
  EXPECT_FALSE(QFileInfo::exists(profileFile));
  EXPECT_FALSE(QFileInfo::exists(appPath().configFilePath()));
  EXPECT_FALSE(QFileInfo::exists(appPath().getProvidersDirPath(profiles[0].id)));
  EXPECT_FALSE(AuthService::isLoggedIn());
  // Reads the stored token itself, because isLoggedIn() alone would not show that it has left the
  // preferences.
  EXPECT_EQ(preferences().getString(QString::fromLatin1(AuthService::kTokenKey)), std::nullopt);
  EXPECT_EQ(gate_->screen(), SplashGate::Screen::login);
}

TEST_F(AccountPages, WithdrawalAndTransferAreSentInExactCents) {
  InviteModel model(recording(InviteSteps::defaults()));
  awaitTask(model.loadData());
  const long long available = model.stat(InviteModel::available);
  ASSERT_GT(available, 100);
  ASSERT_FALSE(model.withdrawMethods().empty());
  const QString method = model.withdrawMethods().front();
  // checkWithdraw returns the text to show, or nullopt when the input may be sent. An account of
  // blanks counts as empty.
  EXPECT_EQ(model.checkWithdraw(QStringLiteral("0.29"), method, QStringLiteral("  ")), QStringLiteral("请输入收款账户"));
  EXPECT_EQ(model.checkWithdraw(QStringLiteral("0.29"), std::nullopt, QStringLiteral("a")), QStringLiteral("请选择提现方式"));
  ASSERT_EQ(model.checkWithdraw(QStringLiteral("0.29"), method, QStringLiteral("a@pay")), std::nullopt);
  // 0.29 shows up rounding: as doubles, 0.29 * 100 is 28.999999999999996, which truncates to 28.
  // The balance must fall by exactly 29 cents.
  EXPECT_TRUE(awaitTask(model.withdraw(QStringLiteral("0.29"), method, QStringLiteral(" a@pay "))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading() && model.stat(InviteModel::available) == available - 29; }));
  // The panel refuses more than is available; the page keeps its figures.
  EXPECT_FALSE(awaitTask(model.transfer(QString::number(available))));
  // Amounts are typed in whole units, so "1" takes 100 cents and the total taken is 29 + 100 =
  // 129. The refused transfer above passed the cents figure as units, a hundred times the balance.
  EXPECT_TRUE(awaitTask(model.transfer(QStringLiteral("1"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading() && model.stat(InviteModel::available) == available - 129; }));
  // The refusals of checkWithdraw are missing here because it returns its text instead of
  // notifying.
  EXPECT_EQ(notices, (std::vector<std::pair<QString, SnackbarTone>>{{QStringLiteral("提现申请已提交"), SnackbarTone::success},
                                                                     {QStringLiteral("划转金额无效"), SnackbarTone::failure},
                                                                     {QStringLiteral("转账成功"), SnackbarTone::success}}));
  // Generating a code adds one.
  const auto codes = model.codes().size();
  awaitTask(model.generateCode());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading() && model.codes().size() == codes + 1; }));
}

TEST_F(AccountPages, ATicketIsOpenedAnsweredWithAPictureAndClosed) {
  // Declared before the server, whose handler writes to it, so that it is destroyed after the
  // server.
  QByteArray uploaded;
  fake::HttpServer images([&](const fake::Request& request) {
    uploaded = request.body;
    // Only the start of the target is compared, so further query parameters may follow the key.
    if (!request.target.startsWith("/1/upload?key=K3Y")) return fake::Response{403, {}, R"({"success":false})"};
    return fake::Response{200, {{"Content-Type", "application/json"}}, R"({"success":true,"data":{"url":"https://img.test/a.png"}})"};
  });
  accelSettings().imageHost = images.url(QString()).toString();
  TicketSteps steps = recording(TicketSteps::defaults());
  // Must equal the key the server above accepts.
  steps.imageKey = [] { return QStringLiteral("K3Y"); };
  steps.pickImage = [] { return std::optional(QByteArray("picture")); };
  TicketsModel model(steps);
  awaitTask(model.loadTickets());
  ASSERT_FALSE(model.tickets().empty());
  model.selectTicket(model.tickets().front());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.detailLoading(); }));
  EXPECT_TRUE(model.polling());
  const auto before = model.messages().size();
  ASSERT_GT(before, 0u);

  const auto address = awaitTask(model.uploadImage(QStringLiteral("K3Y"), true, {}));
  ASSERT_EQ(address, QStringLiteral("https://img.test/a.png"));
  // The picture travels as base64, unescaped in the body: "picture" becomes cGljdHVyZQ==.
  EXPECT_TRUE(uploaded.contains(QByteArray("picture").toBase64()));
  const QString reply = TicketRules::withImage(QStringLiteral("截图如下"), *address, true);
  EXPECT_TRUE(awaitTask(model.sendReply(reply)));
  ASSERT_EQ(model.messages().size(), before + 1);
  EXPECT_EQ(QString::fromStdString(model.messages().back()["message"].get<std::string>()), reply);

  // A refused upload says so without the key.
  notices.clear();
  EXPECT_EQ(awaitTask(model.uploadImage(QStringLiteral("WRONGKEY"), false, {})), std::nullopt);
  ASSERT_EQ(notices.size(), 1u);
  // Comparing the whole text proves that the refused key is not in it.
  EXPECT_EQ(notices[0].first, QStringLiteral("图片上传失败: 上传失败"));

  awaitTask(model.closeTicket());
  EXPECT_FALSE(model.selected());
  EXPECT_FALSE(model.polling());
  EXPECT_TRUE(TicketRules::isClosed(model.tickets().front()));
  // AccelFlow's TearDown clears storageUrls but not imageHost, so the test does this itself.
  accelSettings().imageHost.clear();
}

TEST_F(AccountPages, TrafficLogFeedsTheChartOldestFirst) {
  TrafficModel model;
  awaitTask(model.load());
  const auto& records = model.records();
  ASSERT_EQ(records.size(), 7u);
  // The strict comparison lets equal times stand side by side.
  EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                             [](const TrafficRecord& a, const TrafficRecord& b) { return a.recordAt < b.recordAt; }));
  const auto chart = TrafficChartData::from(records);
  ASSERT_EQ(chart.bars.size(), 7u);
  EXPECT_EQ(chart.barWidth, 20);
  for (const auto& bar : chart.bars) EXPECT_FALSE(bar.label.isEmpty());
  // The axis leaves a fifth of headroom: a total of 5 GB gives a top of 6. Measuring from the
  // first bar relies on the panel's data making that bar the one that sets the scale.
  EXPECT_DOUBLE_EQ(chart.top, chart.bars.front().totalGb * 1.2);
}

}  // namespace
