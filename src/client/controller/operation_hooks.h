#pragma once

// Connects the operations to the controller's start-up hooks (deep-link import,
// automatic profile update, start-up update check), makes a window's
// controller run the proxy for its signed-in account, and serves the account
// module's host. `install` fills the options before the controller exists;
// `bind` names the controller once it does.

#include <QPointer>
#include <memory>

class AppController;
class ControllerAccelHost;
struct AppControllerOptions;

class OperationHooks {
 public:
  OperationHooks();
  ~OperationHooks();
  OperationHooks(const OperationHooks&) = delete;
  OperationHooks& operator=(const OperationHooks&) = delete;

  void install(AppControllerOptions& options);
  // Also installs the account module's host (removed again on destruction).
  void bind(AppController& controller);

 private:
  std::shared_ptr<QPointer<AppController>> controller_;
  std::unique_ptr<ControllerAccelHost> host_;
};
