/*
 * Puts the main window together and ties it to the controller. Input from the tray, the hot keys,
 * the header and a second start of the client passes through small closures into the controller or
 * the settings; changed settings come back through cells, which drive the theme and the texts.
 * Closures that need the controller hold a QPointer to it and do nothing once it is gone. The
 * constructor makes the window and its parts first, then the managers that take them as arguments,
 * and fills the controller's ports near its end.
 */
#include "app/application.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/after_first_frame.h"
#include "cells/cell.h"
#include "common/auto_launch.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/render.h"
#include "common/single_instance.h"
#include "common/utils.h"
#include "common/window.h"
#include "controller/selection.h"
#include "controller/toggles.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "controller/detection_state.h"
#include "controller/local_address.h"
#include "account_views/home/home_view.h"
#include "account_views/orders/orders_view.h"
#include "account_views/plans/plans_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_views/wallet/wallet_view.h"
#include "account_widgets/splash_page.h"
#include "manager/env_banner.h"
#include "manager/hot_key_manager.h"
#include "manager/lifecycle_manager.h"
#include "manager/shell_dialogs.h"
#include "manager/status_manager.h"
#include "manager/window_edges.h"
#include "manager/window_header.h"
#include "manager/window_manager.h"
#include "pages/home/home_page.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/config/config_routes.h"
#include "views/dashboard/operation_pages.h"
#include "views/profiles/profiles_view.h"
#include "views/proxies/proxies_view.h"
#include "widgets/navigation/navigator.h"
#include "widgets/notice/notice_room.h"
#include "widgets/theme/theme.h"

namespace {

// A window that stays hidden (a start in the tray) is never painted.
constexpr std::chrono::seconds kConnectivityLatestStart{2};
// A shown window that the platform never exposes does not hold the start-up back.
constexpr std::chrono::seconds kStartLatest{1};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("lumvik"));
  // The paint event fills all of the window: no background below it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  onThemeChanged(this, [this] { update(); });
}

void MainWindow::setVisible(bool visible) {
  // Before the window lays itself out for showing, never while its layout runs.
  if (visible && !isVisible()) viewSizeProvider().set(QSizeF(size()));
  QWidget::setVisible(visible);
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme().scheme().surface);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Stored after the event, never while the layout runs.
  QPointer<MainWindow> self(this);
  // A zero timer runs from the event loop, after the current layout has finished. It reads the
  // size when it runs, not the event's, so several resizes in a row store the latest size.
  QTimer::singleShot(0, this, [self] {
    if (self) viewSizeProvider().set(QSizeF(self->size()));
  });
}

// Both theme watches call the same function, which reads the two cells afresh instead of using the
// value handed over: the brightness depends on the pair, and the seed and pure black depend on
// that brightness.
void Application::bindTheme(QObject* owner) {
  auto apply = [] {
    const auto props = cells::read(themeSettingProvider());
    const auto system = cells::read(systemBrightnessProvider());
    auto& t = theme();
    // The system's brightness counts only in system mode. With the mode set to dark and a light
    // system the result is dark; a mode that is neither system nor dark gives light.
    const Brightness brightness = props.themeMode == ThemeMode::system ? system
                                  : props.themeMode == ThemeMode::dark ? Brightness::dark
                                                                       : Brightness::light;
    // The seed rule of the colour scheme cell: the theme's colour, else the system's.
    t.setSeed(props.primaryColor ? QColor::fromRgba(static_cast<QRgb>(*props.primaryColor))
                                 : globalState().systemSeedColor(brightness));
    t.setVariant(props.schemeVariant);
    t.setBrightness(brightness);
    // Pure black applies to dark alone: with the setting on and a light brightness, false is
    // passed, and a later switch to dark turns it on without the setting being touched.
    t.setPureBlack(props.pureBlack && brightness == Brightness::dark);
    // Off: the platform's factor (the user's text size); the theme clamps either.
    t.setTextScale(props.textScale.enable ? props.textScale.scale : Utils::defaultTextScaleFactor());
  };
  cells::watch(owner, themeSettingProvider(), [apply](const ThemeProps&) { apply(); });
  cells::watch(owner, systemBrightnessProvider(), [apply](Brightness) { apply(); });
  cells::listen(owner, appSettingProvider(), [](const AppSettingProps& previous, const AppSettingProps& next) {
    // The cell holds the other application settings too, so a change that leaves the locale as it
    // was must not load the texts again.
    if (previous.locale == next.locale) return;
    const auto stored = Utils::getLocaleForString(next.locale);
    // A locale setting that yields no locale falls back to the system's; either one then goes
    // through resolve, which picks the locale to load.
    AppLocalizations::load(AppLocalizationDelegate::resolve(stored.value_or(AppLocale::fromQLocale(QLocale::system()))));
  });
}

// The actions may outlive the controller, so those that use it check the pointer on each call; the
// two "offered" questions then answer false. The window port is looked up when Show is pressed,
// not here, which lets the constructor make the tray before that port is filled.
TrayActions Application::trayActions(AppController& controller) {
  QPointer<AppController> c(&controller);
  TrayActions a;
  // Through the window port, which also restores a minimised window.
  a.show = [c] {
    if (c && c->ports().window) runDetached(c->ports().window->show(), QStringLiteral("Showing the window"));
  };
  a.toggleStart = [c] {
    if (c) c->updateStart();
  };
  a.startOffered = [c] { return c && c->offersStart(); };
  a.groupsOffered = [c] { return c && c->currentProfileRunnable(); };
  a.changeMode = [c](Mode mode) {
    if (c) SelectionOperations(*c).changeMode(mode);
  };
  // Recorded in the profile at once; one kernel call after the debounce.
  a.selectProxy = [c](const QString& group, const QString& proxyName) {
    if (!c) return;
    SelectionOperations selection(*c);
    selection.updateCurrentSelectedMap(group, proxyName);
    selection.changeProxyDebounce(group, proxyName);
  };
  a.toggleTun = [] { updateTun(); };
  a.toggleSystemProxy = [] { updateSystemProxy(); };
  a.toggleAutoLaunch = [] { updateAutoLaunch(); };
  a.copy = [](const QString& text) { QApplication::clipboard()->setText(text); };
  a.exit = [c] {
    if (c) runDetached(c->handleExit(), QStringLiteral("Exiting"));
  };
  a.renderActive = [] { render().active(); };
  a.renderResume = [] { render().resume(); };
  a.selectedProxy = [](const QString& group) -> std::optional<QString> {
    auto name = cells::read(getSelectedProxyNameProvider()(group));
    // An empty name is reported as no selection, so the caller has one case to handle instead of
    // two.
    if (name && name->isEmpty()) return std::nullopt;
    return name;
  };
  return a;
}

void Application::runHotAction(AppController& controller, HotAction action) {
  // Mode, proxy and tun go through the tray's own actions, so a key and the menu entry do the same
  // thing. The set is built anew for each key press and dropped afterwards.
  const auto actions = trayActions(controller);
  switch (action) {
    case HotAction::start:
      controller.updateStart();
      break;
    case HotAction::view:
      runDetached(controller.updateVisible(), QStringLiteral("Toggling the window"));
      break;
    case HotAction::mode:
      // The next mode is worked out from the stored mode at the time of the press, so a change
      // made elsewhere in between is taken into account.
      actions.changeMode(nextMode(cells::read(patchKarvoConfigProvider()).mode));
      break;
    case HotAction::proxy:
      actions.toggleSystemProxy();
      break;
    case HotAction::tun:
      actions.toggleTun();
      break;
  }
}

void Application::handleConnectivity(AppController& controller, const std::vector<ConnectivityKind>& kinds) {
  // One vpn entry anywhere in the list keeps the connections. An empty list, with no network at
  // all, has none and therefore closes them.
  if (std::find(kinds.begin(), kinds.end(), ConnectivityKind::vpn) == kinds.end()) controller.closeConnections();
  runDetached(updateLocalIp(), QStringLiteral("Updating the local address"));
  controller.addCheckIpNumDebounce();
}

Application::Application(AppController& controller, MessageQueue& queue, platform::HotKeys& keys, QObject* parent,
                         SplashGateSteps gateSteps, GateStart gateStart)
    : QObject(parent), controller_(&controller), window_(new MainWindow) {
  registerProxiesPage();
  registerAccelHomePage();
  registerPlansPage();
  registerUserCenterPage();
  registerOrdersRoute();
  registerWalletRoutes();
  registerProfilesPage();
  registerConfigRoutes();
  registerOperationPages();
  bindTheme(this);
  armProfileUpdate();
  QPointer<AppController> c(&controller);
  // One closure serves the header, the home page, the window manager and the close hot key, so
  // these ways of closing the window behave alike.
  auto backOrExit = [c] {
    if (c) runDetached(c->handleBackOrExit(), QStringLiteral("Closing the window"));
  };

  auto* column = new QVBoxLayout(window_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new WindowHeader(backOrExit, window_);
  // Notices take room between the header and the page, never over the page.
  auto* noticeRoom = new NoticeRoom(window_);
  navigator_ = new Navigator(window_);
  // The gate calls this builder each time it enters the home screen, so home_ follows the newest
  // shell. As a QPointer it turns null by itself when the gate deletes the shell after a logout.
  gate_ = new AccelSplashPage(
      [this, backOrExit] {
        home_ = new HomePage(backOrExit);
        return home_.data();
      },
      std::move(gateSteps), AuthFormSteps::defaults(), nullptr,
      gateStart == GateStart::atOnce ? AccelSplashPage::Start::atOnce : AccelSplashPage::Start::whenAsked);
  if (gateStart == GateStart::afterFirstFrame) {
    // The gate may be destroyed before the frame or the timer comes, hence the guarded pointer.
    new AfterFirstFrame(window_, kStartLatest, [gate = QPointer<AccelSplashPage>(gate_)] {
      if (gate) gate->start();
    });
  }
  navigator_->setRoot(gate_);
  column->addWidget(header_);
  column->addWidget(noticeRoom);
  // The stretch of 1 gives the navigator the height that the header and the notice room leave
  // over.
  column->addWidget(navigator_, 1);
  EnvBanner::attachIfPreRelease(window_, globalState().preReleaseBuild);
  status_ = new StatusManager(queue, window_, noticeRoom, navigator_);

  WindowManager::Hooks windowHooks;
  windowHooks.backOrExit = backOrExit;
  windowHooks.exit = [c] {
    if (c) runDetached(c->handleExit(), QStringLiteral("Exiting"));
  };
  windowHooks.savePreferencesDebounce = [c] {
    if (c) c->savePreferencesDebounce();
  };
  windowHooks.updateAutoLaunch = [](bool wanted) {
    runDetached(autoLaunch().updateStatus(wanted), QStringLiteral("Start with the system"));
  };
  windowManager_ = new WindowManager(window_, windowHooks, this);
  new WindowEdges(window_);

  HotKeyManager::Hooks keyHooks;
  keyHooks.run = [c](HotAction action) {
    if (c) runHotAction(*c, action);
  };
  keyHooks.close = backOrExit;
  hotKeys_ = new HotKeyManager(keys, keyHooks, window_, this);

  LifecycleManager::Hooks lifecycleHooks;
  lifecycleHooks.tryStartIpCheck = [] { detectionState().tryStartCheck(); };
  new LifecycleManager(window_, lifecycleHooks, this);

  // The network backend (plugins, system bus) loads after the window's first
  // frame, off the start-up path.
  new AfterFirstFrame(window_, kConnectivityLatestStart, [this, c] {
    new ConnectivityManager(
        new NetworkConnectivitySource(this),
        [c](const std::vector<ConnectivityKind>& kinds) {
          if (c) handleConnectivity(*c, kinds);
        },
        this);
  });

  tray_ = std::make_shared<SystemTray>(trayActions(controller));
  window_->setWindowIcon(tray_->icon());
  // The window port asks for the tray at the time of the question. A weak pointer keeps that port
  // from holding the tray alive; once the tray is gone the answer is "not available".
  std::weak_ptr<SystemTray> tray = tray_;
  auto window = std::make_shared<ShellWindow>(nullptr, [tray] {
    const auto t = tray.lock();
    return t && t->available();
  });
  window->setRootNavigator(navigator_);
  controller.ports().window = window;
  controller.ports().tray = tray_;
  controller.ports().dialogs = std::make_shared<ShellDialogs>(gate_, window);
  // Starting the client again brings up the running one, as the tray's Show does.
  connect(&singleInstanceLock(), &SingleInstanceLock::showAsked, this,
          [show = trayActions(controller).show] { show(); });
  render().setTarget(window_);
}

HomePage* Application::home() const { return home_.data(); }

// The timer goes first, so no profile update starts during the teardown. The window has no parent
// and must be deleted here, which takes its child widgets and waiters along; if it was destroyed
// earlier the pointer is null and the delete does nothing.
Application::~Application() {
  profileUpdate_.reset();
  delete window_.data();
}

void Application::startAfterFirstFrame(std::function<void()> start) {
  if (cells::read(appSettingProvider()).silentLaunch) {
    start();
    return;
  }
  runDetached(::window().show(), QStringLiteral("Showing the window"));
  // The waiter copes with a surface that exists already as well as one made by a later show. If no
  // expose arrives within a second, the start runs all the same.
  new AfterFirstFrame(window_, kStartLatest, std::move(start));
}

// The timer fires once and is armed again after the update has ended, so two runs cannot overlap.
// A run of 3 minutes puts the next start 23 minutes after the previous one.
void Application::armProfileUpdate() {
  QPointer<Application> self(this);
  profileUpdate_ = eventLoopTimers().start(kProfileUpdateInterval, [self] {
    // The pointer is a parameter, not a capture: a coroutine keeps copies of its parameters, while
    // the captures would vanish with the temporary lambda at the first suspension.
    runDetached(
        [](QPointer<Application> app) -> QCoro::Task<> {
          if (!app || !app->controller_) co_return;
          co_await app->controller_->autoUpdateProfiles();
          // Checked again because the application may have been destroyed while the update was
          // suspended.
          if (app) app->armProfileUpdate();
        }(self),
        QStringLiteral("Updating the profiles"));
  });
}
