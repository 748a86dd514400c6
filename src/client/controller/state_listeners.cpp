/*
 * Turns changes of computed cells into calls of the controller's hooks. The constructor registers
 * the listeners in scope_, and their callbacks reach into this object's hooks_, so it must stay in
 * place. The first system proxy call comes either from the constructor or from runDeferredStart,
 * and proxyApplied_ keeps the two from both making it.
 */
#include "controller/state_listeners.h"

#include "providers/computed_cells.h"

namespace {
template <class F, class... A>
void call(const F& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}
}  // namespace

StateListeners::StateListeners(StateHooks hooks, bool deferStart) : hooks_(std::move(hooks)) {
  auto& h = hooks_;
  scope_.listen(configStateProvider(), [&h](const Config&, const Config&) { call(h.savePreferencesDebounce); });
  scope_.listen(needSetupProvider(), [&h](const auto&, const auto&) { call(h.handleChangeProfile); });
  scope_.listen(updateParamsProvider(),
                [&h](const UpdateParams&, const UpdateParams&) { call(h.updateKarvoConfigDebounce); });
  scope_.listen(configFileStateProvider(), [&h](const ConfigFileState& previous, const ConfigFileState& next) {
    const auto& a = previous.setupState;
    const auto& b = next.setupState;
    // A new profile choice or overriding DNS is applied at once by handleChangeProfile.
    if (a.profileId != b.profileId || a.overrideDns != b.overrideDns || a.dns != b.dns) return;
    call(h.setupKarvoConfigDebounce);
  });
  scope_.listen(
      proxyStateProvider(),
      [this](const ProxyState&, const ProxyState& next) {
        // Marked before the hook runs and even when the hook is empty, so a later runDeferredStart
        // makes no second call.
        proxyApplied_ = true;
        call(hooks_.applySystemProxy, next);
      },
      !deferStart);
  scope_.listen(needUpdateGroupsProvider(), [&h](const auto&, const auto&) { call(h.updateGroupsDebounce); });
  scope_.listen(
      checkIpProvider(), [&h](const VM2<int, bool>&, const VM2<int, bool>& next) {
        // A change that leaves b false starts nothing.
        if (next.b) call(h.startIpCheck);
      },
      true);
  scope_.listen(trayStateProvider(), [&h](const TrayState&, const TrayState&) { call(h.updateTray); });
}

void StateListeners::runDeferredStart() {
  if (proxyApplied_) return;
  proxyApplied_ = true;
  // Reads the state now, not as it was at construction.
  call(hooks_.applySystemProxy, cells::read(proxyStateProvider()));
}
