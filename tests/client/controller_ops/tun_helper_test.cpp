#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "account/auth/auth_service.h"
#include "common/app_path.h"
#include "common/preferences.h"
#include "common/request.h"
#include "controller/controller_fixture.h"

// TUN without administrator rights, end to end: the client program installs the
// real helper service through the platform layer and the stand-in service
// manager, and restarts the kernel through it; a refused install turns TUN off.
namespace {

constexpr auto kService = "lumvikHelperService";

struct ProcessInfo {
  QByteArray name;
  qint64 parent = 0;
};

std::optional<ProcessInfo> processInfo(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = stat.readAll();
  const auto open = text.indexOf('(');
  const auto close = text.lastIndexOf(')');
  if (open < 0 || close < 0) return std::nullopt;
  const QList<QByteArray> rest = text.mid(close + 2).split(' ');
  if (rest.size() < 2 || rest.at(0) == "Z") return std::nullopt;
  return ProcessInfo{text.mid(open + 1, close - open - 1), rest.at(1).toLongLong()};
}

// The running stand-in kernels, each with its parent's name.
std::vector<std::pair<qint64, QByteArray>> kernels(const QString& home) {
  std::vector<std::pair<qint64, QByteArray>> found;
  QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (proc.hasNext()) {
    bool ok = false;
    const qint64 pid = QFileInfo(proc.next()).fileName().toLongLong(&ok);
    if (!ok) continue;
    const auto info = processInfo(pid);
    if (!info || info->name != "lumvikCore") continue;
    // Only ours: the kernel's home is under the test's home.
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    const bool mine =
        environ.open(QIODevice::ReadOnly) && environ.readAll().contains(home.toUtf8());
    const auto parent = processInfo(info->parent);
    if (mine || (parent && parent->name.startsWith("lumvikHelperSer")))
      found.emplace_back(pid, parent ? parent->name : QByteArray());
  }
  return found;
}

class TunHelperE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = QCoreApplication::applicationDirPath();
    for (const char* program :
         {"norvale", "lumvikCore", "lumvikServiceManager", "lumvikHelperService"})
      if (!QFileInfo(dir_ + QLatin1Char('/') + QLatin1String(program)).isExecutable())
        GTEST_SKIP() << program << " is not built beside the tests";
    // The shipped helper listens on its fixed port; another run holding it would answer for it.
    QTcpServer probe;
    if (!probe.listen(
            QHostAddress::LocalHost,
            static_cast<quint16>(QUrl(QString::fromLatin1(Request::kHelperBaseUrl)).port())))
      GTEST_SKIP() << "the helper's port is taken";
    probe.close();
    ASSERT_TRUE(home_.isValid());
    previousHome_ = qgetenv("HOME");
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    storeSettings();
  }

  void TearDown() override {
    if (client_.state() != QProcess::NotRunning) {
      client_.kill();
      client_.waitForFinished(5000);
    }
    // The helper service goes with the test, whatever happened.
    if (!dir_.isEmpty()) {
      serviceManager({QStringLiteral("stop"), QString::fromLatin1(kService)});
      serviceManager({QStringLiteral("delete"), QString::fromLatin1(kService)});
    }
    if (!previousHome_.isNull()) qputenv("HOME", previousHome_);
  }

  // Profile p1 current, auto-run, TUN on in the settings, an account signed in.
  void storeSettings() {
    QDir().mkpath(appPath().profilesPath());
    QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(kProfileYaml);
    profile.close();
    Config config = e2eSettings();
    config.patchKarvoConfig.tun.enable = true;
    config.appSetting.locale = QStringLiteral("en");
    Preferences store(appPath().sharedPreferencesPath());
    ASSERT_TRUE(store.saveConfig(config));
    // Signed in: a signed-out window starts nothing.
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer auth"), QStringLiteral("token")));
  }

  [[nodiscard]] QString stateFile() const {
    return home_.filePath(QStringLiteral("services/services.json"));
  }

  QByteArray serviceManager(const QStringList& arguments) {
    QProcess tool;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMVIK_SERVICE_MANAGER_STATE"), stateFile());
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(dir_ + QStringLiteral("/lumvikServiceManager"), arguments);
    if (!tool.waitForFinished(20000)) return {};
    return tool.readAll();
  }

  // Starts the client without rights; `runner` empty: the elevation is granted.
  void startClient(const QString& runner) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NORVALE_ELEVATED"), QStringLiteral("0"));
    environment.insert(QStringLiteral("NORVALE_SERVICE_TOOL"),
                       dir_ + QStringLiteral("/lumvikServiceManager"));
    environment.insert(QStringLiteral("LUMVIK_SERVICE_MANAGER_STATE"), stateFile());
    if (runner.isEmpty()) {
      environment.remove(QStringLiteral("NORVALE_ELEVATION_RUNNER"));
    } else {
      environment.insert(QStringLiteral("NORVALE_ELEVATION_RUNNER"), runner);
    }
    // The process ends with helper calls that may still be open; the
    // controller's own memory is checked by the in-process tests.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QStringLiteral(":")) +
                           QStringLiteral("detect_leaks=0"));
    client_.setProcessEnvironment(environment);
    client_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::disconnect(&client_, &QProcess::readyRead, nullptr, nullptr);
    QObject::connect(&client_, &QProcess::readyRead, [this] { output_ += client_.readAll(); });
    client_.start(dir_ + QStringLiteral("/norvale"), {});
    ASSERT_TRUE(client_.waitForStarted(5000));
  }

  void endClient() {
    ::kill(static_cast<pid_t>(client_.processId()), SIGTERM);
    ASSERT_TRUE(client_.waitForFinished(15000)) << "the client did not end";
    output_ += client_.readAll();
    EXPECT_EQ(client_.exitCode(), 0) << output_.toStdString();
  }

  [[nodiscard]] bool configTun() const {
    const YAML::Node config = YAML::LoadFile(appPath().configFilePath().toStdString());
    return config["tun"]["enable"].as<bool>();
  }

  QString dir_;
  QTemporaryDir home_;
  QByteArray previousHome_;
  QProcess client_;
  QByteArray output_;
};

// One test: the shipped helper has one fixed port, so the two runs never overlap.
TEST_F(TunHelperE2E, ARefusedInstallTurnsTunOffAGrantedOneRunsTheKernelUnderTheHelperWithTun) {
  {
    SCOPED_TRACE("refused");
    startClient(home_.filePath(QStringLiteral("refusing-runner")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return output_.contains("only effective in administrator mode"); }, 60000))
        << output_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return output_.contains("[APP] proxy started"); }, 30000))
        << output_.toStdString();
    // The profile is applied after all, without TUN.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(appPath().configFilePath()); }, 30000))
        << output_.toStdString();
    EXPECT_FALSE(configTun());
    // Nothing installed; the kernel runs under the client.
    EXPECT_FALSE(serviceManager({QStringLiteral("query"), QString::fromLatin1(kService)})
                     .contains("RUNNING"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto running = kernels(home_.path());
          return !running.empty() && running.front().second == "norvale";
        },
        30000));
    endClient();
    Preferences store(appPath().sharedPreferencesPath());
    const auto saved = store.getConfig();
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->patchKarvoConfig.tun.enable) << "TUN is turned off again";
    EXPECT_FALSE(configTun());
  }
  // The same settings again, and the user grants the install.
  client_.close();
  output_.clear();
  QFile::remove(appPath().configFilePath());
  storeSettings();
  {
    SCOPED_TRACE("granted");
    startClient({});
    // The restart through the helper applies the profile again, now with rights.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (const auto& [pid, parent] : kernels(home_.path()))
            if (parent.startsWith("lumvikHelperSer")) return true;
          return false;
        },
        60000))
        << output_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return output_.contains("[APP] proxy started"); }, 30000))
        << output_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(appPath().configFilePath()) && configTun(); }, 30000))
        << output_.toStdString();

    // Installed through the service manager from the helper beside the client, and running.
    QFile state(stateFile());
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const Json services = Json::parse(state.readAll().toStdString());
    EXPECT_EQ(services["services"][kService]["binPath"], appPath().helperPath().toStdString());
    EXPECT_TRUE(serviceManager({QStringLiteral("query"), QString::fromLatin1(kService)})
                    .contains("RUNNING"));
    // No kernel is left under the client itself.
    for (const auto& [pid, parent] : kernels(home_.path())) EXPECT_NE(parent, "norvale") << pid;

    endClient();
    Preferences store(appPath().sharedPreferencesPath());
    const auto saved = store.getConfig();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->patchKarvoConfig.tun.enable) << "TUN stays on";
    EXPECT_FALSE(output_.contains("only effective in administrator mode")) << output_.toStdString();
  }
}

}  // namespace
