#pragma once

// The full logout: everything that came from the account goes (proxy stopped,
// traffic cleared, profile files, provider folders, config.yaml and the profile
// list deleted, runtime lists cleared, settings saved). Every step is logged
// with the "[Logout] " tag; a step that fails or hangs never stops the next.

#include <QPointer>
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

class AppController;
class OneShotTimers;

class LogoutOperation {
 public:
  struct Options {
    std::chrono::milliseconds stopLimit{3000};
    std::chrono::milliseconds saveLimit{2000};
    // Default: the event loop's timers.
    OneShotTimers* timers = nullptr;
    // Default: AppController.handleSessionEnd and AppController.savePreferences.
    std::function<QCoro::Task<>()> stop;
    std::function<QCoro::Task<>()> save;
  };

  LogoutOperation(AppController& controller, Options options);

  // Completes when every step ran; never fails.
  QCoro::Task<> handleFullLogout();

 private:
  QPointer<AppController> controller_;
  Options options_;
};
