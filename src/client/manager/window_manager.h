#pragma once

// The main window's events and the window side of the controller's port:
// close requests take the close path, moves and resizes are stored in the
// window settings, minimising pauses painting and restoring or focusing
// resumes it; the runner's termination request runs the orderly exit; the
// start-with-system switch follows the setting.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "controller/ui_ports.h"
#include "widgets/navigation/navigator.h"
#include "window_ext/window_ext_manager.h"

// Hiding needs a tray icon to bring the window back: where the desktop has no
// tray (`trayAvailable` false), hiding minimises the window instead, and a
// minimised window counts as hidden.
class ShellWindow final : public WindowPort {
 public:
  ShellWindow() = default;
  // `exit` replaces ending the event loop (tests).
  explicit ShellWindow(std::function<void(int)> exit, std::function<bool()> trayAvailable = {})
      : exit_(std::move(exit)), trayAvailable_(std::move(trayAvailable)) {}
  QCoro::Task<> show() override;
  QCoro::Task<> hide() override;
  QCoro::Task<std::optional<bool>> isVisible() override;
  [[nodiscard]] bool isResumed() const override;
  // Ends the event loop with the code (main returns it).
  void exitProcess(int code) override;
  void popToFirstRoute() override;
  // The window's root page stack, which imports pop back to its first page.
  void setRootNavigator(Navigator* navigator) { rootNavigator_ = navigator; }

 private:
  [[nodiscard]] bool canHide() const { return !trayAvailable_ || trayAvailable_(); }

  std::function<void(int)> exit_;
  std::function<bool()> trayAvailable_;
  QPointer<Navigator> rootNavigator_;
};

class WindowManager final : public QObject, public WindowExtListener {
 public:
  struct Hooks {
    std::function<void()> backOrExit;
    std::function<void()> exit;
    std::function<void()> savePreferencesDebounce;
    // The start-with-system state wanted (debounced 600 ms).
    std::function<void(bool)> updateAutoLaunch;
  };
  WindowManager(QWidget* window, Hooks hooks, QObject* parent = nullptr);
  ~WindowManager() override;

  void onShouldTerminate() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  Hooks hooks_;
};
