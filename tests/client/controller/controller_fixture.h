#pragma once

#include <functional>

// The controller against the stand-in kernel built beside the tests, in a
// temporary home: a kernel bridge that starts the stand-in directly, a handler
// in front of it that records every kernel request, its own preference store,
// and recorders for the system proxy and the process exit.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <yaml-cpp/yaml.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "await_task.h"
#include "common/app_path.h"
#include "common/completer.h"
#include "common/debouncer.h"
#include "common/preferences.h"
#include "controller/app_controller.h"
#include "controller/controller_listeners.h"
#include "controller/ui_ports.h"
#include "core/controller.h"
#include "core/fake_kernel.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

// Passes every request to the real bridge and keeps (method, data) in order.
class RecordingHandler final : public CoreHandlerInterface {
 public:
  explicit RecordingHandler(CoreService& service) : service_(service) {}

  QCoro::Task<QString> preload() override { return service_.preload(); }
  QCoro::Task<bool> shutdown() override { return service_.shutdown(); }
  QCoro::Task<bool> destroy() override { return service_.destroy(); }
  [[nodiscard]] bool isCompleted() const override { return service_.isCompleted(); }
  [[nodiscard]] bool connectionLive() const override { return service_.connectionLive(); }
  [[nodiscard]] const CoreTimeouts& timeouts() const override { return service_.timeouts(); }
  QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                  std::optional<std::chrono::milliseconds> timeout) override {
    requests.emplace_back(method, data);
    const std::size_t index = requests.size() - 1;
    if (held_ && *held_ == method) {
      const Completer<bool> gate = gate_;
      co_await gate.future();
    }
    auto answer = service_.invoke(method, std::move(data), timeout);
    std::optional<ActionResult> result = co_await std::move(answer);
    if (result) replies[index] = result->data;
    co_return result;
  }
  QCoro::Task<bool> waitForConnection(std::chrono::milliseconds limit) override {
    return service_.waitForConnection(limit);
  }
  [[nodiscard]] bool awaitsKernel() const override { return service_.awaitsKernel(); }

  // Requests of `method` wait before they reach the kernel until release(), so
  // that a test can look at what is shown while they run.
  void hold(ActionMethod method) {
    held_ = method;
    gate_ = Completer<bool>();
  }
  void release() {
    held_.reset();
    gate_.safeComplete();
  }

  // Position of the first request of `method` at or after `from`; -1 when none.
  [[nodiscard]] int indexOf(ActionMethod method, int from = 0) const {
    for (int i = from; i < static_cast<int>(requests.size()); ++i)
      if (requests[static_cast<std::size_t>(i)].first == method) return i;
    return -1;
  }
  [[nodiscard]] int count(ActionMethod method) const {
    int n = 0;
    for (const auto& request : requests) n += request.first == method ? 1 : 0;
    return n;
  }
  [[nodiscard]] std::optional<Json> lastData(ActionMethod method) const {
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->first == method) return it->second;
    return std::nullopt;
  }

  // The request of `method` the kernel took last (it answered the empty text),
  // with its position; none when it took none.
  [[nodiscard]] std::optional<std::pair<int, Json>> lastTaken(ActionMethod method) const {
    for (int i = static_cast<int>(requests.size()) - 1; i >= 0; --i) {
      const auto& [requested, data] = requests[static_cast<std::size_t>(i)];
      const auto reply = replies.find(static_cast<std::size_t>(i));
      if (requested == method && reply != replies.end() && reply->second == Json(""))
        return std::pair(i, data);
    }
    return std::nullopt;
  }

  std::vector<std::pair<ActionMethod, Json>> requests;
  // The kernel's answers by the position of their request.
  std::map<std::size_t, Json> replies;

 private:
  CoreService& service_;
  std::optional<ActionMethod> held_;
  Completer<bool> gate_;
};

// A profile with two proxies, a selector and a match rule.
inline const char* kProfileYaml = R"(mixed-port: 7777
mode: rule
proxies:
  - {name: a, type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}
  - {name: b, type: ss, server: 192.0.2.2, port: 8388, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: Proxy, type: select, proxies: [a, b]}
rules:
  - DOMAIN,direct.test,DIRECT
  - MATCH,Proxy
)";

// Profile p1 current, the selector fixed on b, two added rules (one aimed at
// the profile's match target), auto-run on, mixed port 7899.
inline Config e2eSettings() {
  Config config = Config::freshInstall();
  Profile profile = Profile::normal(QStringLiteral("Home"));
  profile.id = QStringLiteral("p1");
  profile.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("b")}};
  profile.overwrite.standardOverwrite.addedRules = {Rule::fromValue(QStringLiteral("DOMAIN-SUFFIX,ads.test,REJECT")),
                                                    Rule::fromValue(QStringLiteral("DOMAIN,mine.test,match"))};
  config.profiles = {profile};
  config.currentProfileId = profile.id;
  config.appSetting.autoRun = true;
  config.appSetting.minimizeOnExit = false;
  config.patchKarvoConfig.mixedPort = 7899;
  return config;
}

class ControllerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore");
    if (!QFileInfo(program_).isExecutable()) GTEST_SKIP() << "the stand-in kernel is not built beside the tests";
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qputenv("LUMVIK_STANDIN_DELAY_SCALE", "0.01");
    ASSERT_TRUE(QDir().mkpath(appPath().profilesPath()));
    QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(kProfileYaml);
    profile.close();

    auto& state = globalState();
    state.useDefaults();
    state.appState = AppState{};
    state.appState.version = 10;
    state.proxyStartedAt.reset();
    state.updateTaskList.clear();
    state.appliedSetupState.reset();
    state.coreRestartPending = false;
    replaceSettings(settings());
  }

  void TearDown() override {
    listeners_.reset();
    controller_.reset();
    if (bridge_) {
      awaitTask(bridge_->service->destroy());
      bridge_.reset();
    }
    globalState().stopUpdateTasks();
    globalState().proxyStartedAt.reset();
    for (auto tag : {FunctionTag::applyProfile, FunctionTag::addCheckIpNum, FunctionTag::savePreferences,
                     FunctionTag::updateGroups, FunctionTag::updateDelay, FunctionTag::loadedProvider,
                     FunctionTag::updateKarvoConfig, FunctionTag::setupKarvoConfig})
      debouncer().cancel(tag);
    qunsetenv("LUMVIK_STANDIN_DELAY_SCALE");
    qunsetenv("LUMVIK_STANDIN_CRASH_AFTER_MS");
    qunsetenv("LUMVIK_STANDIN_SILENT_METHODS");
  }

  static Config settings() { return e2eSettings(); }

  using Authorize = std::function<QCoro::Task<AuthorizeCode>()>;

  // `authorize` answers the TUN rights question; by default nothing is asked of anyone.
  void makeController(Authorize authorize = {}, bool serviceMode = false) {
    bridge_ = std::make_unique<TestBridge>(quickTimeouts(), std::size_t{64} << 20, program_);
    bridge_->helper.admin = false;
    recorder_ = std::make_unique<RecordingHandler>(*bridge_->service);
    CoreController::Options coreOptions;
    core_ = std::make_unique<CoreController>(*recorder_, coreOptions);
    store_ = std::make_unique<Preferences>(appPath().sharedPreferencesPath());

    AppControllerOptions options;
    options.core = core_.get();
    options.preferences = store_.get();
    options.ports.window = std::make_shared<HeadlessWindow>([this](int code) { exits.push_back(code); });
    options.ports.dialogs = std::make_shared<MessageRecorder>(dialogs);
    options.authorizeCore = authorize ? std::move(authorize)
                                      : Authorize([]() -> QCoro::Task<AuthorizeCode> { co_return AuthorizeCode::none; });
    options.serviceMode = serviceMode;
    options.startSystemProxy = [this](int port, const QStringList&) {
      if (systemProxyRefused) return false;
      systemProxy = port;
      ++systemProxySets;
      return true;
    };
    options.stopSystemProxy = [this] {
      systemProxy.reset();
      ++systemProxyClears;
      return true;
    };
    if (configure) configure(options);
    controller_ = std::make_unique<AppController>(std::move(options));
    listeners_ = std::make_unique<ControllerListeners>(*controller_, bridge_->events, nullptr);
  }

  [[nodiscard]] YAML::Node configYaml() const { return YAML::LoadFile(appPath().configFilePath().toStdString()); }

  static bool processGone(qint64 pid) {
    if (pid <= 0) return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    // A zombie has ended too.
    const QByteArray text = stat.readAll();
    const auto close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
  }

  // The controller's messages, as "title: text".
  class MessageRecorder final : public DialogPort {
   public:
    explicit MessageRecorder(std::vector<QString>& shown) : shown_(shown) {}
    QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool) override {
      shown_.push_back(title + QStringLiteral(": ") + message);
      co_return std::nullopt;
    }

   private:
    std::vector<QString>& shown_;
  };

  // Changes the options before the controller is made.
  std::function<void(AppControllerOptions&)> configure;
  QString program_;
  QTemporaryDir home_;
  std::unique_ptr<TestBridge> bridge_;
  std::unique_ptr<RecordingHandler> recorder_;
  std::unique_ptr<CoreController> core_;
  std::unique_ptr<Preferences> store_;
  std::unique_ptr<AppController> controller_;
  std::unique_ptr<ControllerListeners> listeners_;
  std::vector<int> exits;
  std::optional<int> systemProxy;
  // The system refuses to set the proxy (the sink answers false).
  bool systemProxyRefused = false;
  int systemProxyClears = 0;
  int systemProxySets = 0;
  std::vector<QString> dialogs;
};
