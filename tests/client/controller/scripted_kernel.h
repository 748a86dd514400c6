#pragma once

// A kernel bridge played in memory: the start gives what the test says, every
// request is recorded and answered from a table (a method without an entry
// gets no answer), and shutdown and destroy can be held open.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "await_task.h"
#include "common/completer.h"
#include "common/debouncer.h"
#include "common/preferences.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/interface.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

class ScriptedKernel final : public CoreHandlerInterface {
 public:
  ScriptedKernel() {
    answers[ActionMethod::getIsInit] = Json(true);
    answers[ActionMethod::setupConfig] = Json("");
    answers[ActionMethod::getProxies] = Json::object();
    answers[ActionMethod::getExternalProviders] = Json("[]");
    answers[ActionMethod::startListener] = Json(true);
    answers[ActionMethod::stopListener] = Json(true);
    answers[ActionMethod::getTraffic] = Json(R"({"up":1,"down":2})");
    answers[ActionMethod::getTotalTraffic] = Json(R"({"up":10,"down":20})");
    answers[ActionMethod::getConfig] = Json::object();
  }

  QCoro::Task<QString> preload() override {
    ++preloads;
    if (preloadGate) co_await preloadGate->future();
    if (startError) throw CoreStartError(*startError);
    if (fatalStart) throw CoreFatalError(*fatalStart);
    connected = true;
    co_return QString();
  }
  QCoro::Task<bool> shutdown() override {
    ++shutdowns;
    connected = false;
    co_return true;
  }
  QCoro::Task<bool> destroy() override {
    ++destroys;
    if (destroyGate) co_await destroyGate->future();
    ++destroysEnded;
    if (destroyError) throw CoreStartError(*destroyError);
    connected = false;
    co_return true;
  }
  void killKernel() override {
    ++kills;
    connected = false;
  }
  [[nodiscard]] bool isCompleted() const override { return connected; }
  [[nodiscard]] const CoreTimeouts& timeouts() const override { return timeouts_; }
  QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                  std::optional<std::chrono::milliseconds>) override {
    calls.emplace_back(method, data);
    // As the real bridge: no kernel connected, no answer.
    if (silentWhileDown && !connected) co_return std::nullopt;
    if (held && held(method, data)) {
      // A held request may be released after its test has ended.
      const auto alive = alive_;
      co_await release.future();
      if (!*alive) co_return std::nullopt;
    }
    std::optional<Json> answer;
    if (answerFor) answer = answerFor(method, data);
    if (!answer) {
      const auto it = answers.find(method);
      if (it == answers.end()) co_return std::nullopt;
      answer = it->second;
    }
    ActionResult result;
    result.method = method;
    result.data = std::move(*answer);
    result.id = QStringLiteral("id");
    co_return result;
  }
  QCoro::Task<bool> waitForConnection(std::chrono::milliseconds) override { co_return connected; }

  [[nodiscard]] int count(ActionMethod method) const {
    int n = 0;
    for (const auto& call : calls) n += call.first == method ? 1 : 0;
    return n;
  }

  std::map<ActionMethod, Json> answers;
  // An answer for this request in place of `answers` (none: the table's).
  std::function<std::optional<Json>(ActionMethod, const Json&)> answerFor;
  // Requests for which `held` is true are answered once `release` completes.
  std::function<bool(ActionMethod, const Json&)> held;
  Completer<bool> release;
  // The start waits for this when set.
  std::optional<Completer<bool>> preloadGate;
  std::vector<std::pair<ActionMethod, Json>> calls;
  std::optional<QString> startError;
  // The start fails with a failure the client cannot run past (a socket that cannot be bound).
  std::optional<QString> fatalStart;
  std::optional<QString> destroyError;
  std::optional<Completer<bool>> destroyGate;
  bool connected = false;
  // Requests made while no kernel is connected get no answer (by default the
  // table answers them all the same).
  bool silentWhileDown = false;

  ScriptedKernel(const ScriptedKernel&) = delete;
  ScriptedKernel& operator=(const ScriptedKernel&) = delete;
  ~ScriptedKernel() override { *alive_ = false; }
  int preloads = 0;
  int shutdowns = 0;
  int destroys = 0;
  int destroysEnded = 0;
  int kills = 0;

 private:
  CoreTimeouts timeouts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A controller over the scripted kernel in a temporary home, with recorded
// ports: system proxy, exits, hides and shows, dialogs and the rights prompt.
// A current profile p1, which the kernel reads as an empty configuration.
inline void oneProfile() {
  Config config = globalState().config;
  Profile profile = Profile::normal(QStringLiteral("One"));
  profile.id = QStringLiteral("p1");
  config.profiles = {profile};
  config.currentProfileId = profile.id;
  replaceSettings(config);
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    auto& state = globalState();
    state.useDefaults();
    state.appState = AppState{};
    state.proxyStartedAt.reset();
    state.updateTaskList.clear();
    state.appliedSetupState.reset();
    state.coreRestartPending = false;
    Config config = Config::freshInstall();
    config.appSetting.minimizeOnExit = false;
    // A current profile p1, which the kernel reads as an empty configuration:
    // a start needs a profile to apply.
    Profile profile = Profile::normal(QStringLiteral("One"));
    profile.id = QStringLiteral("p1");
    config.profiles = {profile};
    config.currentProfileId = profile.id;
    replaceSettings(config);
    backBlockProvider().reset();
    state.setMessageQueue(&queue_);
  }

  void TearDown() override {
    controller_.reset();
    auto& state = globalState();
    state.stopUpdateTasks();
    state.proxyStartedAt.reset();
    state.setMessageQueue(nullptr);
    for (auto tag : {FunctionTag::applyProfile, FunctionTag::addCheckIpNum, FunctionTag::savePreferences,
                     FunctionTag::updateGroups, FunctionTag::updateDelay, FunctionTag::loadedProvider,
                     FunctionTag::updateKarvoConfig, FunctionTag::setupKarvoConfig, FunctionTag::checkIp})
      debouncer().cancel(tag);
    state.useDefaults();
  }

  AppController& controller() {
    if (controller_) return *controller_;
    CoreController::Options coreOptions;
    core_ = std::make_unique<CoreController>(kernel_, coreOptions);
    store_ = std::make_unique<Preferences>(home_.filePath(QStringLiteral("shared_preferences.json")));
    AppControllerOptions options;
    options.core = core_.get();
    options.preferences = store_.get();
    options.minimumConnectWait = std::chrono::milliseconds(0);
    options.stopAnswerLimit = std::chrono::milliseconds(100);
    auto window = std::make_shared<RecordingWindow>(*this);
    options.ports.window = window;
    options.ports.dialogs = std::make_shared<RecordingDialogs>(*this);
    options.authorizeCore = [this]() -> QCoro::Task<AuthorizeCode> {
      ++authorizations;
      const AuthorizeCode answer = authorizeAnswer;
      // Once installed, the helper runs: the next check finds the rights there.
      if (answer == AuthorizeCode::success) authorizeAnswer = AuthorizeCode::none;
      co_return answer;
    };
    options.startSystemProxy = [this](int port, const QStringList&) {
      events.push_back(QStringLiteral("proxy on %1").arg(port));
      return true;
    };
    options.stopSystemProxy = [this] {
      events.push_back(QStringLiteral("proxy off"));
      return true;
    };
    if (configure) configure(options);
    controller_ = std::make_unique<AppController>(std::move(options));
    return *controller_;
  }

  // Starts the proxy on a connected kernel and forgets the requests it made.
  void running() {
    kernel_.connected = true;
    coreStatusProvider().set(CoreStatus::connected);
    awaitTask(controller().updateStatus(true));
    ASSERT_EQ(controller().runState(), ProxyRunState::running);
    kernel_.calls.clear();
  }

  // The kernel lost while the proxy is off: it stays down, answering nothing,
  // until something brings it up again.
  void lostWhileOff() {
    kernel_.silentWhileDown = true;
    running();
    awaitTask(controller().updateStatus(false));
    awaitTask(controller().handleCoreCrash(QStringLiteral("socket done")));
    ASSERT_FALSE(kernel_.connected);
  }

  [[nodiscard]] std::vector<QString> notices() {
    std::vector<QString> texts;
    for (const auto& message : queue_.shownMessages().value()) texts.push_back(message.text);
    return texts;
  }

  class RecordingWindow final : public WindowPort {
   public:
    explicit RecordingWindow(ControllerTest& test) : test_(test) {}
    QCoro::Task<> show() override {
      test_.events.push_back(QStringLiteral("show"));
      co_return;
    }
    QCoro::Task<> hide() override {
      test_.events.push_back(QStringLiteral("hide"));
      co_return;
    }
    QCoro::Task<std::optional<bool>> isVisible() override { co_return test_.visible; }
    [[nodiscard]] bool isResumed() const override { return test_.resumed; }
    void exitProcess(int code) override { test_.exits.push_back(code); }

   private:
    ControllerTest& test_;
  };

  class RecordingDialogs final : public DialogPort {
   public:
    explicit RecordingDialogs(ControllerTest& test) : test_(test) {}
    QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool) override {
      test_.dialogs.push_back(title + QStringLiteral(": ") + message);
      co_return test_.dialogAnswer;
    }

   private:
    ControllerTest& test_;
  };

  // Changes the options before the controller is made.
  std::function<void(AppControllerOptions&)> configure;
  QTemporaryDir home_;
  MessageQueue queue_{eventLoopTimers()};
  ScriptedKernel kernel_;
  std::unique_ptr<CoreController> core_;
  std::unique_ptr<Preferences> store_;
  std::unique_ptr<AppController> controller_;
  AuthorizeCode authorizeAnswer = AuthorizeCode::none;
  int authorizations = 0;
  bool resumed = true;
  std::optional<bool> visible;
  std::optional<bool> dialogAnswer;
  std::vector<QString> events;
  std::vector<QString> dialogs;
  std::vector<int> exits;
};
