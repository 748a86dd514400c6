#pragma once

// The application root: the main window with its header and the home shell,
// the theme and locale bound to the settings, and the managers that tie the
// window, tray, hot keys and notices to the controller.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "account/navigation/splash_gate.h"
#include "manager/connectivity_manager.h"
#include "manager/tray_manager.h"
#include "platform/hot_keys.h"

class AccelSplashPage;
class AppController;
class PendingTimer;
class HomePage;
class HotKeyManager;
class MessageQueue;
class Navigator;
class StatusManager;
class WindowHeader;
class WindowManager;

class MainWindow final : public QWidget {
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  // A window about to be shown stores its size first, so its first frame
  // already has the view mode of that size.
  void setVisible(bool visible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

class Application final : public QObject {
 public:
  // Builds the window (not shown: the controller's start-up shows it) and
  // installs the window and tray into the controller's ports. The account
  // gate fills the window; `gateSteps` are its loads and panel calls.
  // The gate's loads start as it is built, or once the window's first frame is
  // on screen (the client's start-up: the configuration download's TLS set-up
  // would hold that frame back); a window never painted starts them a second
  // after it was built.
  enum class GateStart { atOnce, afterFirstFrame };
  Application(AppController& controller, MessageQueue& queue, platform::HotKeys& keys, QObject* parent = nullptr,
              SplashGateSteps gateSteps = SplashGateSteps::defaults(), GateStart gateStart = GateStart::atOnce);
  ~Application() override;

  [[nodiscard]] MainWindow* window() const { return window_; }
  // The home shell, built once a login is known; null before and after.
  [[nodiscard]] HomePage* home() const;
  [[nodiscard]] AccelSplashPage* gate() const { return gate_; }
  // Holds the home page and the dialogs over it.
  [[nodiscard]] Navigator* navigator() const { return navigator_; }
  [[nodiscard]] WindowHeader* header() const { return header_; }
  [[nodiscard]] StatusManager* status() const { return status_; }
  [[nodiscard]] HotKeyManager* hotKeys() const { return hotKeys_; }
  [[nodiscard]] const std::shared_ptr<SystemTray>& tray() const { return tray_; }

  // Shows the window and runs `start` once its first frame is presented; a
  // start hidden in the tray (silent launch) shows nothing and runs it at once.
  void startAfterFirstFrame(std::function<void()> start);

  // The theme follows the theme settings and the system's brightness; the
  // texts follow the locale setting. Lives as long as `owner`.
  static void bindTheme(QObject* owner);

  // The tray's and hot keys' operations, on the controller and the settings.
  [[nodiscard]] static TrayActions trayActions(AppController& controller);
  static void runHotAction(AppController& controller, HotAction action);
  // A network change: the kernel's connections close unless a VPN is up; the
  // local address and the IP check are refreshed in every case.
  static void handleConnectivity(AppController& controller, const std::vector<ConnectivityKind>& kinds);

  // Due profiles are updated every 20 minutes after the last run ended.
  static constexpr std::chrono::seconds kProfileUpdateInterval{1200};

 private:
  void armProfileUpdate();

  QPointer<AppController> controller_;
  std::unique_ptr<PendingTimer> profileUpdate_;
  QPointer<MainWindow> window_;
  Navigator* navigator_ = nullptr;
  QPointer<HomePage> home_;
  AccelSplashPage* gate_ = nullptr;
  WindowHeader* header_ = nullptr;
  StatusManager* status_ = nullptr;
  WindowManager* windowManager_ = nullptr;
  HotKeyManager* hotKeys_ = nullptr;
  std::shared_ptr<SystemTray> tray_;
};
