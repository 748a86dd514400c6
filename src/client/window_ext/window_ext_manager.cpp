#include "window_ext/window_ext_manager.h"

#include <algorithm>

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
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    if (method == QLatin1String("taskbarCreated")) {
      listener->onTaskbarCreated();
    } else if (method == QLatin1String("shouldTerminate")) {
      listener->onShouldTerminate();
    }
  }
}

WindowExtManager& windowExtManager() {
  static WindowExtManager instance;
  return instance;
}
