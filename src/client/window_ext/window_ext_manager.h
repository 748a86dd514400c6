#pragma once

// The "window_ext" channel: the desktop runner tells the client that the
// taskbar was recreated or that the process should end. Listeners are called
// in the order they were added; an unknown method is ignored.

#include <QString>
#include <vector>

class WindowExtListener {
 public:
  virtual ~WindowExtListener() = default;
  virtual void onTaskbarCreated() {}
  virtual void onShouldTerminate() {}
};

class WindowExtManager {
 public:
  static inline const QString kChannel = QStringLiteral("window_ext");

  void addListener(WindowExtListener* listener);
  void removeListener(WindowExtListener* listener);
  // One call from the runner.
  void dispatch(const QString& method);

 private:
  std::vector<WindowExtListener*> listeners_;
};

WindowExtManager& windowExtManager();
