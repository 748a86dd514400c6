/*
 * Fans out calls from the desktop runner to registered listeners, and raises "shouldTerminate"
 * itself once session watching is on. Pointers are held without ownership, so a listener must be
 * removed before it is destroyed.
 */
#include "window_ext/window_ext_manager.h"

#include <QCoreApplication>
#include <algorithm>

#include "platform/session_end.h"

void WindowExtManager::addListener(WindowExtListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void WindowExtManager::removeListener(WindowExtListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void WindowExtManager::dispatch(const QString& method) {
  // A copy: a listener may remove itself while being called.
  const auto listeners = listeners_;
  for (auto* listener : listeners) {
    // Skips a listener that an earlier one removed during this round, since its pointer may
    // already dangle. One added during the round waits for the next dispatch.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    if (method == QLatin1String("taskbarCreated")) {
      listener->onTaskbarCreated();
    } else if (method == QLatin1String("shouldTerminate")) {
      listener->onShouldTerminate();
    }
  }
}

void WindowExtManager::sendShouldTerminateOnSessionEnd() {
  auto* app = QCoreApplication::instance();
  // Without an application object the flag stays unset, so a later call can still succeed.
  if (!app || sessionWatched_) return;
  sessionWatched_ = true;
  const auto terminate = [this] { dispatch(QStringLiteral("shouldTerminate")); };
  platform::session_end::watch(terminate);
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, terminate);
}

WindowExtManager& windowExtManager() {
  static WindowExtManager instance;
  return instance;
}
