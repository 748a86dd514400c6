/*
 * Fills the controller's start-up hooks with operations that need a controller which does not
 * exist yet. The hooks share one pointer cell: install copies the cell into each of them, and bind
 * later writes the controller into it. A hook that runs before bind, or after the controller is
 * gone, finds null and ends without doing anything.
 */
#include "controller/operation_hooks.h"

#include "account/accel_host.h"
#include "account/accel_module.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "controller/update_check.h"

OperationHooks::OperationHooks() : controller_(std::make_shared<QPointer<AppController>>()) {}

OperationHooks::~OperationHooks() {
  // A host that someone else has installed since is left in place.
  if (host_ && accelHost() == host_.get()) setAccelHost(nullptr);
}

void OperationHooks::install(AppControllerOptions& options) {
  const auto controller = controller_;
  // The window runs the proxy for its signed-in account; the headless entry has none.
  options.accountWindow = !options.serviceMode;
  options.addProfileFormURL = [controller](QString url) -> QCoro::Task<> {
    // Read when the hook runs, since the cell is still empty at install time.
    const QPointer<AppController> owner = *controller;
    if (!owner) co_return;
    co_await ProfileOperations(*owner).addProfileFormURL(std::move(url));
  };
  options.updateProfileWithLatestUrl = [controller](Profile profile) -> QCoro::Task<> {
    const QPointer<AppController> owner = *controller;
    if (!owner) co_return;
    co_await ProfileOperations(*owner).updateProfileWithLatestUrl(std::move(profile));
  };
  options.autoCheckUpdate = [controller]() -> QCoro::Task<> {
    const QPointer<AppController> owner = *controller;
    if (!owner) co_return;
    co_await UpdateCheckOperations(*owner, {}).autoCheckUpdate();
  };
}

void OperationHooks::bind(AppController& controller) {
  *controller_ = &controller;
  host_ = std::make_unique<ControllerAccelHost>(controller);
  // The account module answers the client's update check and subscription needs.
  AccelModule::attach(host_.get());
}
