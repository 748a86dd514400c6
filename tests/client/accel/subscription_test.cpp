#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "account/accel_module.h"
#include "account/auth/account_mark.h"
#include "accel_support.h"
#include "common/profile_extension.h"
#include "core/controller.h"
#include "core/fake_kernel.h"
#include "fake_http_server.h"

namespace {

using namespace std::chrono_literals;

// The client's side as the controller gives it, backed by the real profile files.
class FakeHost : public AccelHost {
 public:
  std::vector<Profile> list;
  std::optional<QString> currentId;
  std::vector<QString> applied;
  std::function<QCoro::Task<QString>(QByteArray)> validator;

  std::vector<Profile> profiles() const override { return list; }
  QCoro::Task<> addProfile(Profile profile) override {
    store(profile);
    if (!currentId) currentId = profile.id;
    co_return;
  }
  QCoro::Task<> setProfileAndAutoApply(Profile profile) override {
    store(profile);
    if (currentId == profile.id) applied.push_back(profile.id);
    co_return;
  }
  QCoro::Task<QString> validateConfigFormBytes(QByteArray bytes) override {
    auto check = validator(std::move(bytes));
    co_return co_await std::move(check);
  }

  [[nodiscard]] std::optional<Profile> byId(const QString& id) const {
    for (const auto& profile : list)
      if (profile.id == id) return profile;
    return std::nullopt;
  }

 private:
  void store(const Profile& profile) {
    for (auto& existing : list)
      if (existing.id == profile.id) {
        existing = profile;
        return;
      }
    list.push_back(profile);
  }
};

// Accepts what looks like a kernel configuration.
QCoro::Task<QString> simpleCheck(QByteArray bytes) {
  co_return bytes.contains("proxies:") ? QString() : QStringLiteral("not a configuration");
}

const QByteArray kYaml = "proxies:\n  - {name: a, type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}\n";

QByteArray fileOf(const QString& id) {
  QFile file(appPath().getProfilePath(id));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One subscription host: answers with `body` after `delayMs`, or `status`.
fake::Response subscription(QByteArray body, int delayMs = 0, int status = 200, bool named = true) {
  fake::Response response{status, {{"subscription-userinfo", "upload=1; download=2; total=30; expire=4"}}, std::move(body)};
  if (named) response.headers.append({QByteArray("content-disposition"), QByteArray("attachment; filename*=UTF-8''%E6%88%91%E7%9A%84.yaml")});
  response.delayMs = delayMs;
  return response;
}

class SubscriptionTest : public ::testing::Test {
 protected:
  // The signed-in account's mark.
  inline static const QString kAccount = AccountMark::forEmail(QStringLiteral("s@x.test"));

  void SetUp() override {
    accel_test::resetModule();
    host_.validator = simpleCheck;
    setAccelHost(&host_);
    ProfileExtension::setValidator(simpleCheck);
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer s"), QStringLiteral("t"), kAccount));
  }
  void TearDown() override {
    setAccelHost(nullptr);
    ProfileExtension::setValidator({});
    accel_test::resetModule();
  }

  // A panel whose /user/getSubscribe answers `data`; it also counts reports.
  void panelAnswering(Json data) {
    panel_ = std::make_unique<fake::HttpServer>([this, data](const fake::Request& request) {
      if (request.target == "/user/reportClient") ++reports_;
      return fake::Response{200, {{"Content-Type", "application/json"}},
                            QByteArray::fromStdString(Json{{"status", "success"}, {"data", data}}.dump())};
    });
    AppConfig config;
    config.domain = {panel_->url(QString()).toString()};
    AppConfigService::setConfigForTesting(config);
  }

  static Profile urlProfile(const QString& id, const QString& url) {
    Profile profile;
    profile.id = id;
    profile.url = url;
    return profile;
  }

  FakeHost host_;
  std::unique_ptr<fake::HttpServer> panel_;
  int reports_ = 0;
  SubscriptionService& service_ = SubscriptionService::instance();
};

// The first whole download wins; the others stop there (a host that never
// answers is given up at once, not kept until its time limit).
TEST_F(SubscriptionTest, RaceTakesTheFirstCompleteDownloadAndAddsAProfile) {
  fake::HttpServer failing([](const fake::Request&) { return subscription("", 0, 404); });
  fake::HttpServer slow([](const fake::Request&) {
    auto never = subscription(kYaml + "# slow\n");
    never.hang = true;
    return never;
  });
  fake::HttpServer fast([](const fake::Request&) { return subscription(kYaml + "# fast\n", 150); });
  const auto fastUrl = fast.url(QStringLiteral("/sub?token=secret-fast")).toString();
  panelAnswering(Json{{"subscribe_list", Json::array({failing.url(QStringLiteral("/sub")).toString().toStdString(),
                                                      slow.url(QStringLiteral("/sub")).toString().toStdString(),
                                                      fastUrl.toStdString()})},
                      {"subscribe_url", "http://127.0.0.1:1/unused"}});
  EXPECT_TRUE(awaitTask(service_.autoImportSubscription()));
  EXPECT_FALSE(service_.isImporting());
  ASSERT_EQ(host_.list.size(), 1u);
  const auto& added = host_.list.front();
  EXPECT_EQ(added.url, fastUrl);
  EXPECT_EQ(added.label, QStringLiteral("我的.yaml"));
  EXPECT_EQ(host_.currentId, added.id);
  EXPECT_EQ(added.owner, kAccount) << "the profile does not say whose subscription it holds";
  ASSERT_TRUE(added.subscriptionInfo.has_value());
  EXPECT_EQ(added.subscriptionInfo->total, 30);
  EXPECT_TRUE(added.lastUpdateDate.has_value());
  EXPECT_EQ(fileOf(added.id), kYaml + "# fast\n");
  EXPECT_EQ(reports_, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return slow.abandoned() == 1; }, 10'000)) << "the losing download goes on";
}

TEST_F(SubscriptionTest, SingleAddressWhenTheListIsEmpty) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml, 0, 200, false); });
  panelAnswering(Json{{"subscribe_list", Json::array()}, {"subscribe_url", host.url(QStringLiteral("/s")).toString().toStdString()}});
  EXPECT_TRUE(awaitTask(service_.autoImportSubscription()));
  ASSERT_EQ(host_.list.size(), 1u);
  EXPECT_EQ(host_.list.front().label, QStringLiteral("自动订阅"));
  EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(SubscriptionTest, NothingToImport) {
  struct Case {
    const char* name;
    Json data;
  } cases[] = {
      {"no address", Json{{"subscribe_list", nullptr}, {"subscribe_url", ""}}},
      {"list of the wrong type", Json{{"subscribe_list", "x"}}},
      {"address of the wrong type", Json{{"subscribe_url", 5}}},
      {"data not an object", Json::array({1})},
      {"null data", nullptr},
      {"every download fails", Json{{"subscribe_list", Json::array({"http://127.0.0.1:1/a", "ftp://x.test/b"})}}},
  };
  for (const auto& c : cases) {
    panelAnswering(c.data);
    EXPECT_FALSE(awaitTask(service_.fetchFastestSubscribeUrl()).has_value()) << c.name;
    EXPECT_FALSE(awaitTask(service_.autoImportSubscription())) << c.name;
    EXPECT_TRUE(host_.list.empty()) << c.name;
    EXPECT_EQ(reports_, 0) << c.name;
  }
}

// A session stored without its account (an older version's login) against a
// panel whose answer leaves the e-mail out (every member of it is optional):
// the session takes a mark of its own, and its import replaces the unmarked
// subscription an older version stored, which then runs as the session's own.
// A restart keeps the mark; an answer that names the e-mail later takes
// nothing from the session; another such session gets a mark of its own.
TEST_F(SubscriptionTest, ASessionNoAnswerNamesImportsItsSubscriptionUnderAMarkOfItsOwn) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml + "# own\n"); });
  const auto address = host.url(QStringLiteral("/s?token=abc")).toString();
  panelAnswering(Json{{"subscribe_url", address.toStdString()}});
  host_.list = {urlProfile(QStringLiteral("older"), QStringLiteral("http://old.test/s"))};
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer older-session"), QStringLiteral("t")));
  ASSERT_FALSE(AuthService::accountMark().has_value());

  EXPECT_TRUE(awaitTask(service_.autoImportSubscription())) << "the session cannot find its own subscription";
  const auto mark = AuthService::accountMark();
  ASSERT_TRUE(mark.has_value()) << "the session has no mark";
  ASSERT_EQ(host_.list.size(), 1u) << "the older version's subscription was not the one replaced";
  EXPECT_EQ(host_.list.front().url, address);
  EXPECT_EQ(host_.list.front().owner, mark);
  EXPECT_EQ(fileOf(QStringLiteral("older")), kYaml + "# own\n");
  EXPECT_TRUE(AccountMark::ofSignedIn(host_.list.front()));
  // Nothing of the session in the clear, and no account's address mark.
  EXPECT_FALSE(mark->contains(QStringLiteral("older-session")));
  EXPECT_NE(*mark, AccountMark::forEmail(QStringLiteral("s@x.test")));

  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_EQ(AuthService::accountMark(), mark) << "a restart forgot the session's mark";

  panelAnswering(Json{{"subscribe_url", address.toStdString()}, {"email", "s@x.test"}});
  EXPECT_TRUE(awaitTask(service_.forceRefreshAndReplaceSubscription()));
  EXPECT_EQ(AuthService::accountMark(), mark) << "the session's mark changed under its subscription";
  ASSERT_EQ(host_.list.size(), 1u);
  EXPECT_TRUE(AccountMark::ofSignedIn(host_.list.front())) << "the subscription is no longer the session's own";

  // Another session stored without its account: the former one's subscription
  // is not its own until its import has replaced it.
  panelAnswering(Json{{"subscribe_url", address.toStdString()}});
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer another-session"), QStringLiteral("t2")));
  EXPECT_FALSE(AccountMark::runnable(host_.list.front())) << "another session runs the former one's subscription";
  EXPECT_TRUE(awaitTask(service_.autoImportSubscription()));
  ASSERT_TRUE(AuthService::accountMark().has_value());
  EXPECT_NE(AuthService::accountMark(), mark);
  ASSERT_EQ(host_.list.size(), 1u);
  EXPECT_TRUE(AccountMark::ofSignedIn(host_.list.front()));
}

// Which profile the account's import replaces: one that holds an account's
// subscription (this account's own, else another account's) before a profile
// the user added from an address; with no account's subscription stored, the
// first profile with an address (an older version stored it there). A local
// file never. The automatic import and the forced refresh alike.
TEST_F(SubscriptionTest, TheImportReplacesAnAccountsSubscriptionBeforeAProfileTheUserAdded) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml + "# account\n"); });
  const auto address = host.url(QStringLiteral("/s?token=abc")).toString();
  panelAnswering(Json{{"subscribe_url", address.toStdString()}});
  const QString other = AccountMark::forEmail(QStringLiteral("other@x.test"));
  const auto profile = [](const char* id, std::optional<QString> owner) {
    auto p = urlProfile(QString::fromLatin1(id), QStringLiteral("http://%1.test/s").arg(QString::fromLatin1(id)));
    p.owner = std::move(owner);
    return p;
  };
  Profile local;
  local.id = QStringLiteral("local");
  struct Case {
    const char* name;
    std::vector<Profile> stored;
    const char* replaced;
  } cases[] = {
      {"the account's own after the user's", {local, profile("user", {}), profile("own", kAccount)}, "own"},
      {"another account's after the user's", {profile("user", {}), profile("other", other)}, "other"},
      {"the account's own after another's", {profile("other", other), profile("own", kAccount)}, "own"},
      {"the user's alone", {local, profile("user", {})}, "user"},
  };
  for (const bool forced : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(forced ? "forced refresh: " : "automatic import: ") + c.name);
      host_.list = c.stored;
      EXPECT_TRUE(awaitTask(forced ? service_.forceRefreshAndReplaceSubscription() : service_.autoImportSubscription()));
      ASSERT_EQ(host_.list.size(), c.stored.size());
      for (const auto& before : c.stored) {
        const auto now = *host_.byId(before.id);
        if (before.id == QString::fromLatin1(c.replaced)) {
          EXPECT_EQ(now.url.toStdString(), address.toStdString()) << before.id.toStdString();
          EXPECT_EQ(now.owner, kAccount) << before.id.toStdString();
        } else {
          EXPECT_EQ(now.url.toStdString(), before.url.toStdString()) << before.id.toStdString() << " was replaced";
          EXPECT_EQ(now.owner, before.owner) << before.id.toStdString();
        }
      }
    }
  }
}

TEST_F(SubscriptionTest, KernelRejectionEndsTheOperation) {
  fake::HttpServer host([](const fake::Request&) { return subscription("not yaml at all"); });
  panelAnswering(Json{{"subscribe_url", host.url(QStringLiteral("/s")).toString().toStdString()}});
  host_.list = {urlProfile(QStringLiteral("p1"), QStringLiteral("http://old.test/s"))};
  EXPECT_FALSE(awaitTask(service_.autoImportSubscription()));
  EXPECT_FALSE(awaitTask(service_.forceRefreshAndReplaceSubscription()));
  EXPECT_EQ(host_.list.size(), 1u);
  EXPECT_EQ(host_.list.front().url, QStringLiteral("http://old.test/s"));
  EXPECT_EQ(reports_, 0);
  EXPECT_THROW(awaitTask(AccelModule::fetchLatestSubscription(host_.list.front())), ProfileValidationError);
}

TEST_F(SubscriptionTest, UpdatesTheSubscriptionProfileAndNeverALocalFile) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml + "# new\n"); });
  const auto address = host.url(QStringLiteral("/s?token=abc")).toString();
  panelAnswering(Json{{"subscribe_url", address.toStdString()}});

  Profile local;
  local.id = QStringLiteral("local1");
  local.label = QStringLiteral("Local");
  local = awaitTask(ProfileExtension::saveFile(local, kYaml + "# local\n"));
  auto mine = urlProfile(QStringLiteral("sub1"), QStringLiteral("http://old.test/s"));
  mine.label = QStringLiteral("Mine");
  mine.selectedMap = {{QStringLiteral("G"), QStringLiteral("a")}};
  mine.autoUpdateDuration = std::chrono::minutes(42);
  mine.overrideData.enable = true;
  host_.list = {local, mine};
  host_.currentId = mine.id;

  EXPECT_TRUE(awaitTask(service_.autoImportSubscription()));
  auto updated = *host_.byId(QStringLiteral("sub1"));
  EXPECT_EQ(updated.url, address);
  EXPECT_EQ(updated.label, QStringLiteral("Mine"));
  EXPECT_EQ(updated.selectedMap, mine.selectedMap);
  EXPECT_EQ(updated.autoUpdateDuration, mine.autoUpdateDuration);
  EXPECT_TRUE(updated.overrideData.enable);
  EXPECT_EQ(updated.subscriptionInfo->download, 2);
  EXPECT_EQ(fileOf(QStringLiteral("sub1")), kYaml + "# new\n");
  EXPECT_EQ(updated.owner, kAccount);
  EXPECT_EQ(host_.applied, std::vector<QString>{QStringLiteral("sub1")});

  // The forced refresh replaces the same profile; the file profile keeps its content.
  EXPECT_TRUE(awaitTask(service_.forceRefreshAndReplaceSubscription()));
  EXPECT_EQ(host_.list.size(), 2u);
  EXPECT_EQ(fileOf(QStringLiteral("local1")), kYaml + "# local\n");
  EXPECT_TRUE(host_.byId(QStringLiteral("local1"))->url.isEmpty());
  EXPECT_EQ(reports_, 2);

  // With only a file profile the forced refresh adds a new one.
  host_.list = {local};
  EXPECT_TRUE(awaitTask(service_.forceRefreshAndReplaceSubscription()));
  ASSERT_EQ(host_.list.size(), 2u);
  EXPECT_EQ(host_.list.back().url, address);
  EXPECT_EQ(fileOf(QStringLiteral("local1")), kYaml + "# local\n");
}

// The kernel's check and the file write take time; the profile is taken as
// stored when it is written.
TEST_F(SubscriptionTest, EditsMadeDuringTheImportSurvive) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml + "# new\n"); });
  const auto address = host.url(QStringLiteral("/s")).toString();
  panelAnswering(Json{{"subscribe_url", address.toStdString()}});
  host_.list = {urlProfile(QStringLiteral("sub1"), QStringLiteral("http://old.test/s"))};
  host_.currentId = QStringLiteral("sub1");
  host_.validator = [this](QByteArray bytes) {
    host_.list.front().label = QStringLiteral("Renamed");
    return simpleCheck(std::move(bytes));
  };
  ProfileExtension::setValidator([this](QByteArray bytes) {
    host_.list.front().selectedMap = {{QStringLiteral("G"), QStringLiteral("b")}};
    return simpleCheck(std::move(bytes));
  });
  EXPECT_TRUE(awaitTask(service_.autoImportSubscription()));
  ASSERT_EQ(host_.list.size(), 1u);
  const auto& stored = host_.list.front();
  EXPECT_EQ(stored.label, QStringLiteral("Renamed"));
  EXPECT_EQ(stored.selectedMap, (std::map<QString, QString>{{QStringLiteral("G"), QStringLiteral("b")}}));
  EXPECT_EQ(stored.url, address);
  EXPECT_TRUE(stored.lastUpdateDate.has_value());
  EXPECT_EQ(fileOf(QStringLiteral("sub1")), kYaml + "# new\n");
}

TEST_F(SubscriptionTest, AProfileDeletedDuringTheRefreshIsNotBroughtBack) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml); });
  panelAnswering(Json{{"subscribe_url", host.url(QStringLiteral("/s")).toString().toStdString()}});
  const auto deleteAll = [this](QByteArray bytes) {
    host_.list.clear();
    return simpleCheck(std::move(bytes));
  };
  const auto result = awaitTask(service_.fetchFastestSubscribeUrl());
  ASSERT_TRUE(result.has_value());
  // Deleted while the kernel checks the download, then while its file is written.
  for (const bool duringWrite : {false, true}) {
    QFile::remove(appPath().getProfilePath(QStringLiteral("sub1")));
    host_.list = {urlProfile(QStringLiteral("sub1"), QStringLiteral("http://old.test/s"))};
    host_.validator = duringWrite ? ProfileExtension::Validator(simpleCheck) : ProfileExtension::Validator(deleteAll);
    ProfileExtension::setValidator(duringWrite ? ProfileExtension::Validator(deleteAll)
                                               : ProfileExtension::Validator(simpleCheck));
    EXPECT_FALSE(awaitTask(service_._updateExistingProfileWithResult(host_.list.front(), *result))) << duringWrite;
    EXPECT_TRUE(host_.list.empty()) << duringWrite;
    EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("sub1")))) << duringWrite;
  }
}

TEST_F(SubscriptionTest, AnImportThatEndsAfterTheSessionChangedStoresNothing) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml); });
  panelAnswering(Json{{"subscribe_url", host.url(QStringLiteral("/s")).toString().toStdString()}});
  const std::function<void()> changes[] = {
      [] { (void)AuthService::logout(); },
      [] { (void)AuthService::saveAuth(QStringLiteral("Bearer other"), QStringLiteral("other"), QStringLiteral("other")); },
  };
  for (const auto& change : changes) {
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer s"), QStringLiteral("t"), kAccount));
    // A new profile, and an update of the subscription's profile.
    for (const bool existing : {false, true}) {
      QFile::remove(appPath().getProfilePath(QStringLiteral("sub1")));
      host_.list.clear();
      if (existing) host_.list = {urlProfile(QStringLiteral("sub1"), QStringLiteral("http://old.test/s"))};
      const auto before = host_.list;
      host_.validator = [&change](QByteArray bytes) {
        change();
        return simpleCheck(std::move(bytes));
      };
      EXPECT_FALSE(awaitTask(service_.autoImportSubscription())) << existing;
      EXPECT_EQ(host_.list, before) << existing;
      EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("sub1")))) << existing;
      EXPECT_EQ(reports_, 0) << existing;
      awaitTask(AuthService::saveAuth(QStringLiteral("Bearer s"), QStringLiteral("t"), kAccount));
    }
  }
}

// One import at a time: a second call while one runs (the start-up's, when
// the power button is pressed) waits for it and answers with its result,
// never a failure at once.
TEST_F(SubscriptionTest, OneImportAtATime) {
  fake::HttpServer host([](const fake::Request&) { return subscription(kYaml, 300); });
  panelAnswering(Json{{"subscribe_url", host.url(QStringLiteral("/s")).toString().toStdString()}});
  auto first = service_.autoImportSubscription();
  EXPECT_TRUE(service_.isImporting());
  auto second = service_.autoImportSubscription();
  auto refresh = service_.forceRefreshAndReplaceSubscription();
  EXPECT_FALSE(second.isReady()) << "answered before the import under way ended";
  EXPECT_FALSE(refresh.isReady()) << "answered before the import under way ended";
  // The latest subscription for a profile may run beside it.
  const auto latest = awaitTask(AccelModule::fetchLatestSubscription(urlProfile(QStringLiteral("x"), QString())));
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->bytes, kYaml);
  EXPECT_EQ(latest->profile.url, host.url(QStringLiteral("/s")).toString());
  EXPECT_EQ(latest->profile.label, QStringLiteral("我的.yaml"));
  EXPECT_EQ(latest->profile.owner, kAccount);
  EXPECT_TRUE(awaitTask(first));
  EXPECT_TRUE(awaitTask(second));
  EXPECT_TRUE(awaitTask(refresh));
  EXPECT_FALSE(service_.isImporting());
  // The import stored its profile; the latest subscription stored nothing
  // (the import may have ended before it, so only the total tells).
  EXPECT_EQ(host_.list.size(), 1u);
}

// An import under way for one session is never another session's result: an
// account that signs in while the ended session's import still runs (it
// downloads, or it reports the client) runs an import of its own and stores
// its own subscription, not the one the other import brings.
TEST_F(SubscriptionTest, AnImportIsNeverHandedToAnotherSession) {
  fake::HttpServer hostA([](const fake::Request&) { return subscription(kYaml + "# a\n", 400); });
  fake::HttpServer hostB([](const fake::Request&) { return subscription(kYaml + "# b\n"); });
  const auto urlA = hostA.url(QStringLiteral("/s?token=A")).toString();
  const auto urlB = hostB.url(QStringLiteral("/s?token=B")).toString();
  int reportsA = 0;
  panel_ = std::make_unique<fake::HttpServer>([&](const fake::Request& request) {
    const bool a = request.header("authorization") == QByteArray("Bearer a");
    Json data = Json{{"subscribe_url", (a ? urlA : urlB).toStdString()}, {"email", a ? "a@x.test" : "b@x.test"}};
    fake::Response response{200, {{"Content-Type", "application/json"}},
                            QByteArray::fromStdString(Json{{"status", "success"}, {"data", data}}.dump())};
    if (request.target == "/user/reportClient" && a) {
      ++reportsA;
      response.delayMs = 400;
    }
    return response;
  });
  AppConfig config;
  config.domain = {panel_->url(QString()).toString()};
  AppConfigService::setConfigForTesting(config);

  // B signs in while A's import downloads, or once it has stored A's
  // subscription and reports the client.
  for (const bool reporting : {false, true}) {
    SCOPED_TRACE(reporting ? "while A's import reports the client" : "while A's import downloads");
    host_.list.clear();
    host_.currentId.reset();
    reportsA = 0;
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer a"), QStringLiteral("ta")));
    auto first = service_.autoImportSubscription();
    const std::size_t downloadsA = hostA.requests().size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return reporting ? reportsA > 0 : hostA.requests().size() > downloadsA; }, 10'000));
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer b"), QStringLiteral("tb")));
    auto second = service_.autoImportSubscription();
    EXPECT_TRUE(awaitTask(second)) << "B's sign-in did not import B's subscription";
    awaitTask(first);
    ASSERT_EQ(host_.list.size(), 1u);
    EXPECT_EQ(host_.list.front().url.toStdString(), urlB.toStdString()) << "B's profile holds A's subscription";
    EXPECT_EQ(fileOf(host_.list.front().id), kYaml + "# b\n");
    // Both sessions were stored without their accounts: each learned its own
    // from the panel's answer, and the profile is B's.
    EXPECT_EQ(host_.list.front().owner, AccountMark::forEmail(QStringLiteral("b@x.test")));
    EXPECT_EQ(AuthService::accountMark(), AccountMark::forEmail(QStringLiteral("b@x.test")));
  }
  // The panel's answers name this test's hosts: it goes before they do.
  panel_.reset();
}

TEST_F(SubscriptionTest, LogLinesNeverCarryTheSubscriptionToken) {
  static QStringList lines;
  lines.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
  fake::HttpServer failing([](const fake::Request&) { return subscription("", 0, 500); });
  fake::HttpServer good([](const fake::Request&) { return subscription(kYaml, 50); });
  panelAnswering(Json{{"subscribe_list", Json::array({failing.url(QStringLiteral("/a?token=SECRET1")).toString().toStdString(),
                                                      good.url(QStringLiteral("/b?token=SECRET2")).toString().toStdString()})}});
  EXPECT_TRUE(awaitTask(service_.autoImportSubscription()));
  QTest::qWait(50);
  qInstallMessageHandler(previous);
  EXPECT_FALSE(lines.isEmpty());
  for (const auto& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
  EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("[SubscriptionService] URL竞速获胜: ")));
}

// Login on the stand-in panel, the subscription checked by the stand-in kernel.
TEST_F(SubscriptionTest, EndToEndWithTheStandInPanelAndKernel) {
  accel_test::PanelProcess panel({QStringLiteral("--slow-subscription-ms"), QStringLiteral("200")});
  const auto kernelProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore");
  if (!panel.running() || !QFileInfo(kernelProgram).isExecutable())
    GTEST_SKIP() << "the stand-in panel and kernel are not built beside the tests";
  awaitTask(AuthService::logout());
  TestBridge bridge(quickTimeouts(), std::size_t{64} << 20, kernelProgram);
  bridge.helper.admin = false;
  CoreController kernel(*bridge.service);
  ASSERT_EQ(awaitTask(kernel.preload()), QString());
  ASSERT_TRUE(awaitTask(kernel.init(10)));
  const auto check = [&kernel](QByteArray bytes) { return kernel.validateConfigFormBytes(std::move(bytes)); };
  host_.validator = check;
  ProfileExtension::setValidator(check);

  AppConfig config;
  config.domain = {panel.base()};
  AppConfigService::setConfigForTesting(config);
  ASSERT_TRUE(awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345"))).success);
  EXPECT_EQ(awaitTask(UserApi::checkLogin()), SessionCheck::valid);

  ASSERT_TRUE(awaitTask(service_.autoImportSubscription()));
  ASSERT_EQ(host_.list.size(), 1u);
  const auto id = host_.list.front().id;
  EXPECT_EQ(host_.currentId, id);
  EXPECT_TRUE(host_.list.front().url.endsWith(QStringLiteral("line=2")));  // the faster of the two lines
  EXPECT_EQ(host_.list.front().subscriptionInfo->total, 100LL << 30);
  EXPECT_TRUE(fileOf(id).contains("节点选择"));

  EXPECT_TRUE(awaitTask(service_.forceRefreshAndReplaceSubscription()));
  EXPECT_EQ(host_.list.size(), 1u);
  EXPECT_EQ(host_.applied, std::vector<QString>{id});

  // The slower line's downloads end before the panel goes.
  QTest::qWait(400);
  awaitTask(bridge.service->destroy());
}

}  // namespace
