/*
 * Tests the account pages: the rules and models behind traffic, invitations, tickets and the user
 * centre, and some of the widgets that show them. The models take their server calls, clock and
 * notices as callables, so a test passes lambdas that return a canned answer, record what was
 * asked or hold an answer back. Answers does the holding: a test starts a load, checks the state
 * while it waits, then gives the answer and awaits the task. Widget tests build the real view and
 * run the event loop until the model stops loading before they click or read pixels. Theme
 * brightness, app configuration, URL opener and picture fetcher are shared by the whole process,
 * so tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <deque>

#include <qcoro/qcorotimer.h>

#include "account_views/account_text.h"
#include "account_views/invite/invite_model.h"
#include "account_views/ticket/tickets_model.h"
#include "account_views/traffic/traffic_chart.h"
#include "account_views/traffic/traffic_model.h"
#include "account_views/user_center/user_center_model.h"
#include "await_task.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {

// In seconds, as the timestamps below are seconds since the epoch.
constexpr long long kDay = 86400;

ApiResponse ok(Json data) { return ApiResponse{true, std::move(data), std::nullopt, 200}; }
// An empty message becomes nullopt, not an empty text, so the model under test has to supply its
// own wording, such as 请求失败 in the traffic test.
ApiResponse refused(QString message = {}) {
  return ApiResponse{false, nullptr, message.isEmpty() ? std::nullopt : std::optional(message), 400};
}

// Answers queued by the test; a call with none queued waits until one is
// given, or fails once the answers are gone.
class Answers {
 public:
  // Releases calls that still wait: they see the flag when their sleep ends and finish, instead of
  // polling for an answer that can no longer come.
  ~Answers() { state_->alive = false; }
  QCoro::Task<ApiResponse> next() {
    // The coroutine keeps its own share of the state, because after a suspension the Answers
    // object, and with it `this`, may be gone.
    const std::shared_ptr<State> state = state_;
    // A call takes its number when it is made, since a QCoro task runs at once up to its first
    // suspension. Answers are therefore matched in the order of the calls: the second call has
    // number 1 and waits until two answers were given.
    const int mine = state->asked++;
    // Sleeping hands control back to the event loop, which lets the test go on to check the
    // loading state and queue the answer. The cast keeps the comparison between signed numbers.
    while (state->alive && static_cast<int>(state->given.size()) <= mine)
      co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // Comes before the indexing because the loop also ends when the queue is gone, and `given` may
    // then be too short for this number.
    if (!state->alive) co_return ApiResponse{};
    // Read by index and left in the queue; removing answers would shift the numbers of calls still
    // waiting.
    co_return state->given[static_cast<size_t>(mine)];
  }
  // May come before or after the call it answers; an answer queued early is taken without a wait.
  void give(ApiResponse answer) { state_->given.push_back(std::move(answer)); }

 private:
  // Lives as long as the Answers object or the last unfinished call, whichever ends later.
  struct State {
    bool alive = true;
    int asked = 0;
    std::deque<ApiResponse> given;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(AccountText, BytesMoneyAndTypedAmounts) {
  using account_text::formatBytes;
  // Zero and negative sizes read "0 B" with no decimals, while other values get two. TB is the
  // largest unit, so 2^50 bytes show as 1024.00 TB instead of moving up a step.
  const std::vector<std::pair<long long, QString>> bytes{
      {0, "0 B"}, {-5, "0 B"}, {1023, "1023.00 B"}, {1024, "1.00 KB"}, {1536, "1.50 KB"},
      {1LL << 50, "1024.00 TB"}, {1LL << 60, "1048576.00 TB"}};
  for (const auto& [value, shown] : bytes) EXPECT_EQ(formatBytes(value), shown) << value;

  EXPECT_EQ(account_text::formatMoney(1234), QStringLiteral("¥12.34"));
  EXPECT_EQ(account_text::formatMoney(5), QStringLiteral("¥0.05"));
  // The sign stands between the symbol and the digits.
  EXPECT_EQ(account_text::formatMoney(-5, QStringLiteral("$")), QStringLiteral("$-0.05"));

  // Exact cents: the floating-point product would send 28 for 0.29.
  const std::vector<std::pair<QString, std::optional<long long>>> amounts{
      {"0.29", 29},         {"12", 1200},        {" 1.5 ", 150},        {"0.01", 1},          {"0.001", std::nullopt},
      {"0", std::nullopt},  {"0.00", std::nullopt}, {"-1", std::nullopt}, {"NaN", std::nullopt}, {"Infinity", std::nullopt},
      {"", std::nullopt},   {"1e3", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt}};
  // Blanks round the number are dropped, so " 1.5 " gives 150. The amount must come to whole cents
  // and at least one of them, which rules out 0.001, 0 and -1. Exponents such as 1e3 and a decimal
  // comma are refused too. QString has no output to std streams, hence toStdString.
  for (const auto& [typed, cents] : amounts) EXPECT_EQ(account_text::parseCents(typed), cents) << typed.toStdString();

  // Numbers and texts read as integers, never as 0 by a failed read.
  EXPECT_EQ(account_text::integer(Json(1990.5)), 1990);
  // The half is not rounded up: 12.5 gives 12, as 1990.5 gives 1990 above.
  EXPECT_EQ(account_text::integer(Json("12.5")), 12);
  // nullopt lets a caller tell an unreadable value from a real 0.
  EXPECT_EQ(account_text::integer(Json("word")), std::nullopt);
}

TEST(UserCenterRules, ExpiryBadgeTrafficAndPlan) {
  using namespace UserCenterRules;
  // A fixed time keeps the day counts below independent of the day the test runs.
  const long long now = 1'700'000'000;
  // An expiry of 0 on a record with a plan means it does not run out; with neither plan nor expiry
  // the record reads as having no plan.
  EXPECT_EQ(formatDate(Json{{"plan_id", 1}, {"expired_at", 0}}), QStringLiteral("永久"));
  EXPECT_EQ(formatDate(Json::object()), QStringLiteral("无套餐"));
  EXPECT_EQ(formatDate(std::nullopt), QStringLiteral("无套餐"));
  // The expected text goes through the same local-time conversion, so the check holds in any time
  // zone. An expiry date is shown even when the record names no plan.
  EXPECT_EQ(formatDate(Json{{"expired_at", now}}), QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd")));

  const auto days = [&](long long expiry) { return daysUntilExpiry(Json{{"expired_at", expiry}}, now); };
  // Whole days are counted: seven days less an hour is 601200 s, or 6.96 days, which gives 6.
  EXPECT_EQ(days(now + 7 * kDay - 3600), 6);
  EXPECT_TRUE(expiryWarning(days(now + 7 * kDay - 3600)));
  // The warning starts below seven days: 6 warns, exactly 7 does not. An expiry already past warns
  // too, and a record without an expiry does not.
  EXPECT_FALSE(expiryWarning(days(now + 7 * kDay)));
  EXPECT_TRUE(expiryWarning(days(now - kDay)));
  EXPECT_FALSE(expiryWarning(daysUntilExpiry(Json{{"plan_id", 1}}, now)));

  EXPECT_EQ(planName(Json::object()), QStringLiteral("未订阅"));
  // A plan id without the plan's details is still a subscription, so it reads as an unknown plan
  // and not as unsubscribed.
  EXPECT_EQ(planName(Json{{"plan_id", 1}}), QStringLiteral("未知套餐"));
  EXPECT_EQ(planName(Json{{"plan_id", 1}, {"plan", {{"name", "月付"}}}}), QStringLiteral("月付"));

  // A quota of 0 gives 0 instead of a division by zero; use above the quota is held at 1, as 30 of
  // 10 shows.
  EXPECT_EQ(usedRatio(10, 0), 0);
  EXPECT_EQ(usedRatio(30, 10), 1);
  // 9 divided by 10 is the same double as the literal 0.9, so exactly nine tenths does not count
  // as above it.
  EXPECT_FALSE(usedRatio(9, 10) > 0.9);
  EXPECT_EQ(resetLine(Json{{"reset_day", 12}}), QStringLiteral("已用流量将在12日后重置"));
  // A number sent as text is accepted as well.
  EXPECT_EQ(resetLine(Json{{"reset_day", "12"}}), QStringLiteral("已用流量将在12日后重置"));
  EXPECT_EQ(resetLine(Json::object()), std::nullopt);
  // A value that is no count of days is left out, never printed.
  for (const Json& day : {Json("NaN-text"), Json("text"), Json::array({1}), Json::object(), Json(true), Json(-3)})
    EXPECT_EQ(resetLine(Json{{"reset_day", day}}), std::nullopt) << day.dump();
}

TEST(UserCenterModel, ReloadsOnlyWhenTheLastLoadEndedFiveSecondsAgoAndNoneRuns) {
  Answers subscribe;
  // Captured by reference in elapsedMs, so assigning to it moves the model's time.
  long long clock = 0;
  std::vector<std::pair<QString, SnackbarTone>> told;
  UserCenterSteps steps;
  steps.getSubscribe = [&] { return subscribe.next(); };
  // Answers at once, which leaves the subscription call as the one that holds a load open.
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return ok(Json{{"telegram_discuss_link", "https://t.me/x"}}); };
  steps.elapsedMs = [&] { return clock; };
  steps.now = [] { return 0LL; };
  steps.notify = [&](const QString& text, SnackbarTone tone) { told.emplace_back(text, tone); };
  UserCenterModel model(steps);
  auto first = model.loadUserData();
  // A load that takes long is not followed by another while it runs.
  clock = 60'000;
  EXPECT_FALSE(model.loadUserDataIfNeeded());
  subscribe.give(ok(Json{{"email", "a@b.c"}}));
  awaitTask(first);
  EXPECT_FALSE(model.loading());
  EXPECT_EQ(model.groupLink(), QStringLiteral("https://t.me/x"));
  // The age counts from the end of the load.
  clock += 4999;
  // The load ended at 60000, so the clock reads 64999 and the record is 4999 ms old. Counted from
  // the start of the load, at 0, a reload would already be allowed here. One millisecond later, at
  // 65000, it is.
  EXPECT_FALSE(model.loadUserDataIfNeeded());
  clock += 1;
  EXPECT_TRUE(told.empty());
  subscribe.give(refused(QStringLiteral("服务器繁忙")));
  EXPECT_TRUE(model.loadUserDataIfNeeded());
  // loadUserDataIfNeeded returns a bool and no task to await, so the test runs the event loop
  // until the flag falls.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }));
  // A failed reload keeps the record, as every page does, and says so.
  EXPECT_EQ(account_text::text(*model.subscription(), "email"), QStringLiteral("a@b.c"));
  EXPECT_FALSE(model.error());
  // The first load and the reload; the two calls that were turned down do not count.
  EXPECT_EQ(model.loads(), 2);
  EXPECT_EQ(told, (std::vector<std::pair<QString, SnackbarTone>>{{QStringLiteral("刷新失败: 服务器繁忙"), SnackbarTone::failure}}));
}

TEST(TrafficChartData, KeepsTheLatestFourteenDaysAndLabelsEveryOtherFromEight) {
  const auto records = [](int count) {
    std::vector<TrafficRecord> list;
    // Record i lies i days after the first, with i + 1 GB up and 1 GB down, so a bar's upload
    // figure tells which record it came from.
    for (int i = 0; i < count; ++i) list.push_back({1'700'000'000 + i * kDay, (i + 1) * (1LL << 30), 1LL << 30});
    return list;
  };
  const auto twenty = TrafficChartData::from(records(20));
  ASSERT_EQ(twenty.bars.size(), 14u);
  // Of records 0 to 19 the last fourteen start at number 6, whose upload is 7 GB.
  EXPECT_DOUBLE_EQ(twenty.bars.front().uploadGb, 7);
  // The tallest day is the last, 20 GB up and 1 GB down; the axis leaves a fifth above it, so it
  // ends at 25.2.
  EXPECT_DOUBLE_EQ(twenty.top, 21 * 1.2);
  EXPECT_EQ(twenty.barWidth, 12);
  const auto nine = TrafficChartData::from(records(9));
  // Bars are 20 wide for nine records and 12 for twelve or more, so that they still fit side by
  // side.
  EXPECT_EQ(nine.barWidth, 20);
  // Even positions carry a label: 0, 2, 4, 6 and 8 of nine. Seven bars, checked below, are all
  // labelled.
  for (size_t i = 0; i < nine.bars.size(); ++i) EXPECT_EQ(nine.bars[i].label.isEmpty(), i % 2 == 1) << i;
  EXPECT_EQ(TrafficChartData::from(records(12)).barWidth, 12);
  for (const auto& bar : TrafficChartData::from(records(7)).bars) EXPECT_FALSE(bar.label.isEmpty());
  // Days without traffic still give the axis a height above zero, so that scaling by it stays
  // possible.
  EXPECT_DOUBLE_EQ(TrafficChartData::from({{1, 0, 0}}).top, 0.1);
  EXPECT_TRUE(nine.bars[0].tooltip.contains(QStringLiteral("上行: 1.00 GB")));
  EXPECT_TRUE(nine.bars[0].tooltip.contains(QStringLiteral("合计: 2.00 GB")));
}

// The chart comes from the chart module, loaded when the first chart is built:
// it stands over the whole chart and draws the rods (download share on top,
// upload share below) in the theme's colours, and again after a change of theme.
TEST(TrafficChart, TheChartModuleDrawsTheRodsInTheThemesColours) {
  std::vector<TrafficRecord> records;
  // Uploads run from 2 to 8 GB over a constant 1 GB of download, so both shares of each rod have
  // some height to find.
  for (int i = 0; i < 7; ++i) records.push_back({1'700'000'000 + i * kDay, (i + 2) * (1LL << 30), 1LL << 30});
  TrafficChart chart;
  chart.resize(420, chart.height());
  chart.setData(TrafficChartData::from(records));
  chart.show();
  // The plot needs an exposed window before its picture can be counted on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  ASSERT_NE(chart.plot(), nullptr);
  QWidget* plot = chart.findChild<QWidget*>();
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(plot->isVisible());
  EXPECT_EQ(plot->geometry(), chart.rect());
  // Counts exact colour matches, so blended edge pixels are left out. Each call grabs the chart
  // anew and therefore sees the theme in force at that moment.
  const auto pixels = [&](const QColor& colour) {
    const QImage shot = chart.grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) count += shot.pixelColor(x, y).rgb() == colour.rgb();
    return count;
  };
  // Seven rods of 20 pixels, each several pixels high in both shares.
  EXPECT_GT(pixels(appColors().text), 7 * 20 * 4);
  // The product is 560 pixels, four rows of each rod's width. The text colour, counted just above,
  // marks the download share.
  EXPECT_GT(pixels(appColors().upload), 7 * 20 * 4);
  // Kept now because appColors() follows the current theme and returns other values after the
  // switch.
  const QRgb lightDownload = appColors().text.rgb();
  theme().setBrightness(Brightness::dark);
  // Lets the repaint posted by the theme change run before the next grab.
  QCoreApplication::processEvents();
  // If both themes shared this colour, finding none of the old one below would prove nothing.
  ASSERT_NE(appColors().text.rgb(), lightDownload);
  EXPECT_GT(pixels(appColors().text), 7 * 20 * 4);
  EXPECT_EQ(pixels(QColor::fromRgb(lightDownload)), 0);
  theme().setBrightness(Brightness::light);
}

TEST(TrafficModel, SortsOldestFirstAndKeepsRecordsAfterAFailure) {
  // Declared before the model, so it is destroyed after it; the model's callable refers to it.
  Answers log;
  TrafficModel model([&] { return log.next(); });
  QStringList told;
  QObject::connect(&model, &TrafficModel::reloadFailed, [&](const QString& notice) { told << notice; });
  // A first load that failed has no records to show: it is an error, not an empty log.
  log.give(refused(QStringLiteral("请求失败: 500")));
  awaitTask(model.load());
  EXPECT_EQ(model.error(), QStringLiteral("请求失败: 500"));
  EXPECT_TRUE(told.isEmpty());
  // Sorted by time this gives the record without record_at first, then 100, then 200. The missing
  // time shows as "-", and the unreadable download "x" of the record at 100 reads as 0.
  log.give(ok(Json::array({Json{{"record_at", 200}, {"u", 1}}, Json{{"u", 5}}, Json{{"record_at", 100}, {"d", "x"}}})));
  awaitTask(model.load());
  EXPECT_EQ(model.error(), std::nullopt);
  ASSERT_EQ(model.records().size(), 3u);
  EXPECT_EQ(model.records()[0].upload, 5);
  EXPECT_EQ(TrafficRules::formatDate(model.records()[0].recordAt), QStringLiteral("-"));
  EXPECT_EQ(model.records()[1].download, 0);
  // Carries no message, so the notice checked below ends in the model's own 请求失败.
  log.give(refused());
  awaitTask(model.load());
  EXPECT_EQ(model.records().size(), 3u);
  // An accepted answer that holds no list is a failure too, never an empty log.
  log.give(ok(Json{{"not", "a list"}}));
  awaitTask(model.load());
  EXPECT_EQ(model.records().size(), 3u);
  EXPECT_EQ(model.error(), std::nullopt) << "the records stay shown";
  EXPECT_EQ(told, (QStringList{QStringLiteral("刷新失败: 请求失败"), QStringLiteral("刷新失败: 数据格式错误")}));
  // A load while one runs starts none.
  auto running = model.load();
  // Returns without asking the log. Had it asked, it would now wait for an answer that is not
  // queued until the next line.
  awaitTask(model.load());
  log.give(ok(Json::array()));
  awaitTask(running);
  // An empty list that was accepted is a real answer and replaces the three records, unlike the
  // failures before it.
  EXPECT_TRUE(model.records().empty());
}

// The steps keep references to `details` and `pages`, so both must outlive the model built from
// them; the website is copied. Overview calls answer at once, so the details queue alone decides
// how long a load runs and whether it fails.
InviteSteps inviteSteps(Answers& details, std::vector<int>& pages, QString website = {}) {
  InviteSteps steps;
  // The stat list holds just two figures on purpose, so that reads of later ones can be tested.
  steps.getInviteData = []() -> QCoro::Task<ApiResponse> { co_return ok(Json{{"codes", Json::array()}, {"stat", {3, 100}}}); };
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return ok(Json{{"withdraw_methods", {"支付宝"}}}); };
  steps.getInviteDetails = [&](int page) {
    // Noted when the page is asked for, so calls that go on to fail are in the list as well.
    pages.push_back(page);
    return details.next();
  };
  steps.invitationWebsite = [website] { return website; };
  steps.notify = [](const QString&, SnackbarTone) {};
  return steps;
}

TEST(InviteModel, PagesAdvanceOnlyAfterAnAnswerAndShortFiguresReadZero) {
  Answers details;
  std::vector<int> pages;
  InviteModel model(inviteSteps(details, pages));
  // Builds one page of records numbered from `from`; the total stays 25, which makes three pages
  // of 10, 10 and 5.
  const auto page = [](int from, int count) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) rows.push_back(Json{{"trade_no", std::to_string(from + i)}, {"get_amount", 10}});
    return ok(Json{{"total", 25}, {"data", rows}});
  };
  details.give(page(0, 10));
  awaitTask(model.loadData());
  // This figure and the rate lie beyond the two the answer holds, 3 and 100, and read as 0 instead
  // of failing.
  EXPECT_EQ(model.stat(InviteModel::available), 0);
  EXPECT_EQ(model.money(model.stat(InviteModel::rate)), QStringLiteral("¥0.00"));
  EXPECT_FALSE(model.withdrawClosed());
  EXPECT_TRUE(model.hasMore());
  details.give(refused());
  awaitTask(model.loadDetails(false));
  EXPECT_EQ(model.records().size(), 10u);
  // Both answers are queued ahead and taken in order by the two loads that follow.
  details.give(page(10, 10));
  details.give(page(20, 5));
  awaitTask(model.loadDetails(false));
  awaitTask(model.loadDetails(false));
  // Page 2 appears twice: the refused call did not move the page on, so the next load asked for it
  // again. Advancing at the time of the call would have skipped ten records.
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(model.records().size(), 25u);
  EXPECT_FALSE(model.hasMore());
  // A bare list is the whole record set.
  details.give(ok(Json::array({Json::object(), Json::object()})));
  // Passing true starts over: the two rows replace the 25 instead of joining them.
  awaitTask(model.loadDetails(true));
  EXPECT_EQ(model.records().size(), 2u);
  EXPECT_FALSE(model.hasMore());

  // Withdrawal checks, in order; nothing is available here.
  EXPECT_EQ(model.checkWithdraw(QStringLiteral("0.001"), QStringLiteral("支付宝"), QStringLiteral("a")),
            QStringLiteral("请输入有效金额"));
  // One cent is a valid amount, so this gets past the first check and stops at the balance, which
  // is 0.
  EXPECT_EQ(model.checkWithdraw(QStringLiteral("0.01"), QStringLiteral("支付宝"), QStringLiteral("a")),
            QStringLiteral("提现金额不能大于可提佣金"));
  // A static check that sees just the typed text, so 5 passes although nothing is available here.
  EXPECT_EQ(InviteModel::checkTransfer(QStringLiteral("abc")), QStringLiteral("请输入有效金额"));
  EXPECT_EQ(InviteModel::checkTransfer(QStringLiteral("5")), std::nullopt);
}

// A refresh of the invitation records that fails keeps the records on screen
// (and the page, with no page-wide failure) and says 刷新失败, once for the
// whole refresh; the records stay on screen while it runs. A first load that
// fails stands where the records would.
TEST(InviteModel, AFailedRefreshKeepsTheRecordsAndSaysSo) {
  Answers details;
  std::vector<int> pages;
  std::vector<QString> told;
  auto steps = inviteSteps(details, pages);
  // Replaces the helper's silent notify before the model is built. The tone is checked inside, so
  // it covers each notice of this test.
  steps.notify = [&](const QString& text, SnackbarTone tone) {
    EXPECT_EQ(tone, SnackbarTone::failure);
    told.push_back(text);
  };
  InviteModel model(steps);
  details.give(refused(QStringLiteral("网络连接超时")));
  awaitTask(model.loadData());
  EXPECT_EQ(model.recordsError(), QStringLiteral("网络连接超时")) << "a first load's failure stands in the records' place";
  // The failure is already shown in the records' place; a notice as well would tell it twice.
  EXPECT_TRUE(told.empty());
  // The braces nest as list, object, pair, which makes `data` a list of objects. With one level
  // less it would read as a single object.
  details.give(ok(Json{{"total", 2}, {"data", {{{"trade_no", "R1"}}, {{"trade_no", "R2"}}}}}));
  awaitTask(model.loadDetails(true));
  ASSERT_EQ(model.records().size(), 2u);

  // The page's refresh; the records stay while it runs.
  auto refresh = model.loadData();
  // No answer is queued yet, so the refresh is suspended here; a model that cleared its records at
  // the start would show none.
  EXPECT_EQ(model.records().size(), 2u);
  details.give(refused(QStringLiteral("网络连接超时")));
  awaitTask(refresh);
  ASSERT_EQ(model.records().size(), 2u);
  EXPECT_EQ(account_text::text(model.records().front(), "trade_no"), QStringLiteral("R1"));
  EXPECT_FALSE(model.recordsError()) << "no failure in the place of records on screen";
  EXPECT_FALSE(model.overviewError());
  EXPECT_EQ(told, std::vector<QString>{QStringLiteral("刷新失败: 网络连接超时")});

  // The records' own refresh too; one that brings an answer replaces them.
  details.give(refused());
  awaitTask(model.loadDetails(true));
  EXPECT_EQ(model.records().size(), 2u);
  // One notice for the page's refresh and one for this refresh.
  EXPECT_EQ(told.size(), 2u);
  details.give(ok(Json{{"total", 1}, {"data", {{{"trade_no", "R3"}}}}}));
  awaitTask(model.loadDetails(true));
  ASSERT_EQ(model.records().size(), 1u);
  EXPECT_EQ(account_text::text(model.records().front(), "trade_no"), QStringLiteral("R3"));
}

TEST(InviteModel, CopiesTheLinkAsJoinedOrTheBareCode) {
  Answers details;
  std::vector<int> pages;
  // Without a website the bare code is copied, and the notice speaks of the code and not of a
  // link.
  EXPECT_EQ(InviteModel(inviteSteps(details, pages)).copyText(QStringLiteral("AB")),
            std::make_pair(QStringLiteral("AB"), QStringLiteral("邀请码已复制")));
  // The address is joined as given: its closing slash stays next to the one the model adds.
  EXPECT_EQ(InviteModel(inviteSteps(details, pages, QStringLiteral("https://x.test/"))).copyText(QStringLiteral("AB")),
            std::make_pair(QStringLiteral("https://x.test//#/register?code=AB"), QStringLiteral("邀请链接已复制")));
}

TEST(TicketRules, StatusPriorityAndPictureLinks) {
  using TicketRules::status;
  // A closed ticket reads as closed even when it has a reply; the reply counts just for open ones.
  // A record without a status is unknown, not pending.
  EXPECT_EQ(status(Json{{"status", 1}, {"reply_status", 1}}).label, QStringLiteral("已关闭"));
  EXPECT_EQ(status(Json{{"status", 0}, {"reply_status", 1}}).label, QStringLiteral("已回复"));
  EXPECT_EQ(status(Json{{"status", 0}}).label, QStringLiteral("待处理"));
  EXPECT_EQ(status(Json::object()).label, QStringLiteral("未知"));
  EXPECT_EQ(TicketRules::priority(Json{{"level", 2}}).label, QStringLiteral("优先级: 高"));
  // Levels outside the known ones fall back to the lowest priority.
  EXPECT_EQ(TicketRules::priority(Json{{"level", 7}}).label, QStringLiteral("优先级: 低"));
  EXPECT_TRUE(TicketRules::isMine(Json{{"is_me", 1}}));
  // Only a number counts here; the text "1" does not make a message the user's own.
  EXPECT_FALSE(TicketRules::isMine(Json{{"is_me", "1"}}));
  // With the flag set the link gets a line break before it even when the text is empty.
  EXPECT_EQ(TicketRules::withImage({}, QStringLiteral("u"), true), QStringLiteral("\n![image](u)"));
  EXPECT_EQ(TicketRules::withImage({}, QStringLiteral("u"), false), QStringLiteral("![image](u)"));
  EXPECT_EQ(TicketRules::formatDate(Json{{"updated_at", 0}}, "updated_at"), QStringLiteral("-"));
}

TEST(TicketRules, MessagesAreCutAtTheirPictureLinks) {
  using Part = TicketRules::MessagePart;
  // In each expected part the flag tells a picture from text. Line breaks next to a link go with
  // the cut, so "see:\n" leaves "see:", and blanks inside the parentheses are trimmed from the
  // address. An empty message gives no parts, not one empty part.
  const struct {
    const char* message;
    std::vector<Part> parts;
  } cases[] = {
      {"plain **text**", {{false, "plain **text**"}}},
      {"\n![image](https://i.example/a.png)", {{true, "https://i.example/a.png"}}},
      {"see:\n![image](https://i.example/a.png)\nand then\n![x]( http://i.example/b.jpg )",
       {{false, "see:"}, {true, "https://i.example/a.png"}, {false, "and then"}, {true, "http://i.example/b.jpg"}}},
      // A link that is not a picture, and a picture link cut short, stay text.
      {"[site](https://a.example) ![image](https://broken", {{false, "[site](https://a.example) ![image](https://broken"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<Part> expected;
    for (const auto& part : c.parts) expected.push_back({part.picture, part.text});
    EXPECT_EQ(TicketRules::splitPictures(QString::fromUtf8(c.message)), expected) << c.message;
  }
}

TEST(TicketsModel, AnswersForAnotherTicketAndSameSizedPollsChangeNothing) {
  // One queue per ticket, created when its id is first used, so calls are numbered separately for
  // each ticket.
  std::map<long long, Answers> details;
  TicketSteps steps;
  steps.getTicketDetail = [&](long long id) { return details[id].next(); };
  steps.notify = [](const QString&, SnackbarTone) {};
  TicketsModel model(steps);
  int scrolls = 0;
  QObject::connect(&model, &TicketsModel::scrollToEnd, [&] { ++scrolls; });
  const Json one{{"id", 1}, {"status", 0}};
  // Starts a detail load that stays unanswered for now; status 0 also starts the polling.
  model.selectTicket(one);
  EXPECT_TRUE(model.polling());
  // Leaves while that load still waits, so its answer will arrive with another ticket open.
  model.backToList();
  EXPECT_FALSE(model.polling());
  model.selectTicket(Json{{"id", 2}, {"status", 1}});
  EXPECT_FALSE(model.polling());
  // Goes to the abandoned call for ticket 1. The model must drop it: exactly one message, that of
  // ticket 2, may remain.
  details[1].give(ok(Json{{"status", 0}, {"message", {{{"message", "stale"}}}}}));
  details[2].give(ok(Json{{"status", 1}, {"message", {{{"message", "a"}}}}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.detailLoading(); }));
  ASSERT_EQ(model.messages().size(), 1u);
  EXPECT_EQ(model.messages()[0]["message"], "a");

  model.selectTicket(one);
  // The second answer for ticket 1, matching its second call, made by selecting it again.
  details[1].give(ok(Json{{"status", 0}, {"reply_status", 1}, {"message", {{{"message", "x"}}}}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.detailLoading(); }));
  // Opening a ticket may scroll by itself, so the polls are measured against this count.
  const int before = scrolls;
  // A poll with as many messages keeps them; one with more replaces them; a closed status stops the poll.
  details[1].give(ok(Json{{"status", 0}, {"message", {{{"message", "changed"}}}}}));
  // The true marks the load as a poll. The answer has one message, as many as are shown, so "x"
  // stays although the text differs, and the view does not scroll.
  awaitTask(model.loadTicketDetail(1, true));
  EXPECT_EQ(model.messages()[0]["message"], "x");
  EXPECT_EQ(scrolls, before);
  details[1].give(ok(Json{{"status", 1}, {"message", {{{"message", "x"}}, {{"message", "y"}}}}}));
  awaitTask(model.loadTicketDetail(1, true));
  EXPECT_EQ(model.messages().size(), 2u);
  EXPECT_EQ(scrolls, before + 1);
  EXPECT_FALSE(model.polling());
  // The selected ticket takes its status from the detail answer, not from the record it was opened
  // with.
  EXPECT_EQ(TicketRules::status(*model.selected()).label, QStringLiteral("已关闭"));
}

// What the user did is answered on green when it worked and on red when it did not.
TEST(TicketsModel, ResultsAreGreenOnSuccessAndRedOnFailure) {
  using Notice = std::pair<QString, SnackbarTone>;
  std::vector<Notice> notices;
  bool accept = false;
  bool uploadFails = false;
  TicketSteps steps;
  steps.getTickets = []() -> QCoro::Task<ApiResponse> { co_return ok(Json::array()); };
  steps.getTicketDetail = [](long long) -> QCoro::Task<ApiResponse> { co_return ok(Json{{"status", 0}}); };
  // Accepted with no data at all, which is enough for success. A coroutine lambda reads its
  // captures through the closure, so the stored callable must live until the task ends.
  steps.replyTicket = [&](long long, QString) -> QCoro::Task<ApiResponse> { co_return accept ? ok(nullptr) : refused(); };
  steps.closeTicket = [&](long long) -> QCoro::Task<ApiResponse> { co_return accept ? ok(nullptr) : refused(); };
  steps.pickImage = [] { return std::optional(QByteArray("picture")); };
  steps.upload = [&](QByteArray, QString) -> QCoro::Task<QString> {
    // Thrown inside a coroutine, so it surfaces where the task is awaited, and the model has to
    // turn it into a notice.
    if (uploadFails) throw std::runtime_error("no host");
    co_return QStringLiteral("https://img.example/1.png");
  };
  steps.notify = [&](const QString& text, SnackbarTone tone) { notices.emplace_back(text, tone); };
  TicketsModel model(steps);
  // Replying and closing act on the selected ticket, so one is opened first.
  model.selectTicket(Json{{"id", 1}, {"status", 0}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.detailLoading(); }));
  awaitTask(model.sendReply(QStringLiteral("hello")));
  awaitTask(model.closeTicket());
  accept = true;
  awaitTask(model.closeTicket());
  awaitTask(model.uploadImage(QStringLiteral("key"), true, {}));
  uploadFails = true;
  // With false no progress notice is sent, but the failure still is. That makes six: one each for
  // the reply and the two closings, two for the first upload, one for this.
  awaitTask(model.uploadImage(QStringLiteral("key"), false, {}));
  // An ASSERT, since the last notice is read by index below.
  ASSERT_EQ(notices.size(), 6u);
  const std::vector<Notice> expected{
      {QStringLiteral("发送失败"), SnackbarTone::failure},       {QStringLiteral("关闭失败"), SnackbarTone::failure},
      {QStringLiteral("工单已关闭"), SnackbarTone::success},     {QStringLiteral("正在上传图片..."), SnackbarTone::plain},
      {QStringLiteral("图片上传成功"), SnackbarTone::success},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(notices[i], expected[i]) << i;
  // Only the start is compared; the reason after it depends on the error.
  EXPECT_TRUE(notices[5].first.startsWith(QStringLiteral("图片上传失败: ")));
  EXPECT_EQ(notices[5].second, SnackbarTone::failure);
}

TEST(TicketsModel, PictureSizeLimitAndUploadFailuresKeepTheKeyOut) {
  std::vector<QString> notices;
  QByteArray picked;
  TicketSteps steps;
  steps.pickImage = [&] { return std::optional(picked); };
  steps.upload = [](QByteArray, QString key) -> QCoro::Task<QString> {
    // Puts the key into the error text, so that the last check can show it does not reach the
    // notice.
    throw std::runtime_error(("upload failed for key=" + key).toStdString());
    // Not reached, but it makes the lambda a coroutine. Without it the exception would leave the
    // call itself instead of travelling in the task.
    co_return QString();
  };
  steps.notify = [&](const QString& text, SnackbarTone) { notices.push_back(text); };
  TicketsModel model(steps);
  // One byte over the limit of 5242880. It is refused before the upload starts, so the single
  // notice is the size one.
  picked = QByteArray(5 * 1024 * 1024 + 1, 'x');
  EXPECT_EQ(awaitTask(model.uploadImage(QStringLiteral("SECRET"), true, {})), std::nullopt);
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("图片不能超过 5MB")}));
  notices.clear();
  // Exactly the limit is accepted, and the attempt goes on to the upload, which then fails: hence
  // two notices.
  picked = QByteArray(5 * 1024 * 1024, 'x');
  EXPECT_EQ(awaitTask(model.uploadImage(QStringLiteral("SECRET"), true, {})), std::nullopt);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], QStringLiteral("正在上传图片..."));
  EXPECT_TRUE(notices[1].startsWith(QStringLiteral("图片上传失败: ")));
  EXPECT_FALSE(notices[1].contains(QStringLiteral("SECRET")));
}

}  // namespace

#include "account/config/app_config_service.h"
#include "account_views/account_dialogs.h"
#include "account_views/ticket/tickets_view.h"
#include "common/detached.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/network_picture.h"
#include "widgets/navigation/navigator.h"
#include "account_views/user_center/user_center_view.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/account_button.h"
#include "common/url_launcher.h"
#include "views/theme/theme_view.h"
#include "views/tools/tool_pages.h"
#include "views/tools/tools_view.h"
#include "widgets/list/list_item.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {

// The menu's entries follow the configuration and the group link; links leave
// the client only as http(s) addresses.
TEST(UserCenterView, EntriesFollowTheConfigurationAndOnlyWebLinksOpen) {
  std::vector<QUrl> opened;
  // Collects the addresses instead of opening a browser during the test.
  UrlLauncher::setOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  std::vector<QString> notices;
  UserCenterSteps steps;
  steps.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return ok(Json{{"email", "a@b.c"}}); };
  // Read by reference at each load, so changing it later changes what the next load receives.
  Json link = Json{{"telegram_discuss_link", "javascript:alert(1)"}};
  steps.getCommConfig = [&link]() -> QCoro::Task<ApiResponse> { co_return ok(link); };
  steps.notify = [&](const QString& text, SnackbarTone) { notices.push_back(text); };
  steps.elapsedMs = [] { return 0LL; };
  steps.now = [] { return 0LL; };
  AppConfigService::setConfigForTesting(std::nullopt);
  UserCenterView view(steps);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model()->loading(); }));
  // The view is not shown in this test, and isVisible() is false for all children of a window that
  // is not shown. isHidden() tells whether the tile itself was hidden.
  EXPECT_TRUE(view.tile(QStringLiteral("官方网站"))->isHidden());
  EXPECT_TRUE(view.tile(QStringLiteral("在线客服"))->isHidden());
  // The entry depends on there being a link at all; what kind of address it is gets checked on the
  // click.
  EXPECT_FALSE(view.tile(QStringLiteral("加入群组"))->isHidden());
  EXPECT_EQ(view.emailText(), QStringLiteral("a@b.c"));
  EXPECT_EQ(view.planText(), QStringLiteral("未订阅"));
  EXPECT_EQ(view.trafficText(), QStringLiteral("0 B / 0 B"));

  view.tile(QStringLiteral("加入群组"))->click();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("无法打开链接: javascript:alert(1)")}));

  AppConfig config;
  config.website = QStringLiteral("https://lumvik.example");
  config.customerServiceType = QStringLiteral("other");
  config.customerServiceToken = QStringLiteral("t");
  AppConfigService::setConfigForTesting(config);
  link = Json{{"telegram_discuss_link", nullptr}};
  awaitTask(view.model()->loadUserData());
  EXPECT_FALSE(view.tile(QStringLiteral("官方网站"))->isHidden());
  EXPECT_FALSE(view.tile(QStringLiteral("在线客服"))->isHidden());
  EXPECT_TRUE(view.tile(QStringLiteral("加入群组"))->isHidden());
  // An unknown support type has no address: nothing happens.
  view.tile(QStringLiteral("在线客服"))->click();
  EXPECT_TRUE(opened.empty());
  view.tile(QStringLiteral("官方网站"))->click();
  EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://lumvik.example"))}));
  // Still the one notice from the group link: the click on support without an address was silent.
  EXPECT_EQ(notices.size(), 1u);
  AppConfigService::resetForTesting();
  UrlLauncher::setOpener({});
}

// A first load the panel refused (401) has no record to show: the failure with
// its retry in the subscription cards' place, not an account that reads
// "未订阅 / 无套餐 / 0 B", and the menu stays. Once a record came, a refused
// reload keeps it on screen.
TEST(UserCenterView, ARefusedFirstLoadShowsTheErrorAndRetryLoadsAgain) {
  // Three answers for three loads: the one the view starts itself, the retry and the final reload.
  // A further load in this test would need another answer here.
  std::deque<ApiResponse> subscribes;
  ApiResponse unauthorised{false, nullptr, QStringLiteral("未登录或登陆已过期"), 401};
  subscribes.push_back(unauthorised);
  subscribes.push_back(ok(Json{{"email", "a@b.c"}, {"plan_id", 1}, {"plan", {{"name", "Pro"}}}}));
  subscribes.push_back(unauthorised);
  UserCenterSteps steps;
  steps.getSubscribe = [&subscribes]() -> QCoro::Task<ApiResponse> {
    auto next = subscribes.front();
    subscribes.pop_front();
    co_return next;
  };
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return ok(Json::object()); };
  steps.notify = [](const QString&, SnackbarTone) {};
  steps.elapsedMs = [] { return 0LL; };
  steps.now = [] { return 0LL; };
  UserCenterView view(steps);
  view.resize(480, 800);
  // The checks below use isVisible(), which needs the window to be shown.
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model()->loading(); }));
  LoadFailure* failure = view.failure();
  ASSERT_TRUE(failure->isVisible());
  EXPECT_TRUE(failure->retryButton()->isVisible());
  EXPECT_EQ(failure->reason(), QStringLiteral("未登录或登陆已过期"));
  EXPECT_FALSE(view.usageBar()->isVisible()) << "no traffic under the error";
  EXPECT_TRUE(view.tile(QStringLiteral("我的工单"))->isVisible()) << "the menu stays";

  QTest::mouseClick(failure->retryButton(), Qt::LeftButton, {}, failure->retryButton()->rect().center());
  // Waits for the count as well, because loading() alone may still be false before the retry has
  // begun.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model()->loading() && view.model()->loads() == 2; }));
  EXPECT_FALSE(failure->isVisible());
  EXPECT_TRUE(view.usageBar()->isVisible());
  EXPECT_EQ(view.planText(), QStringLiteral("Pro"));

  awaitTask(view.model()->loadUserData());
  EXPECT_FALSE(failure->isVisible()) << "a refused reload keeps the record it had";
  EXPECT_EQ(view.planText(), QStringLiteral("Pro"));
}

// Pictures of a message show in its bubble, fetched from their address; the
// new-ticket dialog is 480 wide in a wide window and nine tenths of a narrow one.
TEST(TicketsView, PicturesShowInTheConversationAndTheNewTicketDialogKeepsItsWidth) {
  std::vector<QString> fetched;
  // Notes the address and replies with no picture, so the test needs no network.
  NetworkPicture::setFetcher([&](const QUrl& url, NetworkPicture::Reply reply) {
    fetched.push_back(url.toString());
    reply(std::nullopt);
  });
  TicketSteps steps;
  steps.getTickets = []() -> QCoro::Task<ApiResponse> { co_return ok(Json::array({Json{{"id", 1}, {"status", 0}}})); };
  // Status 0 keeps the ticket open, which means it is polled while it is on screen.
  steps.getTicketDetail = [](long long) -> QCoro::Task<ApiResponse> {
    co_return ok(Json{{"status", 0},
                      {"message", {{{"is_me", 1}, {"message", "截图：\n![image](https://i.example/shot.png)"}}}}});
  };
  steps.notify = [](const QString&, SnackbarTone) {};
  Navigator navigator;
  auto* view = new TicketsView(steps);
  navigator.setRoot(view);
  navigator.resize(900, 700);
  navigator.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->listLoading(); }));
  // A press on a card opens its ticket (the list, and the card, are rebuilt meanwhile).
  auto* card = view->findChild<QWidget*>(QStringLiteral("ticketCard"));
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->mode() == 1; }));
  // Waits for the pictures too, as the bubbles are built from the model's answer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->detailLoading() && !view->pictures().isEmpty(); }));
  // The raw message, with its link and the sender's prefix, which is-me messages get as 我.
  EXPECT_EQ(view->conversation(), QStringList{QStringLiteral("我: 截图：\n![image](https://i.example/shot.png)")});
  ASSERT_EQ(view->pictures().size(), 1);
  EXPECT_EQ(view->pictures().front()->url(), QStringLiteral("https://i.example/shot.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fetched.empty(); }));
  EXPECT_EQ(fetched, std::vector<QString>{QStringLiteral("https://i.example/shot.png")});
  // Ends the polling before the fetcher is taken away.
  view->model()->backToList();
  NetworkPicture::setFetcher(nullptr);

  // Run detached and not awaited, because the test needs the dialog while it is open.
  runDetached(view->showCreateTicketDialog(), QStringLiteral("test"));
  auto* dialog = navigator.findChild<CommonDialog*>(QStringLiteral("createTicketDialog"));
  ASSERT_NE(dialog, nullptr);
  // Above 600 the dialog is 480 wide. 600 itself counts as narrow and gives 540, nine tenths of
  // it, and 400 gives 360.
  for (const auto& [window, width] : {std::pair{900, 480}, std::pair{601, 480}, std::pair{600, 540}, std::pair{400, 360}}) {
    navigator.resize(window, 700);
    // The window's new size reaches the dialog through posted events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->sizeHint().width() == width; }))
        << window << ": " << dialog->sizeHint().width();
  }
  // Turns null when the dialog is deleted, so the test can wait for that without touching a dead
  // pointer.
  QPointer<CommonDialog> shown(dialog);
  account_dialogs::close(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }));
}

// The tools page opened from the user centre stands on the account pages' pale
// background, and so do the settings pages it opens; opened by the client's own
// table it keeps the client's scheme.
TEST(UserCenterView, TheToolsPageAndWhatItOpensStandOnThePaleBackground) {
  tool_pages::registerPages();
  UserCenterSteps steps;
  steps.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return ok(Json{{"email", "a@b.c"}}); };
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return ok(Json::object()); };
  steps.notify = [](const QString&, SnackbarTone) {};
  steps.elapsedMs = [] { return 0LL; };
  steps.now = [] { return 0LL; };
  for (const bool dark : {false, true}) {
    theme().setBrightness(dark ? Brightness::dark : Brightness::light);
    // Read after the brightness is set, as the colours follow it.
    const QColor pale = appColors().proxiesSurface;
    // If the two backgrounds were equal, the comparisons below could not tell which one a page
    // uses.
    ASSERT_NE(theme().scheme().surface.rgb(), pale.rgb());
    Navigator navigator;
    auto* view = new UserCenterView(steps);
    navigator.setRoot(view);
    navigator.resize(1000, 760);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }));
    view->tile(QStringLiteral("工具箱"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.findChild<ToolsView*>() != nullptr; }));
    auto* tools = navigator.findChild<ToolsView*>();
    // Asked with a widget, scheme() answers for the place that widget stands in; without one it
    // gives the client's own.
    EXPECT_EQ(theme().scheme(tools).surface.rgb(), pale.rgb());
    // Only the page background changes.
    EXPECT_EQ(theme().scheme(tools).primary.rgb(), theme().scheme().primary.rgb());
    ASSERT_FALSE(tools->rows().empty());
    const int depth = navigator.depth();
    QTest::mouseClick(tools->rows().front(), Qt::LeftButton);
    // A page still moving in would not yet show its final pixels, and one is read from it below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.depth() == depth + 1 && !navigator.isAnimating(); }));
    // Searched in the top route, so that a page lower in the stack is not found instead.
    auto* settings = navigator.topRoute()->frame()->findChild<ThemeView*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(theme().scheme(settings).surface.rgb(), pale.rgb());
    // A point near the corner, where the background shows. It proves the colour is really painted,
    // not just reported by the scheme.
    EXPECT_EQ(navigator.topRoute()->frame()->grab().toImage().pixelColor(2, 2).rgb(), pale.rgb());
  }
  theme().setBrightness(Brightness::light);
  // From the client's own table: the client's scheme.
  Navigator navigator;
  // A plain root in place of the user centre, so nothing above the tools page sets the pale
  // background.
  navigator.setRoot(new QWidget);
  auto* tools = new ToolsView;
  navigator.pushRoute(tools);
  navigator.resize(1000, 760);
  navigator.show();
  EXPECT_EQ(theme().scheme(tools).surface.rgb(), theme().scheme().surface.rgb());
  const int depth = navigator.depth();
  QTest::mouseClick(tools->rows().front(), Qt::LeftButton);
  // No wait for the animation here, since the scheme is read and no pixels are.
  ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.depth() == depth + 1; }));
  auto* settings = navigator.topRoute()->frame()->findChild<ThemeView*>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(theme().scheme(settings).surface.rgb(), theme().scheme().surface.rgb());
}

}  // namespace
