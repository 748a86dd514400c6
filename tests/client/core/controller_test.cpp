#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>
#include <sys/stat.h>

#include "base/outside_text.h"
#include "common/app_path.h"
#include "common/detached.h"
#include "common/print.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/geo_data.h"
#include "fake_kernel.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"

namespace {

using namespace std::chrono_literals;

// A controller over a bridge whose kernel is the test's fake, with the home
// directory in a temporary folder.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    kernel_ = bridge_.connectKernel();
  }

  QString homeDir() const { return appPath().homeDirPath(); }

  template <class T>
  T run(QCoro::Task<T> task) {
    return awaitTask(std::move(task));
  }

  QTemporaryDir home_;
  TestBridge bridge_;
  std::unique_ptr<FakeKernel> kernel_;
  CoreController controller_{*bridge_.service, {QStringList{QStringLiteral("/nonexistent")}}};
};

TEST_F(ControllerTest, InitCopiesOnlyTheMissingGeoFiles) {
  ASSERT_TRUE(QDir().mkpath(homeDir()));
  QFile existing(QDir(homeDir()).filePath(QStringLiteral("GEOIP.dat")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("mine");
  existing.close();
  kernel_->answer("initKarvo", true);

  EXPECT_TRUE(run(controller_.init(10)));
  for (const auto& name : kGeoDataFileNames) EXPECT_TRUE(QFile::exists(QDir(homeDir()).filePath(name))) << name.toStdString();
  QFile kept(existing.fileName());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("mine"));

  ASSERT_EQ(kernel_->requests.size(), 1u);
  const Json params = Json::parse(kernel_->requests[0]["data"].get<std::string>());
  EXPECT_EQ(params, Json::parse(R"({"home-dir":)" + Json(homeDir().toStdString()).dump() + R"(,"version":10})"));
}

// The data files can be large: they are read and written on a worker while
// the interface thread goes on. A pipe stands in for a file that is slow to
// read: its data is written only once the init call has returned.
TEST_F(ControllerTest, GeoDataIsCopiedOffTheInterfaceThread) {
  QTemporaryDir assets;
  const QString pipe = QDir(assets.path()).filePath(QStringLiteral("GEOIP.metadb"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  kernel_->answer("initKarvo", true);
  CoreController controller(*bridge_.service, {QStringList{assets.path()}});
  std::atomic<bool> returned{false};
  std::atomic<bool> written{false};
  std::thread writer([&] {
    // A guard ends the wait should the call never return by itself.
    for (int i = 0; i < 300 && !returned; ++i) std::this_thread::sleep_for(100ms);
    QFile out(pipe);
    if (out.open(QIODevice::WriteOnly)) out.write("pipe data");
    out.close();
    written = true;
  });
  auto init = controller.init(10);
  const bool dataCameFirst = written;
  returned = true;
  EXPECT_FALSE(dataCameFirst) << "the init call waited for the copy";
  EXPECT_TRUE(run(std::move(init)));
  writer.join();
  QFile copied(QDir(homeDir()).filePath(QStringLiteral("GEOIP.metadb")));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), QByteArray("pipe data"));
}

// Geo data that cannot be copied is a failure the client cannot run past: it
// reaches the caller as such (which tells it and ends with code 1), and the
// kernel is not initialised without its data. Never an exit from in here.
TEST_F(ControllerTest, GeoDataThatCannotBeWrittenIsAFatalFailure) {
  // The home directory's place is taken by a file, so nothing can be written there.
  QDir().mkpath(QFileInfo(homeDir()).absolutePath());
  QFile blocker(homeDir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  CoreController controller(*bridge_.service, {QStringList{}});
  try {
    run(controller.init(10));
    ADD_FAILURE() << "the init went on without its geo data";
  } catch (const CoreFatalError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(homeDir())) << e.what();
  }
  EXPECT_TRUE(kernel_->requests.empty()) << "the kernel is not initialised";
}

#ifdef Q_OS_WIN
TEST_F(ControllerTest, AMissingGeoAssetIsAFatalFailure) {
  CoreController controller(*bridge_.service, {QStringList{QStringLiteral("C:/nonexistent")}});
  EXPECT_THROW(run(controller.init(10)), CoreFatalError);
  EXPECT_TRUE(kernel_->requests.empty()) << "the kernel is not initialised";
}
#endif

// A kernel socket that cannot be bound: no kernel can ever connect, so every
// start fails with a failure the client cannot run past (never an exit from
// the bridge), and the bridge still shuts down.
// A bridge whose kernel socket is never bound: `listen` is each try, and refuses.
CoreService::Options unboundSocket(FakeHelper& helper, CoreEventManager& events,
                                   std::function<bool(QTcpServer&)> listen) {
  CoreService::Options options;
  options.corePath = QCoreApplication::applicationFilePath();
  options.helper = &helper;
  options.events = &events;
  options.timeouts = quickTimeouts();
  options.timeouts.bindRetry = 1ms;
  options.listen = std::move(listen);
  return options;
}

TEST(KernelSocket, ABindThatFailsThreeTimesFailsEveryStartFatally) {
  FakeHelper helper;
  CoreEventManager events;
  int attempts = 0;
  CoreService service(unboundSocket(helper, events, [&attempts](QTcpServer&) {
    ++attempts;
    return false;
  }));
  EXPECT_EQ(awaitTask(service.serverPort()), 0);
  EXPECT_EQ(attempts, 3);
  for (int start = 0; start < 2; ++start) {
    try {
      awaitTask(service.preload());
      ADD_FAILURE() << "a start went on without a socket";
    } catch (const CoreFatalError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("the kernel socket cannot be bound on 127.0.0.1")))
          << e.what();
    }
  }
  EXPECT_THROW(awaitTask(service.start()), CoreFatalError);
  EXPECT_TRUE(awaitTask(service.destroy()));
}

// The failures that end the client are told in the window's language: the
// home folder and the loopback address are all they quote.
TEST_F(ControllerTest, FatalFailuresAreToldInTheWindowsLanguage) {
  QDir().mkpath(QFileInfo(homeDir()).absolutePath());
  QFile blocker(homeDir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  for (const auto& language : language_sight::otherLanguages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    CoreController controller(*bridge_.service, {QStringList{}});
    QString geo;
    try {
      run(controller.init(10));
    } catch (const CoreFatalError& e) {
      geo = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(geo.contains(homeDir())) << geo.toStdString();
    EXPECT_EQ(language_sight::englishWords(geo, {homeDir()}), QStringList()) << geo.toStdString();

    FakeHelper helper;
    CoreEventManager events;
    CoreService service(unboundSocket(helper, events, [](QTcpServer&) { return false; }));
    QString bind;
    try {
      awaitTask(service.preload());
    } catch (const CoreFatalError& e) {
      bind = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(bind.contains(QStringLiteral("127.0.0.1"))) << bind.toStdString();
    EXPECT_EQ(language_sight::englishWords(bind), QStringList()) << bind.toStdString();
    EXPECT_TRUE(awaitTask(service.destroy()));
  }
}

TEST_F(ControllerTest, ValidateConfigLeavesNoFileWhateverTheAnswer) {
  QString seenPath;
  kernel_->on("validateConfig", [&](const Json& request) {
    seenPath = QString::fromStdString(request["data"].get<std::string>());
    QFile file(seenPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mixed-port: 7890\n"));
    return std::optional<std::pair<Json, int>>({"yaml: line 1: bad", 0});
  });
  EXPECT_EQ(run(controller_.validateConfig(QStringLiteral("mixed-port: 7890\n"))), QStringLiteral("yaml: line 1: bad"));
  EXPECT_TRUE(seenPath.startsWith(QDir(homeDir()).filePath(QStringLiteral("temp/validate"))));
  EXPECT_FALSE(QFile::exists(seenPath));
  EXPECT_TRUE(QDir(QDir(homeDir()).filePath(QStringLiteral("temp"))).isEmpty());
}

TEST_F(ControllerTest, MessageOperationsWithoutAnAnswerAreErrorsNotSuccess) {
  // The kernel is connected but answers nothing within the limit.
  auto timeouts = quickTimeouts();
  timeouts.request = 200ms;
  TestBridge silent(timeouts);
  auto kernel = silent.connectKernel();
  CoreController controller(*silent.service);

  EXPECT_THROW(run(controller.validateConfig(QStringLiteral("a: 1"))), CoreNoReplyError);
  EXPECT_TRUE(QDir(QDir(homeDir()).filePath(QStringLiteral("temp"))).isEmpty());
  EXPECT_THROW(run(controller.setupConfig({{}, QStringLiteral("http://t")})), CoreNoReplyError);
  EXPECT_THROW(run(controller.updateConfig({})), CoreNoReplyError);
  EXPECT_THROW(run(controller.changeProxy({QStringLiteral("G"), QStringLiteral("p")})), CoreNoReplyError);
  EXPECT_THROW(run(controller.getConfig(QStringLiteral("1700000000000"))), CoreNoReplyError);
  // A connected kernel that is slow is no answer, not a kernel that does not run.
  try {
    run(controller.getConnections());
    ADD_FAILURE() << "no answer read as an answer";
  } catch (const CoreNotRunningError&) {
    ADD_FAILURE() << "a connected kernel read as none";
  } catch (const CoreNoReplyError&) {
  }
  // The proxy runs only on the kernel's yes.
  EXPECT_THROW(run(controller.startListener()), CoreNoReplyError);
  // Queries with a neutral value give it.
  EXPECT_EQ(run(controller.getTraffic(true)), (Traffic{0, 0}));
  EXPECT_FALSE(run(controller.isInit()));
  EXPECT_TRUE(run(controller.getExternalProviders()).empty());
  EXPECT_EQ(run(controller.getDelay(QStringLiteral("http://t"), QStringLiteral("p"))),
            (Delay{QStringLiteral("p"), QStringLiteral("http://t"), -1}));
}

// A yes-or-no method answered with an error carries the kernel's message, not
// a decoding failure of the message as a boolean.
TEST_F(ControllerTest, AnErrorAnswerToAYesOrNoIsTheKernelsMessage) {
  kernel_->answer("startListener", "port 7890 is in use", -1);
  kernel_->answer("getIsInit", Json::object({{"why", "busy"}}), -1);
  try {
    run(controller_.startListener());
    ADD_FAILURE() << "an error answer counted as an answer";
  } catch (const CoreKernelError& error) {
    EXPECT_STREQ(error.what(), "port 7890 is in use");
  }
  EXPECT_THROW(run(controller_.isInit()), CoreKernelError);
  kernel_->answer("startListener", false);
  EXPECT_FALSE(run(controller_.startListener()));
  kernel_->answer("startListener", true);
  EXPECT_TRUE(run(controller_.startListener()));
}

// The kernel's words of any length (a refusal that quotes a whole
// configuration, an error answer) reach the client cut to a readable length
// with "…"; the log keeps them whole, with the method that answered them.
TEST_F(ControllerTest, TheKernelsLongWordsAreCutAndLoggedWhole) {
  std::vector<QString> logged;
  commonPrint().setSink([&logged](const QString& line, LogLevel) { logged.push_back(line); });
  const QString readable = QString(outside_text::kReadableLength, QLatin1Char('k')) + QChar(0x2026);
  // Through the connection (a line of ten million characters outlasts the
  // test's short request limit under the sanitizers), ...
  for (const qsizetype length : {qsizetype{1000}, qsizetype{100000}}) {
    SCOPED_TRACE(length);
    const QString whole(length, QLatin1Char('k'));
    const auto loggedWhole = [&](const char* method) {
      return std::any_of(logged.begin(), logged.end(), [&](const QString& line) {
        return line.contains(QLatin1String(method)) && line.endsWith(whole);
      });
    };
    logged.clear();
    kernel_->answer("setupConfig", whole.toStdString());
    EXPECT_EQ(run(controller_.setupConfig({{}, QStringLiteral("http://t")})), readable);
    EXPECT_TRUE(loggedWhole("setupConfig"));
    kernel_->answer("startListener", whole.toStdString(), -1);
    try {
      run(controller_.startListener());
      ADD_FAILURE() << "an error answer counted as an answer";
    } catch (const CoreKernelError& error) {
      EXPECT_EQ(QString::fromUtf8(error.what()), readable);
    }
    EXPECT_TRUE(loggedWhole("startListener"));
  }
  // ... and as the operations take them.
  logged.clear();
  const QString whole(10000000, QLatin1Char('k'));
  EXPECT_EQ(kernelWords(ActionMethod::setupConfig, whole), readable);
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const QString& line) { return line.endsWith(whole); }));
  // Short words as they are, and not logged again.
  logged.clear();
  const auto loggedAnswer = [&] {
    return std::any_of(logged.begin(), logged.end(),
                       [](const QString& line) { return line.contains(QLatin1String("the kernel answered")); });
  };
  kernel_->answer("setupConfig", "mode global cannot be used");
  EXPECT_EQ(run(controller_.setupConfig({{}, QStringLiteral("http://t")})), QStringLiteral("mode global cannot be used"));
  EXPECT_FALSE(loggedAnswer()) << "short words are logged again";
  commonPrint().setSink({});
}

TEST_F(ControllerTest, RepliesAreDecodedIntoRecords) {
  kernel_->answer("getTraffic", "");
  kernel_->answer("getTotalTraffic", R"({"up":1536,"down":2.5})");
  kernel_->answer("getExternalProvider", "");
  kernel_->answer("getExternalProviders",
                  R"([{"name":"a","type":"Proxy","count":2,"vehicle-type":"HTTP","update-at":"2024-05-01T10:00:00Z"}])");
  kernel_->answer("getConnections", R"({"connections":null})");
  kernel_->answer("asyncTestDelay", R"({"name":"p","url":"http://t","value":88})");
  kernel_->answer("getConfig", "cannot parse line 3", -1);

  EXPECT_EQ(run(controller_.getTraffic(true)), (Traffic{0, 0}));
  EXPECT_EQ(run(controller_.getTotalTraffic(false)), (Traffic{1536, 2.5}));
  EXPECT_FALSE(run(controller_.getExternalProvider(QStringLiteral("unknown"))).has_value());
  const auto providers = run(controller_.getExternalProviders());
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].count, 2);
  EXPECT_TRUE(run(controller_.getConnections()).empty());
  EXPECT_EQ(run(controller_.getDelay(QStringLiteral("http://t"), QStringLiteral("p"))).value, 88);
  try {
    run(controller_.getConfig(QStringLiteral("1700000000000")));
    ADD_FAILURE() << "an error result must fail";
  } catch (const CoreKernelError& e) {
    EXPECT_STREQ(e.what(), "cannot parse line 3");
  }
  // A profile id that could leave the profiles folder never reaches the kernel.
  EXPECT_THROW(run(controller_.getConfig(QStringLiteral("../x"))), InvalidProfileIdError);

  const auto& delay = kernel_->requests[5];
  EXPECT_EQ(delay["method"], "asyncTestDelay");
  EXPECT_EQ(delay["data"], R"({"proxy-name":"p","timeout":5000,"test-url":"http://t"})");
}

// The connections are decoded on a worker thread; what the kernel sent reaches
// the caller the same: the records, or the decoding error as a JsonReadError.
TEST_F(ControllerTest, ConnectionsDecodedOffTheInterfaceThreadKeepTheirErrors) {
  const std::string one =
      R"({"connections":[{"id":"c1","upload":5,"download":7,"start":"2024-05-01T10:00:00Z","chains":["DIRECT"],)"
      R"("rule":"MATCH","rulePayload":"","metadata":{"host":"example.com","network":"tcp"}}]})";
  kernel_->answer("getConnections", one);
  const auto connections = run(controller_.getConnections());
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].id, QStringLiteral("c1"));
  EXPECT_EQ(connections[0].metadata.host, QStringLiteral("example.com"));
  EXPECT_EQ(connections[0].download, 7);
  EXPECT_EQ(CoreController::decodeConnections(one).size(), 1u);

  for (const Json& reply : {Json("{not json"), Json(R"({"connections":[{"upload":1}]})"), Json(42)}) {
    kernel_->answer("getConnections", reply);
    EXPECT_THROW(run(controller_.getConnections()), JsonReadError) << reply.dump();
  }
}

TEST_F(ControllerTest, EveryOperationSendsItsMethodAndData) {
  for (const char* method : {"initKarvo", "getIsInit", "startListener", "stopListener"}) kernel_->answer(method, true);
  for (const char* method : {"validateConfig", "updateConfig", "changeProxy", "getTraffic", "getTotalTraffic",
                             "getExternalProviders", "getExternalProvider", "updateGeoData", "updateExternalProvider",
                             "sideLoadExternalProvider", "setupConfig", "deleteFile"})
    kernel_->answer(method, "");
  kernel_->answer("getConfig", Json::object());
  kernel_->answer("getProxies", Json::object());
  kernel_->answer("getConnections", "{}");
  kernel_->answer("asyncTestDelay", R"({"name":"p","url":"u","value":1})");

  const QString profilePath = appPath().getProfilePath(QStringLiteral("1700000000000"));
  struct Case {
    const char* method;
    std::function<void()> call;
    Json data;  // what the line's "data" holds; record arguments as their JSON text
  };
  const Case cases[] = {
      {"initKarvo", [&] { run(controller_.init(10)); },
       R"({"home-dir":)" + Json(homeDir().toStdString()).dump() + R"(,"version":10})"},
      {"getIsInit", [&] { run(controller_.isInit()); }, nullptr},
      {"updateConfig", [&] { run(controller_.updateConfig({})); }, kernelwire::text(UpdateParams{}.toJson())},
      {"getConfig", [&] { run(controller_.getConfig(QStringLiteral("1700000000000"))); },
       profilePath.toStdString()},
      {"getProxies", [&] { run(controller_.getProxiesGroups(QStringLiteral("u"), {}, {}, ProxiesSortType::none)); },
       nullptr},
      {"changeProxy", [&] { run(controller_.changeProxy({QStringLiteral("G"), QStringLiteral("")})); },
       R"({"group-name":"G","proxy-name":""})"},
      {"getTraffic", [&] { run(controller_.getTraffic(true)); }, true},
      {"getTotalTraffic", [&] { run(controller_.getTotalTraffic(false)); }, false},
      {"asyncTestDelay", [&] { run(controller_.getDelay(QStringLiteral("u"), QStringLiteral("p"))); },
       R"({"proxy-name":"p","timeout":5000,"test-url":"u"})"},
      {"getConnections", [&] { run(controller_.getConnections()); }, nullptr},
      {"getExternalProviders", [&] { run(controller_.getExternalProviders()); }, nullptr},
      {"getExternalProvider", [&] { run(controller_.getExternalProvider(QStringLiteral("rp"))); }, "rp"},
      {"updateExternalProvider", [&] { run(controller_.updateExternalProvider(QStringLiteral("rp"))); }, "rp"},
      {"sideLoadExternalProvider",
       [&] { run(controller_.sideLoadExternalProvider(QStringLiteral("a: 1"), QStringLiteral("rp"))); },
       R"({"providerName":"rp","data":"a: 1"})"},
      {"updateGeoData", [&] { run(controller_.updateGeoData({QStringLiteral("ASN"), QStringLiteral("ASN.mmdb")})); },
       R"({"geo-type":"ASN","geo-name":"ASN.mmdb"})"},
      {"startListener", [&] { run(controller_.startListener()); }, nullptr},
      {"stopListener", [&] { run(controller_.stopListener()); }, nullptr},
      {"setupConfig", [&] { run(controller_.setupConfig({{{QStringLiteral("G"), QStringLiteral("p")}}, QStringLiteral("u")})); },
       R"({"selected-map":{"G":"p"},"test-url":"u"})"},
      {"deleteFile", [&] { run(controller_.deleteFile(profilePath)); }, profilePath.toStdString()},
  };
  for (const auto& c : cases) {
    const auto before = kernel_->requests.size();
    c.call();
    ASSERT_EQ(kernel_->requests.size(), before + 1) << c.method;
    const Json& request = kernel_->requests.back();
    EXPECT_EQ(request["method"], c.method);
    EXPECT_EQ(request["data"], c.data) << c.method;
    EXPECT_EQ(request["id"].get<std::string>().rfind(std::string(c.method) + "#", 0), 0u) << c.method;
  }
}

TEST_F(ControllerTest, DeletionsOutsideTheHomeDirectoryAreNotSent) {
  kernel_->answer("deleteFile", "");
  const QString home = homeDir();
  for (const QString& path : {QString(), home, home + QStringLiteral("/.."), home + QStringLiteral("/profiles/../../x"),
                              QStringLiteral("/tmp/x"), QStringLiteral("relative")}) {
    EXPECT_FALSE(run(controller_.deleteFile(path)).isEmpty()) << path.toStdString();
  }
  EXPECT_TRUE(kernel_->requests.empty());
  EXPECT_EQ(run(controller_.deleteFile(home + QStringLiteral("/profiles/x.yaml"))), QString());
  EXPECT_EQ(kernel_->requests.size(), 1u);
}

TEST_F(ControllerTest, GroupsComeFromTheSnapshot) {
  kernel_->answer("getProxies", Json::parse(R"({
    "GLOBAL": {"name":"GLOBAL","type":"Selector","all":["G"]},
    "G": {"name":"G","type":"Selector","all":["b","a"]},
    "a": {"name":"a","type":"Direct"}, "b": {"name":"b","type":"Direct"}})"));
  const auto groups = run(controller_.getProxiesGroups(QStringLiteral("http://t"), {}, {}, ProxiesSortType::name));
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].all.size(), 2u);
  EXPECT_EQ(groups[0].all[0].name, QStringLiteral("a"));
}

// Every operation, each as a task that asks the kernel once.
struct Operation {
  const char* method;
  std::function<QCoro::Task<>(CoreController&)> call;
};

// Waits for the answer of a request made already, and drops it.
template <class T>
QCoro::Task<> ask(QCoro::Task<T> request) {
  co_await std::move(request);
}

std::vector<Operation> everyOperation() {
  const QString profile = QStringLiteral("1700000000000");
  return {
      {"initKarvo", [](CoreController& c) { return ask(c.init(10)); }},
      {"getIsInit", [](CoreController& c) { return ask(c.isInit()); }},
      {"validateConfig", [](CoreController& c) { return ask(c.validateConfig(QStringLiteral("a: 1"))); }},
      {"updateConfig", [](CoreController& c) { return ask(c.updateConfig(UpdateParams{})); }},
      {"getConfig", [profile](CoreController& c) { return ask(c.getConfig(profile)); }},
      {"getProxies",
       [](CoreController& c) {
         return ask(c.getProxiesGroups(QStringLiteral("u"), DelayMap{}, SelectedMap{}, ProxiesSortType::none));
       }},
      {"changeProxy",
       [](CoreController& c) {
         return ask(c.changeProxy(ChangeProxyParams{QStringLiteral("G"), QStringLiteral("p")}));
       }},
      {"getTraffic", [](CoreController& c) { return ask(c.getTraffic(true)); }},
      {"getTotalTraffic", [](CoreController& c) { return ask(c.getTotalTraffic(true)); }},
      {"asyncTestDelay", [](CoreController& c) { return ask(c.getDelay(QStringLiteral("u"), QStringLiteral("p"))); }},
      {"getConnections", [](CoreController& c) { return ask(c.getConnections()); }},
      {"getExternalProviders", [](CoreController& c) { return ask(c.getExternalProviders()); }},
      {"getExternalProvider", [](CoreController& c) { return ask(c.getExternalProvider(QStringLiteral("rp"))); }},
      {"updateExternalProvider", [](CoreController& c) { return ask(c.updateExternalProvider(QStringLiteral("rp"))); }},
      {"sideLoadExternalProvider",
       [](CoreController& c) { return ask(c.sideLoadExternalProvider(QStringLiteral("a: 1"), QStringLiteral("rp"))); }},
      {"updateGeoData",
       [](CoreController& c) {
         return ask(c.updateGeoData(UpdateGeoDataParams{QStringLiteral("ASN"), QStringLiteral("ASN.mmdb")}));
       }},
      {"startListener", [](CoreController& c) { return ask(c.startListener()); }},
      {"stopListener", [](CoreController& c) { return ask(c.stopListener()); }},
      {"setupConfig", [](CoreController& c) { return ask(c.setupConfig(SetupParams{{}, QStringLiteral("u")})); }},
      {"deleteFile", [profile](CoreController& c) { return ask(c.deleteFile(appPath().getProfilePath(profile))); }},
  };
}

// What a call made with no kernel running ended with: the failure that says
// so, a failure of another kind, or a value (which a caller would take for
// the kernel's answer: no groups, a time-out delay, zero traffic, no providers).
enum class Ended { notRunning, otherFailure, value };

QCoro::Task<Ended> endOfTask(CoreController& controller, const Operation& operation) {
  try {
    auto call = operation.call(controller);
    co_await std::move(call);
  } catch (const CoreNotRunningError&) {
    co_return Ended::notRunning;
  } catch (...) {
    co_return Ended::otherFailure;
  }
  co_return Ended::value;
}

Ended endOf(CoreController& controller, const Operation& operation) {
  return awaitTask(endOfTask(controller, operation));
}

// A request that no kernel runs to answer is never an answer: whether the
// kernel went away before it, none connected within the connection wait, or
// the kernel went away while it was out, every operation says that no kernel
// runs, and none gives its neutral value.
TEST_F(ControllerTest, WithNoKernelEveryOperationSaysNoneRunsAndGivesNoValue) {
  // The kernel went away before the request: it is not sent.
  {
    EventRecorder listener;
    bridge_.events.addListener(&listener);
    kernel_->socket().disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.crashes.isEmpty(); }, 5000));
    bridge_.events.removeListener(&listener);
    for (const auto& operation : everyOperation())
      EXPECT_EQ(endOf(controller_, operation), Ended::notRunning) << "gone: " << operation.method;
  }
  // No kernel connected within the connection wait.
  {
    TestBridge none;
    CoreController controller(*none.service, {QStringList{QStringLiteral("/nonexistent")}});
    for (const auto& operation : everyOperation())
      EXPECT_EQ(endOf(controller, operation), Ended::notRunning) << "never connected: " << operation.method;
  }
  // The kernel went away while the request was out.
  {
    for (const auto& operation : everyOperation()) {
      TestBridge bridge;
      auto kernel = bridge.connectKernel();
      CoreController controller(*bridge.service, {QStringList{QStringLiteral("/nonexistent")}});
      std::optional<Ended> ended;
      runDetached(
          [](CoreController& c, const Operation& op, std::optional<Ended>& result) -> QCoro::Task<> {
            auto ending = endOfTask(c, op);
            result = co_await std::move(ending);
          }(controller, operation, ended),
          QStringLiteral("request"));
      // initKarvo copies the geo data first; the rest are sent at once.
      const bool sent = kernel->waitForRequests(1);
      if (!sent && QByteArray(operation.method) == "initKarvo") continue;
      ASSERT_TRUE(sent) << operation.method;
      kernel->socket().disconnectFromHost();
      ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 5000)) << operation.method;
      EXPECT_EQ(*ended, Ended::notRunning) << "lost meanwhile: " << operation.method;
    }
  }
}

// Without a kernel a request nobody waits for is dropped quietly: there is
// nothing to close, reset or switch, and nothing failed.
TEST_F(ControllerTest, FireAndForgetRequestsWithNoKernelAreDroppedQuietly) {
  TestBridge none;
  CoreController controller(*none.service);
  LogCapture log;
  controller.closeConnections();
  controller.closeConnection(QStringLiteral("c1"));
  controller.startLog();
  controller.stopLog();
  controller.resetTraffic();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("resetTraffic was dropped")); }, 5000));
  EXPECT_FALSE(log.contains(QStringLiteral("failed"))) << "a dropped request read as a failure";
}

TEST_F(ControllerTest, FireAndForgetRequestsAreSent) {
  controller_.closeConnection(QStringLiteral("c1"));
  controller_.startLog();
  controller_.resetTraffic();
  ASSERT_TRUE(kernel_->waitForRequests(3));
  EXPECT_EQ(kernel_->requests[0]["method"], "closeConnection");
  EXPECT_EQ(kernel_->requests[0]["data"], "c1");
  EXPECT_EQ(kernel_->requests[1]["data"], nullptr);
}

}  // namespace
