#include "controller/core_event_handler.h"

#include "base/outside_text.h"
#include "base/url_safety.h"
#include "common/debouncer.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "core/errors.h"
#include "models/core/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

CoreEventHandler::CoreEventHandler(AppController& controller, CoreEventManager& events)
    : controller_(&controller), events_(events) {
  events_.addListener(this);
}

CoreEventHandler::~CoreEventHandler() { events_.removeListener(this); }

void CoreEventHandler::onLog(const Log& log) {
  // The kernel's lines name subscription URLs with their tokens; the notice and
  // the log line it makes carry the redacted text, as the log entry does. A
  // line of any length: the notice quotes its opening, the log entry keeps it whole.
  Log redacted = log;
  redacted.payload = redactUrls(log.payload);
  if (redacted.logLevel == LogLevel::error) globalState().showNotifier(outside_text::cut(redacted.payload));
  logsProvider().addLog(std::move(redacted));
}

void CoreEventHandler::onDelay(const Delay& delay) {
  if (!controller_) return;
  controller_->setDelay(delay);
  QPointer<AppController> controller = controller_;
  debouncer().call(
      FunctionTag::updateDelay,
      [controller] {
        if (controller) controller->updateGroupsDebounce();
      },
      kGroupsReloadDelay);
}

void CoreEventHandler::onRequest(const TrackerInfo& connection) { requestsProvider().addRequest(connection); }

void CoreEventHandler::onLoaded(const QString& providerName) {
  if (!controller_) return;
  auto reload = [](QPointer<AppController> controller, QString name) -> QCoro::Task<> {
    std::optional<ExternalProvider> provider;
    try {
      auto lookup = controller->core().getExternalProvider(name);
      provider = co_await std::move(lookup);
    } catch (const CoreNotRunningError&) {
      // The kernel that loaded it went away: the provider stays as shown.
      co_return;
    }
    if (!controller) co_return;
    providersProvider().setProvider(provider);
    debouncer().call(
        FunctionTag::loadedProvider,
        [controller] {
          if (controller) controller->updateGroupsDebounce();
        },
        kGroupsReloadDelay);
  };
  runDetached(reload(controller_, providerName), QStringLiteral("Reading the provider ") + providerName);
}

void CoreEventHandler::onCrash(const QString& message) {
  if (!controller_) return;
  runDetached(controller_->handleCoreCrash(message), QStringLiteral("Handling the kernel's end"));
}
