// AppController: the settings the running kernel takes without a new
// config.yaml, and the control API's secret.

#include "controller/app_controller.h"

#include <stdexcept>
#include <utility>

#include "controller/kernel_failure.h"
#include "core/controller.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"

QCoro::Task<> AppController::updateKarvoConfig() {
  QPointer<AppController> self(this);
  // A set-up in the kernel loads a config.yaml written from the settings it
  // read when it began: an update sent meanwhile would be undone by it. The
  // update waits for it and then sends the settings as they are.
  while (setupRunning_) {
    auto ended = setupEnded_.future();
    co_await std::move(ended);
    if (!self) co_return;
  }
  std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    // No kernel runs (it went away while the proxy was off): the setting is
    // stored, and the set-up that brings the next kernel up carries it.
    if (!self->core().isCompleted()) co_return;
    UpdateParams params = cells::read(updateParamsProvider());
    const SettingsInForce::Sent sent{.patch = patchKarvoConfigProvider().value()};
    // The update that opens the control API carries its secret.
    if (params.externalController == ExternalControllerStatus::open) params.secret = self->controlApiSecret();
    const std::optional<bool> tun = co_await self->tunToSend(params.tun.enable, false);
    if (!self || !tun) co_return;
    params.tun.enable = *tun;
    QString reply;
    try {
      auto update = self->core().updateConfig(std::move(params));
      reply = co_await std::move(update);
    } catch (...) {
      // Whether the kernel took it is unknown: the setting stays as set, and
      // the next set-up carries it.
      throw std::runtime_error(
          AppLocalizations::current().liveSettingKept(kernelFailureText(std::current_exception())).toStdString());
    }
    if (!self) co_return;
    if (!reply.isEmpty()) {
      const bool putBack = self->inForce_.refused(sent, SettingsInForce::Carried::live);
      const auto& texts = AppLocalizations::current();
      throw std::runtime_error((putBack ? texts.liveSettingPutBack(reply) : texts.liveSettingKept(reply)).toStdString());
    }
    self->inForce_.taken(sent, SettingsInForce::Carried::live);
  };
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
  co_await std::move(run);
}

void AppController::updateKarvoConfigDebounce() {
  runDebounced(FunctionTag::updateKarvoConfig, QStringLiteral("Updating the kernel settings"),
               [](AppController& controller) { return controller.updateKarvoConfig(); });
}

QString AppController::controlApiSecret() {
  if (!patchKarvoConfigProvider().value().hasSecret()) {
    const QString secret = KarvoConfig::newSecret();
    patchKarvoConfigProvider().updateState([&secret](KarvoConfig patch) -> std::optional<KarvoConfig> {
      patch.secret = secret;
      return patch;
    });
  }
  return patchKarvoConfigProvider().value().secret.value_or(QString());
}
