#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <tuple>

#include "common/app_path.h"
#include "common/preferences.h"
#include "controller/controller_fixture.h"
#include "core/geo_data.h"
#include "l10n/app_localizations.h"
#include "models/config.h"

// `norvale --service` as a program: a home prepared per case, the stand-in
// kernel beside it, and a signal to end it.
namespace {

// How long a step may take before the test calls it hung: a guard, not a
// measure; a loaded machine with sanitizers can be very slow.
constexpr int kGuardMs = 180000;

struct ServiceCase {
  const char* name;
  // Prepares the home (HOME already points at it).
  std::function<void()> prepare;
  int mixedPort;
  std::size_t proxies;
  int signal;
  // Checks the home and the output once the client has ended.
  std::function<void(const QByteArray& output)> afterExit = [](const QByteArray&) {};
  // Done while the client runs, before the signal.
  std::function<void()> whileRunning = [] {};
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

void writeStore(const Json& store) {
  QDir().mkpath(appPath().homeDirPath());
  QFile file(appPath().sharedPreferencesPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(store.dump()));
}

// Stored settings with profile p1 (two proxies) and its file.
void storedProfile() {
  QDir().mkpath(appPath().profilesPath());
  QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
  ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
  profile.write(kProfileYaml);
  profile.close();
  Preferences store(appPath().sharedPreferencesPath());
  Config config = e2eSettings();
  ASSERT_TRUE(store.saveConfig(config));
}

// As storedProfile, with the window's language set to `locale`.
void storedProfileIn(const char* locale) {
  storedProfile();
  Preferences store(appPath().sharedPreferencesPath());
  Config config = e2eSettings();
  config.appSetting.locale = QString::fromLatin1(locale);
  ASSERT_TRUE(store.saveConfig(config));
}

std::optional<qint64> kernelChildOf(qint64 parent) {
  QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (proc.hasNext()) {
    const QString dir = proc.next();
    bool ok = false;
    const qint64 pid = QFileInfo(dir).fileName().toLongLong(&ok);
    if (!ok) continue;
    QFile stat(dir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const auto open = text.indexOf('(');
    const auto close = text.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    const QByteArray name = text.mid(open + 1, close - open - 1);
    const QList<QByteArray> rest = text.mid(close + 2).split(' ');
    if (rest.size() > 1 && name == "lumvikCore" && rest.at(1).toLongLong() == parent) return pid;
  }
  return std::nullopt;
}

bool gone(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  const auto close = text.lastIndexOf(')');
  return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

// The client program beside the test program; empty when it or the stand-in
// kernel is not built there.
QString clientProgram() {
  const QString dir = QCoreApplication::applicationDirPath();
  const QString client = dir + QStringLiteral("/norvale");
  if (!QFileInfo(client).isExecutable() || !QFileInfo(dir + QStringLiteral("/lumvikCore")).isExecutable()) return {};
  return client;
}

// A client's environment in `home`: offscreen, not elevated and no service tool
// (the helper counts as not installed and the kernel starts directly).
QProcessEnvironment clientEnvironment(const QTemporaryDir& home) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.remove(QStringLiteral("XDG_DATA_HOME"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The texts the tests compare are the English ones.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
  environment.insert(QStringLiteral("NORVALE_ELEVATED"), QStringLiteral("0"));
  environment.insert(QStringLiteral("NORVALE_SERVICE_TOOL"), home.filePath(QStringLiteral("no-service-tool")));
  // The process ends with helper calls that may still be open after their
  // time limit; the controller's own memory is checked by the in-process tests.
  const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
  environment.insert(QStringLiteral("ASAN_OPTIONS"),
                     (asan.isEmpty() ? QString() : asan + QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
  return environment;
}

// Starts `client` with its output merged, and gathered into `output` when given.
void startClient(QProcess& process, const QString& client, const QProcessEnvironment& environment,
                 const QStringList& arguments, QByteArray* output = nullptr) {
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (output) QObject::connect(&process, &QProcess::readyRead, [&process, output] { *output += process.readAll(); });
  process.start(client, arguments);
}

// A headless entry's case: the client beside the tests, and a temporary home
// that HOME points at while the case runs, so that the case prepares it
// through appPath().
template <class Case>
class HeadlessEntry : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    client = clientProgram();
    if (client.isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
    ASSERT_TRUE(home.isValid());
    previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    if (previousHome) qputenv("HOME", *previousHome);
  }

  // The client's environment, with the stand-in kernel's delays cut short.
  [[nodiscard]] QProcessEnvironment environment() const {
    auto environment = clientEnvironment(home);
    environment.insert(QStringLiteral("LUMVIK_STANDIN_DELAY_SCALE"), QStringLiteral("0.01"));
    return environment;
  }

  QString client;
  QTemporaryDir home;
  std::optional<QByteArray> previousHome;
};

class ServiceEntry : public HeadlessEntry<ServiceCase> {};

TEST_P(ServiceEntry, BringsTheKernelUpStartsTheProxyAndEndsInOrderOnASignal) {
  const auto& param = GetParam();
  param.prepare();

  QByteArray output;
  QProcess service;
  startClient(service, client, environment(), {QStringLiteral("--service")}, &output);
  ASSERT_TRUE(service.waitForStarted(kGuardMs));

  const bool started = QTest::qWaitFor(
      [&] { return output.contains("[APP] proxy started") || service.state() == QProcess::NotRunning; }, kGuardMs) &&
                       output.contains("[APP] proxy started");
  const auto kernel = kernelChildOf(service.processId());
  EXPECT_TRUE(started) << output.toStdString();
  ASSERT_TRUE(kernel.has_value()) << "no stand-in kernel runs under the client";

  // config.yaml from the stored settings.
  const YAML::Node config = YAML::LoadFile(appPath().configFilePath().toStdString());
  EXPECT_EQ(config["mixed-port"].as<int>(), param.mixedPort);
  EXPECT_EQ(config["proxies"].size(), param.proxies);
  EXPECT_FALSE(config["tun"]["enable"].as<bool>());

  param.whileRunning();
  ::kill(static_cast<pid_t>(service.processId()), param.signal);
  ASSERT_TRUE(service.waitForFinished(kGuardMs)) << "the client did not end";
  output += service.readAll();
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[APP] exit")) << output.toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone(*kernel); }, kGuardMs)) << "the kernel was left running";
  param.afterExit(output);
}

INSTANTIATE_TEST_SUITE_P(
    Homes, ServiceEntry,
    ::testing::Values(
        ServiceCase{"StoredProfileSigterm", storedProfile, 7899, 2, SIGTERM},
        ServiceCase{"StoredProfileSigint", storedProfile, 7899, 2, SIGINT},
        // Older settings kept the kernel settings under their own key.
        ServiceCase{"LegacyKernelSettings",
                    [] {
                      storedProfile();
                      KarvoConfig legacy;
                      legacy.mixedPort = 7555;
                      writeStore(Json{{"config", e2eSettings().toJson().dump()}, {"karvo_config", legacy.toJson().dump()}});
                    },
                    7555, 2, SIGTERM,
                    [](const QByteArray&) {
                      Preferences store(appPath().sharedPreferencesPath());
                      const auto saved = store.getConfig();
                      ASSERT_TRUE(saved.has_value());
                      EXPECT_EQ(saved->patchKarvoConfig.mixedPort, 7555);
                      EXPECT_FALSE(store.getKarvoConfig().has_value());
                    }},
        // Settings from before the secret was stored: the control API open, no
        // secret. The entry makes one as the window does, writes it into
        // config.yaml and stores it with the settings.
        ServiceCase{"OpenControlApiWithoutStoredSecret",
                    [] {
                      storedProfile();
                      Preferences store(appPath().sharedPreferencesPath());
                      Config config = e2eSettings();
                      config.patchKarvoConfig.externalController = ExternalControllerStatus::open;
                      config.patchKarvoConfig.secret.reset();
                      ASSERT_TRUE(store.saveConfig(config));
                    },
                    7899, 2, SIGTERM,
                    [](const QByteArray&) {
                      const YAML::Node written = YAML::LoadFile(appPath().configFilePath().toStdString());
                      ASSERT_TRUE(written["secret"].IsDefined());
                      const auto secret = written["secret"].as<std::string>();
                      EXPECT_GE(secret.size(), 32U) << "at least 128 bits";
                      const auto saved = Preferences(appPath().sharedPreferencesPath()).getConfig();
                      ASSERT_TRUE(saved.has_value());
                      EXPECT_EQ(saved->patchKarvoConfig.secret.value_or(QString()).toStdString(), secret)
                          << "the secret in config.yaml is stored with the settings";
                    }},
        // Settings stored by someone else while it runs survive its exit.
        ServiceCase{"SettingsSavedMeanwhileSurvive", storedProfile, 7899, 2, SIGTERM,
                    [](const QByteArray&) {
                      Preferences store(appPath().sharedPreferencesPath());
                      const auto saved = store.getConfig();
                      ASSERT_TRUE(saved.has_value());
                      EXPECT_EQ(saved->patchKarvoConfig.mixedPort, 7444) << "the start-up snapshot was written back";
                      EXPECT_EQ(store.getString(QStringLiteral("token")), "saved meanwhile");
                    },
                    [] {
                      Preferences store(appPath().sharedPreferencesPath());
                      Config config = e2eSettings();
                      config.patchKarvoConfig.mixedPort = 7444;
                      ASSERT_TRUE(store.saveConfig(config));
                      ASSERT_TRUE(store.setString(QStringLiteral("token"), QStringLiteral("saved meanwhile")));
                    }}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A headless client that cannot do its job ends by itself with code 1 and
// says why: a start that fails, a kernel lost for good, settings it cannot
// read. It leaves no kernel behind, and none of its requests waits out the
// connection wait of a kernel that is gone.
struct FailedStart {
  const char* name;
  // A line of the stand-in's faults file, or empty.
  const char* fault;
  // What the client says; alternatives are separated by "|" where the
  // moment of a fault decides which one it reaches.
  const char* reason;
  // The stand-in's test hook and its value, or none.
  const char* hook = nullptr;
  const char* hookValue = nullptr;
  std::function<void()> prepare = storedProfile;
  // The proxy ran before the client ended.
  bool proxyRan = false;
  // The client got as far as its controller (and ends through the orderly exit).
  bool controllerRan = true;
  std::function<void(const QByteArray& output)> afterExit = [](const QByteArray&) {};
  // Once the proxy runs: this line goes into the faults file and the kernel is
  // killed, so that the kernel brought up again meets the fault.
  const char* faultOnceRunning = nullptr;
};

void PrintTo(const FailedStart& c, std::ostream* os) { *os << c.name; }

class ServiceEntryFailure : public HeadlessEntry<FailedStart> {};

TEST_P(ServiceEntryFailure, EndsWithCodeOneAndSaysWhy) {
  const auto& param = GetParam();
  param.prepare();
  const QString faults = home.filePath(QStringLiteral("faults"));
  if (*param.fault) {
    QFile file(faults);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(param.fault) + "\n");
  }

  auto faulted = environment();
  faulted.insert(QStringLiteral("LUMVIK_STANDIN_FAULTS_FILE"), faults);
  if (param.hook) faulted.insert(QString::fromUtf8(param.hook), QString::fromUtf8(param.hookValue));
  QByteArray output;
  QProcess service;
  startClient(service, client, faulted, {QStringLiteral("--service")}, &output);
  ASSERT_TRUE(service.waitForStarted(kGuardMs));
  std::vector<qint64> kernels;
  bool killed = false;
  const bool ended = QTest::qWaitFor(
      [&] {
        const auto kernel = kernelChildOf(service.processId());
        if (kernel && std::find(kernels.begin(), kernels.end(), *kernel) == kernels.end()) kernels.push_back(*kernel);
        if (param.faultOnceRunning && !killed && kernel && output.contains("[APP] proxy started")) {
          QFile file(faults);
          if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(param.faultOnceRunning) + "\n");
          file.close();
          ::kill(static_cast<pid_t>(*kernel), SIGKILL);
          killed = true;
        }
        return service.state() == QProcess::NotRunning;
      },
      kGuardMs);
  if (!ended) ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
  ASSERT_TRUE(ended || service.waitForFinished(kGuardMs));
  output += service.readAll();
  EXPECT_TRUE(ended) << "the client kept running: " << output.toStdString();
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 1) << output.toStdString();
  const QStringList reasons = QString::fromUtf8(param.reason).split(QLatin1Char('|'));
  EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const QString& r) { return output.contains(r.toUtf8()); }))
      << output.toStdString();
  EXPECT_EQ(output.contains("[APP] proxy started"), param.proxyRan) << output.toStdString();
  EXPECT_EQ(output.contains("[APP] exit"), param.controllerRan) << "the orderly exit: " << output.toStdString();
  EXPECT_FALSE(output.contains("Invoke pre")) << "a request waited for a kernel that was gone: " << output.toStdString();
  for (const qint64 kernel : kernels)
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone(kernel); }, kGuardMs)) << "the kernel was left running";
  param.afterExit(output);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ServiceEntryFailure,
    ::testing::Values(
        FailedStart{"TheKernelRefusesTheConfiguration", "setupConfig", "the profile could not be applied"},
        FailedStart{"TheListenerAnswersAnError", "startListener",
                    "the kernel did not start its connection listener (stand-in fault: startListener)"},
        FailedStart{"TheListenerAnswersFalse", "startListener=false", "the kernel did not start its connection listener"},
        FailedStart{"TheKernelRefusesToInitialise", "initKarvo",
                    "the kernel could not be initialised (stand-in fault: initKarvo); the proxy is not started"},
        FailedStart{"TheKernelSaysNoToTheInitialisation", "initKarvo=false",
                    "the kernel could not be initialised (the kernel refused); the proxy is not started"},
        // The reason as the window gives it, in the window's language, beside the log's English.
        FailedStart{"TheKernelRefusesTheConfigurationInRussian", "setupConfig",
                    "Прокси не запущен: не удалось применить профиль (stand-in fault: setupConfig)", nullptr, nullptr,
                    [] { storedProfileIn("ru"); }},
        FailedStart{"TheListenerAnswersFalseInJapanese", "startListener=false",
                    "プロキシを開始できませんでした：カーネルがプロキシポートで待ち受けを開始しませんでした", nullptr,
                    nullptr, [] { storedProfileIn("ja"); }},
        FailedStart{"TheRestartedKernelRefusesTheListenerInChinese", "",
                    "内核已停止且无法重新启动：代理已关闭，无窗口客户端即将退出。", nullptr, nullptr,
                    [] { storedProfileIn("zh_CN"); }, true, true, [](const QByteArray&) {}, "startListener=false"},
        // A fresh home: no profile to run, so no proxy that tunnels nothing.
        FailedStart{"NoProfile", "", "there is no profile to run; the proxy is not started", nullptr, nullptr, [] {}},
        // The kernel dies as soon as it has connected, in the middle of the set-up.
        FailedStart{"TheKernelDiesDuringTheSetUp", "",
                    // A kernel gone before the client could see its socket fails the start itself.
                    "; the proxy is not started|kernel start failed: the kernel exited with code",
                    "LUMVIK_STANDIN_CRASH_AFTER_MS", "0"},
        // Each kernel dies a while after connecting: the one restart is used,
        // and the second loss is for good.
        FailedStart{"TheKernelIsLostTwice", "", "the kernel was lost again after its one restart; the headless client ends", "LUMVIK_STANDIN_CRASH_AFTER_MS",
                    "8000", storedProfile, true},
        // The kernel is killed while the proxy runs, and the one brought up in
        // its place answers the listener's start with no: nothing listens any more.
        FailedStart{"TheRestartedKernelRefusesTheListener", "",
                    "the kernel could not be brought up again: the kernel did not start its connection listener; "
                    "the headless client ends",
                    nullptr, nullptr, storedProfile, true, true, [](const QByteArray&) {}, "startListener=false"},
        // The kernel brought up in place of a lost one refuses its initialisation:
        // a restart that fails at any step is a kernel lost for good.
        FailedStart{"TheRestartedKernelRefusesToInitialise", "",
                    "the kernel could not be brought up again: the kernel could not be initialised (stand-in fault: "
                    "initKarvo); the headless client ends",
                    nullptr, nullptr, storedProfile, true, true, [](const QByteArray&) {}, "initKarvo"},
        // Settings that cannot be read: kept in a backup, named with the file;
        // no start on the defaults in their place.
        FailedStart{"UndecodableSettings", "", "could not be read", nullptr, nullptr,
                    [] { writeStore(Json{{"config", "{not json"}}); }, false, false,
                    [](const QByteArray& output) {
                      const QString store = appPath().sharedPreferencesPath();
                      EXPECT_TRUE(output.contains(store.toUtf8())) << "the settings file is named";
                      // The backup: the file beside the settings that holds their text.
                      QString backup;
                      const QDir folder(QFileInfo(store).absolutePath());
                      for (const auto& name : folder.entryList(QDir::Files)) {
                        QFile candidate(folder.filePath(name));
                        if (folder.filePath(name) != store && candidate.open(QIODevice::ReadOnly) &&
                            candidate.readAll().contains("{not json"))
                          backup = folder.filePath(name);
                      }
                      ASSERT_FALSE(backup.isEmpty()) << "no backup beside the settings";
                      EXPECT_TRUE(output.contains(backup.toUtf8())) << "the backup is named";
                      QFile stored(store);
                      ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
                      EXPECT_TRUE(stored.readAll().contains("{not json")) << "the stored text was overwritten";
                      EXPECT_FALSE(QFileInfo::exists(appPath().configFilePath())) << "the kernel was set up";
                    }}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.name); });

// The regular start-up without a window: the kernel brought up, the profile
// applied, the proxy left stopped (auto-run off); a second start hands over and
// ends at once; a signal ends the first in order.
TEST(RegularStartUp, RunsWithoutAWindowKeepsOneInstanceAndEndsInOrder) {
  const QString client = clientProgram();
  if (client.isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const auto environment = clientEnvironment(home);

  QByteArray output;
  QProcess first;
  startClient(first, client, environment, {}, &output);
  ASSERT_TRUE(first.waitForStarted(kGuardMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return output.contains("[APP] proxy stopped"); }, kGuardMs)) << output.toStdString();
  const auto kernel = kernelChildOf(first.processId());
  ASSERT_TRUE(kernel.has_value());

  QProcess second;
  startClient(second, client, environment, {});
  ASSERT_TRUE(second.waitForFinished(kGuardMs)) << "a second instance kept running";
  EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);

  // The headless entry does not start beside the window: it says why and fails.
  QProcess headless;
  startClient(headless, client, environment, {QStringLiteral("--service")});
  ASSERT_TRUE(headless.waitForFinished(kGuardMs)) << "a headless client started beside the window";
  const QByteArray refusal = headless.readAll();
  EXPECT_EQ(headless.exitCode(), 1) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains("already running")) << refusal.toStdString();
  EXPECT_FALSE(refusal.contains("proxy started")) << refusal.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(kGuardMs));
  output += first.readAll();
  EXPECT_EQ(first.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[APP] exit"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone(*kernel); }, kGuardMs)) << "the kernel was left running";
}

// A window started while the headless client runs has no window to hand over
// to: it says so (as a lock it cannot open is told) and ends with code 1; the
// headless client runs on.
TEST(HeadlessStartUp, AWindowStartedBesideItSaysSoAndEnds) {
  const QString client = clientProgram();
  if (client.isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const auto environment = clientEnvironment(home);
  // A profile for the headless client to run.
  const QByteArray previousHome = qgetenv("HOME");
  qputenv("HOME", home.path().toUtf8());
  storedProfile();
  qputenv("HOME", previousHome);

  QByteArray output;
  QProcess headless;
  startClient(headless, client, environment, {QStringLiteral("--service")}, &output);
  ASSERT_TRUE(headless.waitForStarted(kGuardMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return output.contains("[APP] proxy started"); }, kGuardMs)) << output.toStdString();

  QProcess window;
  startClient(window, client, environment, {});
  ASSERT_TRUE(window.waitForFinished(kGuardMs)) << "a window started beside the headless client";
  const QByteArray said = window.readAll();
  EXPECT_EQ(window.exitCode(), 1) << said.toStdString();
  EXPECT_TRUE(said.contains("without a window (--service) is running")) << said.toStdString();
  // The message box's own text (offscreen, where no box can be seen, it is logged).
  EXPECT_TRUE(said.contains("message box: Norvale: " + AppLocalizations::current().runningHeadless().toUtf8()))
      << said.toStdString();
  EXPECT_EQ(headless.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(headless.processId()), SIGTERM);
  ASSERT_TRUE(headless.waitForFinished(kGuardMs));
  output += headless.readAll();
  EXPECT_EQ(headless.exitCode(), 0) << output.toStdString();
}

// A fresh home where the geo data files cannot be copied: the window says why
// in a message box and ends with code 1; the headless client says why on
// standard error and ends with code 1. Never a silent end with code 0. The
// refusal comes from a full tmpfs over the home where one can be mounted, and
// from a file standing where the first data file's folder should be.
enum class GeoRefusal { folderIsAFile, fullTmpfs };

class FullDiskAtStart : public ::testing::TestWithParam<std::tuple<GeoRefusal, bool>> {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2(QFile::encodeName(data_).constData(), MNT_DETACH);
  }
  QTemporaryDir home_;
  QString data_;
  bool mounted_ = false;
};

TEST_P(FullDiskAtStart, EndsWithCodeOneAndSaysWhy) {
  const QString client = clientProgram();
  if (client.isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
  const auto [refusal, headless] = GetParam();
  data_ = home_.filePath(QStringLiteral(".local/share/norvale"));
  ASSERT_TRUE(QDir().mkpath(data_));
  if (refusal == GeoRefusal::folderIsAFile) {
    QFile blocker(data_ + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray through = "blocker/" + kGeoDataFileNames.front().toUtf8();
    ASSERT_EQ(::symlink(through.constData(), QFile::encodeName(data_ + QLatin1Char('/') + kGeoDataFileNames.front()).constData()), 0);
  } else {
    if (::mount("tmpfs", QFile::encodeName(data_).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    mounted_ = true;
    QFile filler(data_ + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
  }

  QProcess process;
  process.setProcessEnvironment(clientEnvironment(home_));
  process.start(client, headless ? QStringList{QStringLiteral("--service")} : QStringList{});
  ASSERT_TRUE(process.waitForStarted(kGuardMs));
  const bool ended = process.waitForFinished(kGuardMs);
  if (!ended) ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
  ASSERT_TRUE(ended || process.waitForFinished(kGuardMs));
  const QByteArray errors = process.readAllStandardError();
  EXPECT_TRUE(ended) << "the client kept running: " << errors.toStdString();
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1) << "a failure ended the client as a success: " << errors.toStdString();
  const QByteArray why = "Norvale cannot go on: the geo data files cannot be copied into " + data_.toUtf8();
  EXPECT_TRUE(errors.contains(why)) << "the reason is not on standard error: " << errors.toStdString();
  const QString box = AppLocalizations::current().cannotRun(QStringLiteral("the geo data files cannot be copied into "));
  const QByteArray boxStart = "message box: Norvale: " + box.left(box.indexOf(QStringLiteral("the geo data"))).toUtf8();
  EXPECT_EQ(errors.contains(boxStart), !headless) << "the window's message box: " << errors.toStdString();
  EXPECT_FALSE(errors.contains("proxy started")) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Homes, FullDiskAtStart,
                         ::testing::Combine(::testing::Values(GeoRefusal::folderIsAFile, GeoRefusal::fullTmpfs),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == GeoRefusal::folderIsAFile ? "FolderIsAFile"
                                                                                                   : "FullTmpfs") +
                                  (std::get<1>(info.param) ? "_Headless" : "_Window");
                         });

}  // namespace
