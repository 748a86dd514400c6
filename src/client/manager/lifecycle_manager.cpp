/*
 * Reacts to two streams of events: the application's state changes, and the hover and palette
 * events of one window, seen through an event filter. Both can resume rendering; the palette also
 * feeds the stored system brightness.
 */
#include "manager/lifecycle_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include "common/print.h"
#include "common/render.h"
#include "providers/app_state_cells.h"

LifecycleManager::LifecycleManager(QWidget* window, Hooks hooks, QObject* parent)
    : QObject(parent), window_(window), hooks_(std::move(hooks)) {
  if (window) {
    // Without this attribute Qt sends the window no hover events, and the HoverMove case in the
    // filter would not be reached.
    window->setAttribute(Qt::WA_Hover);
    window->installEventFilter(this);
  }
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LifecycleManager::onStateChanged);
}

QString LifecycleManager::lifecycleName(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive: return QStringLiteral("AppLifecycleState.resumed");
    case Qt::ApplicationInactive: return QStringLiteral("AppLifecycleState.inactive");
    case Qt::ApplicationHidden: return QStringLiteral("AppLifecycleState.hidden");
    case Qt::ApplicationSuspended: return QStringLiteral("AppLifecycleState.paused");
  }
  return QStringLiteral("AppLifecycleState.detached");
}

void LifecycleManager::onStateChanged(Qt::ApplicationState state) {
  commonPrint().log(lifecycleName(state));
  // Every state is logged, but only the return to the foreground does more.
  if (state != Qt::ApplicationActive) return;
  render().resume();
  QPointer<LifecycleManager> self(this);
  // The check waits for the next turn of the event loop, so the state change is fully handled
  // first.
  QTimer::singleShot(0, this, [self] {
    if (self && self->hooks_.tryStartIpCheck) self->hooks_.tryStartIpCheck();
  });
}

Brightness LifecycleManager::paletteBrightness() {
  // Judged by the window background: a lightness of 0.2 is dark, while exactly 0.5 already counts
  // as light.
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  return window.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

bool LifecycleManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::HoverMove:
        // Hover moves arrive in quick succession, so rendering is resumed only if it is paused.
        if (render().isPaused()) render().resume();
        break;
      case QEvent::ApplicationPaletteChange: {
        // Stored after the event, never while it is handled.
        QTimer::singleShot(0, this, [] { systemBrightnessProvider().set(paletteBrightness()); });
        break;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}
