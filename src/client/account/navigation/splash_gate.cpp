/*
 * Drives start-up, login and logout as a set of flags from which `screen()` derives what to show.
 * `initApp` runs the loads and picks the first screen; with a stored login it hands over to
 * `backgroundSync`, while a fresh login goes through `handleLoginSuccess`. After a wait these
 * coroutines check a QPointer for the gate's life, and those that sync compare `sessionEpoch_` to
 * see whether their login still stands. The constructor announces the start-up import to
 * `SubscriptionService`, and `endStartupImport` takes that back once.
 */
#include "account/navigation/splash_gate.h"

#include <QCoreApplication>
#include <QPointer>
#include <exception>
#include <utility>

#include "account/accel_log.h"
#include "account/api/subscription_service.h"
#include "account/auth/auth_service.h"
#include "account/config/app_config_service.h"
#include "common/detached.h"

namespace {

const QString kSplashGateTag = QStringLiteral("[AccelSplashPage] ");

void splashGateNote(const QString& line) { accelLog(kSplashGateTag + line); }

// Rethrowing is the way to get at the exception's type. The pointer must not be null, as
// `std::rethrow_exception` requires.
QString splashGateErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// The outcome of one of the start-up loads, kept until all three have ended.
template <class T>
struct Loaded {
  // Once captured, either `value` or `error` is set, so test `error` before reading `value`.
  std::optional<T> value;
  std::exception_ptr error;
};

// Turns an exception into data, so that the caller can wait for every load before acting on the
// first failure. QCoro tasks run as soon as they are called, so creating the capture does not
// delay the load.
template <class T>
QCoro::Task<Loaded<T>> capture(QCoro::Task<T> task) {
  Loaded<T> loaded;
  try {
    loaded.value.emplace(co_await std::move(task));
  } catch (...) {
    loaded.error = std::current_exception();
  }
  co_return loaded;
}

QCoro::Task<Loaded<bool>> captureVoid(QCoro::Task<> task) {
  Loaded<bool> loaded;
  try {
    co_await std::move(task);
    loaded.value = true;
  } catch (...) {
    loaded.error = std::current_exception();
  }
  co_return loaded;
}

}  // namespace

SplashGateSteps SplashGateSteps::defaults() {
  SplashGateSteps steps;
  steps.fetchConfig = []() -> QCoro::Task<bool> {
    auto fetch = AppConfigService::fetchConfig();
    const auto config = co_await std::move(fetch);
    co_return config.has_value();
  };
  steps.loadAuth = [] { return AuthService::loadAuthFromLocal(); };
  steps.loadVersion = []() -> QCoro::Task<QString> { co_return QCoreApplication::applicationVersion(); };
  steps.checkForUpdate = [](const QString& version) { return AppConfigService::checkForUpdate(version); };
  steps.isLoggedIn = [] { return AuthService::isLoggedIn(); };
  steps.checkLogin = [] { return UserApi::checkLogin(); };
  steps.logout = [] { return AuthService::logout(); };
  steps.importSubscription = [] { return SubscriptionService::instance().autoImportSubscription(); };
  return steps;
}

SplashGate::SplashGate(SplashGateSteps steps, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), loadingText_(QString::fromUtf8(kInitialising)) {
  SubscriptionService::instance().expectStartupImport();
  // A session forgotten elsewhere (Clear Data, a refusal) ends the home: no
  // signed-in page stays up calling the panel without it. A refusal tells
  // first, so that the login page says why it shows.
  connect(&AuthService::events(), &AuthEvents::sessionExpired, this, [this] {
    // With no login on show or being synced, the signal concerns nothing visible and is ignored.
    if (loggedIn_ || syncingLogin_) sessionExpired_ = true;
  });
  connect(&AuthService::events(), &AuthEvents::loggedOut, this, [this] {
    if (loggedIn_ || syncingLogin_) logout();
  });
}

SplashGate::~SplashGate() { endStartupImport(); }

void SplashGate::endStartupImport() {
  // The flag makes repeated calls harmless: the destructor, `initApp` and `backgroundSync` can
  // each end the import, and the service hears of it once.
  if (!std::exchange(startupImportOpen_, false)) return;
  SubscriptionService::instance().startupImportEnded();
}

SplashGate::Screen SplashGate::screen() const {
  if (loading_) return Screen::loading;
  if (errorMessage_) return Screen::error;
  if (forceUpdate_ && updateResult_) return Screen::forceUpdate;
  if (loggedIn_) return Screen::home;
  return Screen::login;
}

// The signal follows the whole change, so listeners do not see `loading_` cleared before the flag
// that goes with it is set.
void SplashGate::update(const std::function<void()>& change) {
  change();
  Q_EMIT changed();
}

QCoro::Task<> SplashGate::initApp() {
  QPointer<SplashGate> self(this);
  const SplashGateSteps steps = steps_;
  // Without a stored login (or without a configuration) no start-up import runs.
  bool syncing = false;
  // Runs on each exit, early returns included. `syncing` is held by reference because its value at
  // the exit counts: once `backgroundSync` has been started, ending the import is its job.
  struct EndsStartup {
    const QPointer<SplashGate>& gate;
    const bool& syncing;
    ~EndsStartup() {
      if (gate && !syncing) gate->endStartupImport();
    }
  } endsStartup{self, syncing};
  update([this] { loadingText_ = QString::fromUtf8(kInitialising); });
  splashGateNote(QStringLiteral("开始并行初始化..."));
  try {
    // All three start before any is awaited.
    auto configTask = capture(steps.fetchConfig());
    auto authTask = captureVoid(steps.loadAuth());
    auto versionTask = capture(steps.loadVersion());
    const auto config = co_await std::move(configTask);
    const auto auth = co_await std::move(authTask);
    const auto version = co_await std::move(versionTask);
    // The gate may have been destroyed during the waits, so this comes before any member is used.
    // `steps` was copied for the same reason.
    if (!self) co_return;
    if (config.error) std::rethrow_exception(config.error);
    // Tests the loaded bool, not whether the optional is filled: the load ended without an
    // exception but found no configuration.
    if (!*config.value) {
      splashGateNote(QStringLiteral("OSS 配置加载失败"));
      update([this] {
        errorMessage_ = QString::fromUtf8(kNoConfig);
        loading_ = false;
      });
      co_return;
    }
    if (auth.error) std::rethrow_exception(auth.error);
    if (version.error) std::rethrow_exception(version.error);
    splashGateNote(QStringLiteral("OSS 配置加载成功"));
    const auto result = steps.checkForUpdate(*version.value);
    // A forced update stops here, before the stored login is looked at. An optional one is not
    // kept and start-up goes on.
    if (result && result->forced) {
      splashGateNote(QStringLiteral("需要强制更新"));
      update([this, &result] {
        loading_ = false;
        forceUpdate_ = true;
        updateResult_ = result;
      });
      co_return;
    }
    if (steps.isLoggedIn()) {
      splashGateNote(QStringLiteral("本地有登录信息，直接进入首页"));
      update([this] {
        loggedIn_ = true;
        loading_ = false;
        // Must precede `backgroundSync`, which remembers the epoch it starts with.
        ++sessionEpoch_;
      });
      syncing = true;
      runDetached(backgroundSync(), QStringLiteral("[AccelSplashPage] background sync"));
      co_return;
    }
    update([this] {
      loggedIn_ = false;
      loading_ = false;
    });
  } catch (...) {
    const QString text = splashGateErrorText(std::current_exception());
    splashGateNote(QStringLiteral("初始化失败: ") + text);
    // The failure is logged even without a gate; only the screen change needs one.
    if (!self) co_return;
    update([this, &text] {
      errorMessage_ = QString::fromUtf8(kInitFailed) + text;
      loading_ = false;
    });
  }
}

void SplashGate::retry() {
  update([this] {
    loading_ = true;
    errorMessage_.reset();
  });
  runDetached(initApp(), QStringLiteral("[AccelSplashPage] initialisation"));
}

QCoro::Task<> SplashGate::handleLoginSuccess() {
  QPointer<SplashGate> self(this);
  const SplashGateSteps steps = steps_;
  update([this] {
    loading_ = true;
    loadingText_ = QString::fromUtf8(kSyncing);
    sessionExpired_ = false;
    syncingLogin_ = true;
    ++sessionEpoch_;
  });
  // Taken after the increment above. If the login made it 1 and a logout during the import makes
  // it 2, the two differ and the login page shows.
  const quint64 epoch = sessionEpoch_;
  try {
    auto import = steps.importSubscription();
    co_await std::move(import);
  } catch (const std::exception& e) {
    splashGateNote(QStringLiteral("同步订阅失败: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  // A session that ended during the import (the panel refused it) leaves the
  // login page up.
  const bool ended = sessionEpoch_ != epoch;
  update([this, ended] {
    syncingLogin_ = false;
    loggedIn_ = !ended;
    loading_ = false;
  });
}

// Leaves `sessionExpired_` alone, so a notice set just before by the `sessionExpired` signal is
// still there for the login page. The new epoch tells a running import or check that its login is
// over.
void SplashGate::logout() {
  splashGateNote(QStringLiteral("logout() 被调用"));
  update([this] {
    loggedIn_ = false;
    ++sessionEpoch_;
  });
}

QCoro::Task<> SplashGate::backgroundSync() {
  QPointer<SplashGate> self(this);
  const SplashGateSteps steps = steps_;
  const quint64 epoch = sessionEpoch_;
  // Still this login on the home page: nobody logged out or in meanwhile.
  const auto current = [&] { return self && self->sessionEpoch_ == epoch && self->loggedIn_; };
  // The start-up's import ends with this sync, whichever way it goes.
  struct EndsStartup {
    // Ends the start-up import on every way out, and does nothing if the gate is already gone.
    const QPointer<SplashGate>& gate;
    ~EndsStartup() {
      if (gate) gate->endStartupImport();
    }
  } endsStartup{self};
  splashGateNote(QStringLiteral("后台开始同步..."));
  try {
    // Starting from `unknown` makes a check that throws count like one without an answer.
    SessionCheck check = SessionCheck::unknown;
    try {
      auto call = steps.checkLogin();
      check = co_await std::move(call);
    } catch (const std::exception& e) {
      // No panel address, or the call itself failed: the login stays.
      splashGateNote(QStringLiteral("登录检查失败: ") + QString::fromUtf8(e.what()));
    }
    // A refusal that already arrived through the `AuthEvents` handlers has changed the epoch, so
    // this returns without a second logout.
    if (!current()) co_return;
    if (check == SessionCheck::refused) {
      splashGateNote(QStringLiteral("登录已失效"));
      auto drop = steps.logout();
      co_await std::move(drop);
      // Checked again because the gate may have gone or another login begun while the session was
      // dropped; that newer login must not be ended here.
      if (!current()) co_return;
      self->update([&] {
        self->loggedIn_ = false;
        self->sessionExpired_ = true;
        ++self->sessionEpoch_;
      });
      co_return;
    }
    if (check == SessionCheck::unknown) splashGateNote(QStringLiteral("无法确认登录状态，保留本地登录"));
    splashGateNote(QStringLiteral("后台同步订阅..."));
    auto import = steps.importSubscription();
    // Only an exception is noticed; the import's own true or false changes nothing on screen.
    co_await std::move(import);
    splashGateNote(QStringLiteral("后台同步完成"));
  } catch (const std::exception& e) {
    splashGateNote(QStringLiteral("后台同步失败: ") + QString::fromUtf8(e.what()));
  }
}
