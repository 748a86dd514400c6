/*
 * Builds the providers sheet and starts its actions as detached coroutines. Changes of the
 * provider cell pass through scheduleSync into model_, whose signals update list_; chip presses
 * come back from list_ to handleChip, which picks the coroutine to run. The coroutines hold the
 * controller in a QPointer and take names and providers by value, so they don't rely on the view
 * that started them.
 */
#include "views/proxies/providers_view.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "cells/cell.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/provider_operations.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "widgets/icons/icon.h"

namespace {

const QString kSyncAllIcon = QStringLiteral("sync");

[[nodiscard]] AppController* controller() {
  // Gives null when there is no controller or it is of another type; the coroutines check for that
  // before they use it.
  return qobject_cast<AppController*>(globalState().appController());
}

// Every provider of the cell: failures go to one dialog once all have ended.
QCoro::Task<> updateAllProviders(QPointer<AppController> app) {
  if (!app) co_return;
  auto updating = provider_ops::updateAll(*app);
  const QStringList failures = co_await std::move(updating);
  // The controller may have been destroyed while the update was suspended, so the pointer is
  // checked again before its ports are used.
  if (!app || failures.isEmpty()) co_return;
  auto report = reportProviderFailures(app->ports().dialogs, failures);
  co_await std::move(report);
}

QCoro::Task<> updateOneProvider(QPointer<AppController> app, QString name) {
  if (!app) co_return;
  // The task captures copies and checks the controller again, because it may start later than this
  // function's own check.
  std::function<QCoro::Task<>()> task = [app, name]() -> QCoro::Task<> {
    if (app) co_await provider_ops::updateOne(*app, name);
  };
  const AppController::SafeRun options{.silence = false};
  auto run = app->safeRun(std::move(task), options);
  co_await std::move(run);
}

QCoro::Task<> sideLoadProvider(QPointer<AppController> app, ExternalProvider provider) {
  if (!app) co_return;
  std::function<QCoro::Task<>()> task = [app, provider]() -> QCoro::Task<> {
    if (app) co_await provider_ops::pickAndSideLoad(*app, provider);
  };
  const AppController::SafeRun options{.silence = true};
  auto run = app->safeRun(std::move(task), options);
  co_await std::move(run);
}

}  // namespace

QCoro::Task<> reportProviderFailures(std::shared_ptr<DialogPort> dialogs, QStringList failures) {
  auto message = dialogs->showTitleStyleMessage(AppLocalizations::current().tip(), failures.join(QString()), false);
  co_await std::move(message);
}

ProvidersView::ProvidersView(SheetType type, QWidget* parent)
    : QWidget(parent),
      syncAll_(new IconButton(kSyncAllIcon)),
      model_(new ProvidersModel(this)),
      list_(new ProvidersList(model_)) {
  connect(syncAll_, &IconButton::clicked, this, [this] { updateProviders(); });
  connect(list_, &ProvidersList::chipPressed, this,
          [this](const ExternalProvider& provider, ProviderChip chip) { handleChip(provider, chip); });
  auto* scaffold = new AdaptiveSheetScaffold(type, list_, AppLocalizations::current().providers(), {syncAll_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  // Filled directly, so the first rows don't wait for a turn of the event loop as later changes
  // do.
  model_->setProviders(providersProvider().value());
  cells::watch(this, providersProvider(), [this](const std::vector<ExternalProvider>&) { scheduleSync(); });
}

void ProvidersView::scheduleSync() {
  if (syncQueued_) return;
  syncQueued_ = true;
  // Three changes in one turn queue one timer, which reads the cell when it fires and so sees the
  // last value. The flag is cleared before the model is touched, so a change made during
  // setProviders queues another pass. With this as context, the timer is dropped if the view is
  // destroyed first.
  QTimer::singleShot(0, this, [this] {
    syncQueued_ = false;
    model_->setProviders(providersProvider().value());
  });
}

void ProvidersView::handleChip(const ExternalProvider& provider, ProviderChip chip) {
  if (chip == ProviderChip::upload) {
    runDetached(sideLoadProvider(controller(), provider), QStringLiteral("Loading a provider file"));
  } else {
    runDetached(updateOneProvider(controller(), provider.name), QStringLiteral("Updating a provider"));
  }
}

void ProvidersView::updateProviders() {
  runDetached(updateAllProviders(controller()), QStringLiteral("Updating the providers"));
}
