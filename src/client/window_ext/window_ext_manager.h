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

  // The runner's side of "shouldTerminate": sent when the desktop session ends
  // (on Windows its end-session message) and when the event loop is about to
  // quit, so a quit that the orderly exit did not make runs it too. Needs the
  // application object; once is enough.
  void sendShouldTerminateOnSessionEnd();

 private:
  std::vector<WindowExtListener*> listeners_;
  bool sessionWatched_ = false;
};

WindowExtManager& windowExtManager();
