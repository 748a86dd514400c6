// AppController: the window, the tray, the back block and the current page.

#include "controller/app_controller.h"

#include <utility>

#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"

QCoro::Task<> AppController::updateTray() {
  // Keeps the port's promise that update is not called where there is no tray.
  if (!options_.ports.tray->available()) co_return;
  auto update = options_.ports.tray->update(cells::read(trayStateProvider()));
  co_await std::move(update);
}

QCoro::Task<> AppController::updateVisible() {
  // The controller may be destroyed while the window reports its visibility; options_ must not be
  // touched after that.
  QPointer<AppController> self(this);
  const auto visible = co_await options_.ports.window->isVisible();
  if (!self) co_return;
  // Unknown visibility counts as visible, so the toggle then hides the window.
  if (visible.value_or(true)) {
    co_await options_.ports.window->hide();
  } else {
    co_await options_.ports.window->show();
  }
}

void AppController::backBlock() { backBlockProvider().block(); }

void AppController::unBackBlock() { backBlockProvider().unblock(); }

void AppController::toPage(PageLabel label) { currentPageLabelProvider().set(label); }
