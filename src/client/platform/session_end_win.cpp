#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <windows.h>

#include "platform/session_end.h"

namespace platform::session_end {
namespace {

// Lives as long as the application object.
class EndSessionFilter final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit EndSessionFilter(QCoreApplication* app) : QObject(app) { app->installNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG" || !message) return false;
    const auto* msg = static_cast<const MSG*>(message);
    // wParam TRUE: the session really ends (FALSE: a shutdown was cancelled).
    if (msg->message == WM_ENDSESSION && msg->wParam && ending) ending();
    // Qt's own handling still runs.
    return false;
  }

  std::function<void()> ending;
};

}  // namespace

void watch(std::function<void()> ending) {
  static QPointer<EndSessionFilter> filter;
  auto* app = QCoreApplication::instance();
  if (!app) return;
  if (!filter) filter = new EndSessionFilter(app);
  filter->ending = std::move(ending);
}

}  // namespace platform::session_end
