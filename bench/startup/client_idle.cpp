// The idle benchmark's client: the real client start-up (the same entry as
// `norvale`), brought into the case that NORVALE_BENCH_IDLE_CASE names and
// then left alone:
// - "rest": the window as the start-up leaves it;
// - "dialog": a message dialog open over the window's page;
// - "tray": the window hidden (to the tray where the desktop has one);
// - "proxy": the proxy started on the stand-in kernel, its traffic flowing.
// Once the case has settled it writes "ready <monotonic ns>" on the report
// descriptor, or "failed 1" when the case did not come about (no dialog shown,
// the window still on screen); from then on it does only what the client does
// by itself, until a termination signal ends it through the ordinary exit path.

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "app/client_entry.h"
#include "common/detached.h"
#include "common/window.h"
#include "controller/app_controller.h"
#include "first_paint_probe.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"

#ifndef NORVALE_CORE_SHA256
#define NORVALE_CORE_SHA256 ""
#endif

namespace {

// Time for what a case starts (an animation, the first traffic figures) to end.
constexpr int kSettleMs = 2000;
constexpr int kPollMs = 50;

AppController* controller() { return dynamic_cast<AppController*>(globalState().appController()); }

// The window's outermost navigator: the one the account gate and the home live in.
Navigator* rootNavigator() {
  QWidget* main = window().widget();
  if (!main) return nullptr;
  for (auto* navigator : main->findChildren<Navigator*>()) {
    if (!Navigator::of(navigator)) return navigator;
  }
  return nullptr;
}

QCoro::Task<> openDialog() {
  Navigator* navigator = rootNavigator();
  Route* top = navigator ? navigator->topRoute() : nullptr;
  if (!top || !top->frame()) co_return;
  co_await showMessageDialog(top->frame(), QStringLiteral("A notice that stays open while the client is measured."));
}

// Reports "ready" once the case has settled, if `reached` then holds.
void reportReadyLater(std::function<bool()> reached = {}) {
  QTimer::singleShot(kSettleMs, QCoreApplication::instance(), [reached = std::move(reached)] {
    if (reached && !reached()) {
      bench::reportBytes("failed", 1);
      return;
    }
    bench::reportBytes("ready", bench::monotonicNanoseconds());
  });
}

bool dialogShown() {
  QWidget* main = window().widget();
  if (!main || !main->isVisible()) return false;
  const auto dialogs = main->findChildren<CommonDialog*>();
  return std::any_of(dialogs.begin(), dialogs.end(), [](const CommonDialog* dialog) { return dialog->isVisible(); });
}

bool windowHidden() {
  QWidget* main = window().widget();
  return main && (!main->isVisible() || main->isMinimized());
}

// Polled until `done` holds, then stops: the measured stretch has no timer of the bench's.
void when(std::function<bool()> done, std::function<void()> then) {
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(kPollMs);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, done = std::move(done), then = std::move(then)] {
    if (!done()) return;
    poll->stop();
    poll->deleteLater();
    then();
  });
  poll->start();
}

void enterCase() {
  const QString name = qEnvironmentVariable("NORVALE_BENCH_IDLE_CASE", QStringLiteral("rest"));
  if (name == QLatin1String("dialog")) {
    runDetached(openDialog(), QStringLiteral("The benchmark's dialog"));
    reportReadyLater(dialogShown);
    return;
  }
  if (name == QLatin1String("tray")) {
    runDetached(window().hide(), QStringLiteral("Hiding the window"));
    reportReadyLater(windowHidden);
    return;
  }
  if (name == QLatin1String("proxy")) {
    runDetached(controller()->updateStatus(true), QStringLiteral("Starting the proxy"));
    when([] { return globalState().appState.runTime.has_value(); }, [] { reportReadyLater(); });
    return;
  }
  reportReadyLater();
}

void installProbe() {
  new bench::FirstPaintProbe([] { when([] { return controller() && initProvider().value(); }, enterCase); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char** argv) {
  return runClient(argc, argv, {QStringLiteral(NORVALE_VERSION), QStringLiteral(NORVALE_CORE_SHA256)});
}
