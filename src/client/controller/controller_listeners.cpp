#include "controller/controller_listeners.h"

#include <QPointer>

#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/detection_state.h"
#include "core/controller.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

ControllerListeners::ControllerListeners(AppController& controller, CoreEventManager& events,
                                         DetectionState* detection, bool deferStart)
    : coreEvents_(controller, events) {
  QPointer<AppController> c(&controller);
  const auto with = [c](auto action) {
    return [c, action](auto&&... args) {
      if (c) action(*c, args...);
    };
  };
  StateHooks hooks;
  hooks.savePreferencesDebounce = with([](AppController& a) { a.savePreferencesDebounce(); });
  hooks.handleChangeProfile = with([](AppController& a) { a.handleChangeProfile(); });
  hooks.updateKarvoConfigDebounce = with([](AppController& a) { a.updateKarvoConfigDebounce(); });
  hooks.setupKarvoConfigDebounce = with([](AppController& a) { a.setupKarvoConfigDebounce(); });
  hooks.applySystemProxy = with([](AppController& a, const ProxyState& state) { a.applySystemProxy(state); });
  // The proxies page opened, a sort asked for: the user wants the groups, from
  // a kernel brought up when none runs.
  hooks.updateGroupsDebounce = with([](AppController& a) { a.updateGroupsDebounce(true); });
  hooks.updateTray = with([](AppController& a) { runDetached(a.updateTray(), QStringLiteral("Tray update")); });
  if (detection) hooks.startIpCheck = [detection] { detection->startCheck(); };
  state_ = std::make_unique<StateListeners>(std::move(hooks), deferStart);

  // The kernel's log stream follows the log option: at once and on each
  // change for the kernel that runs, and for each kernel that connects (a
  // kernel pushes no log until it is asked; none is asked while none runs).
  const auto logs = [c](bool open) {
    if (!c || !c->core().isCompleted()) return;
    if (open) {
      c->core().startLog();
    } else {
      c->core().stopLog();
    }
  };
  logs(appSettingProvider().value().openLogs);
  scope_.listen(appSettingProvider(), [logs](const AppSettingProps& previous, const AppSettingProps& next) {
    if (previous.openLogs != next.openLogs) logs(next.openLogs);
  });
  scope_.listen(coreStatusProvider(), [logs](const CoreStatus& previous, const CoreStatus& next) {
    if (next == CoreStatus::connected && previous != CoreStatus::connected && appSettingProvider().value().openLogs)
      logs(true);
  });
}
