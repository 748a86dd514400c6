// The start-up benchmark's client: the real client start-up (the same entry
// as `norvale`), reporting its first frame. Once the start-up has finished
// (kernel started and set up, or its failure shown) it exits through the
// ordinary exit path, so the kernel is stopped in order.

#include <QTimer>
#include <QWidget>

#include "app/client_entry.h"
#include "common/detached.h"
#include "common/window.h"
#include "controller/app_controller.h"
#include "first_paint_probe.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

#ifndef NORVALE_CORE_SHA256
#define NORVALE_CORE_SHA256 ""
#endif

namespace {

// Polled: the bench must not change what the client watches.
void exitWhenStarted() {
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll] {
    auto* controller = dynamic_cast<AppController*>(globalState().appController());
    if (!controller || !initProvider().value()) return;
    poll->stop();
    runDetached(controller->handleExit(), QStringLiteral("Exiting"));
  });
  poll->start();
}

// The main window's frame; the tray icon may have a window of its own.
bool isMainWindow(QWindow* candidate) {
  const auto* main = window().widget();
  return main && main->windowHandle() == candidate;
}

void installProbe() { new bench::FirstPaintProbe(exitWhenStarted, isMainWindow); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char** argv) {
  return runClient(argc, argv, {QStringLiteral(NORVALE_VERSION), QStringLiteral(NORVALE_CORE_SHA256)});
}
