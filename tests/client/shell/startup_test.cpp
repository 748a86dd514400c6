#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <csignal>
#include <optional>
#include <set>
#include <utility>

#include "account_widgets/splash_page.h"
#include "app/after_first_frame.h"
#include "app/application.h"
#include "common/app_links.h"
#include "common/completer.h"
#include "common/debouncer.h"
#include "common/link_manager.h"
#include "common/one_shot_timers.h"
#include "common/single_instance.h"
#include "common/utils.h"
#include "common/window.h"
#include "account_shell.h"
#include "controller/controller_fixture.h"
#include "controller/update_check.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "manager/window_header.h"
#include "manager/window_manager.h"
#include "pages/home/home_page.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/message_queue.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/update_dialogs.h"
#include "manager/tray_manager.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/theme.h"

namespace {

using account_shell::quickGate;

// The application root against the stand-in kernel, offscreen.
class ShellStartup : public ControllerE2E {
 protected:
  void start() {
    build();
    awaitTask(controller_->init());
  }
  // The root and its ports, before the controller's start-up.
  void build(bool silentLaunch = false, Application::GateStart gateStart = Application::GateStart::atOnce,
             SplashGateSteps steps = quickGate()) {
    // The proxy stays stopped, so no update loop outlives a test.
    auto config = settings();
    config.appSetting.autoRun = false;
    config.appSetting.silentLaunch = silentLaunch;
    config.hotKeyActions = storedHotKeys_;
    replaceSettings(config);
    makeController();
    queue_ = std::make_unique<MessageQueue>(noticeTimers_ ? *noticeTimers_ : eventLoopTimers());
    globalState().setMessageQueue(queue_.get());
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_, nullptr, std::move(steps), gateStart);
    window().attach(shell_->window());
    auto port =
        std::make_shared<ShellWindow>([this](int code) { exits.push_back(code); }, [this] { return trayPresent_; });
    port->setRootNavigator(shell_->navigator());
    controller_->ports().window = port;
  }
  void TearDown() override {
    globalState().setMessageQueue(nullptr);
    linkManager().destroy();
    shell_.reset();
    queue_.reset();
    AfterFirstFrame::setFallbackTimers(nullptr);
    ControllerE2E::TearDown();
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
  }

  // The notice shown in the window: its text when the user can see it there
  // (the window shown, the toast shown and inside the window), else empty.
  [[nodiscard]] QString visibleNotice() const {
    QWidget* main = shell_->window();
    const Toast* toast = shell_->status()->toast();
    if (!main->isVisible() || main->isMinimized() || !toast || !toast->isVisible()) return {};
    return toast->message().text;
  }

  // Hides the window as the header's close button does with "minimise on
  // exit" on: to the tray, or minimised where the desktop has none.
  void hideWindow() {
    awaitTask(controller_->ports().window->hide());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell_->window()->isVisible() || shell_->window()->isMinimized(); }))
        << "the window stayed on screen";
  }

  // Whether the desktop shows a tray icon that can bring a hidden window back.
  bool trayPresent_ = false;
  // The hot keys stored in the settings the shell starts with.
  std::vector<HotKeyAction> storedHotKeys_;
  // The notices' timers; the event loop's when absent.
  ManualTimers* noticeTimers_ = nullptr;
  // The first-frame fallback's timers: never moved, so only a frame starts what waits for it.
  ManualTimers noFallback_;
  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
};

TEST_F(ShellStartup, WindowShowsTheShellWithTheKernelConnected) {
  start();
  EXPECT_TRUE(shell_->window()->isVisible());
  EXPECT_EQ(cells::read(coreStatusProvider()), CoreStatus::connected);
  EXPECT_TRUE(cells::read(initProvider()));
  EXPECT_EQ(shell_->home()->shownLabel(), PageLabel::home);
  EXPECT_EQ(shell_->header()->height(), 40);
  // The tray port is the shell's; this desktop has no tray, which is no error.
  EXPECT_EQ(controller_->ports().tray, shell_->tray());
  EXPECT_FALSE(shell_->tray()->available());
}

// The view size is stored after a resize, once the event has been handled; the
// first frame must not show the navigation of the size stored before.
TEST_F(ShellStartup, FirstFrameShowsTheNavigationOfTheWindowsSize) {
  // The first paint of any part of the window (the window itself paints
  // nothing where its parts cover it).
  struct FirstFrame final : QObject {
    const QWidget* window = nullptr;
    HomePage* home = nullptr;
    std::optional<std::pair<bool, bool>> sideAndBar;
    bool eventFilter(QObject* watched, QEvent* event) override {
      const auto* part = qobject_cast<QWidget*>(watched);
      if (event->type() == QEvent::Paint && part && part->window() == window && !sideAndBar)
        sideAndBar = {home->sideNavigation()->isVisible(), home->bottomBar()->isVisible()};
      return false;
    }
  };
  struct Case {
    QSizeF stored;
    QSize window;
    bool side;
  };
  build();
  auto* main = shell_->window();
  for (const auto& c : {Case{{0, 0}, {1000, 700}, true}, Case{{1000, 700}, {500, 700}, false}}) {
    SCOPED_TRACE(c.window.width());
    viewSizeProvider().set(c.stored);
    main->resize(c.window);
    FirstFrame first;
    first.window = main;
    first.home = shell_->home();
    QCoreApplication::instance()->installEventFilter(&first);
    // Shown from a queued call, as the start-up does.
    QMetaObject::invokeMethod(main, [main] { main->show(); }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.sideAndBar.has_value(); }, 5000));
    EXPECT_EQ(first.sideAndBar->first, c.side);
    EXPECT_EQ(first.sideAndBar->second, !c.side);
    QCoreApplication::instance()->removeEventFilter(&first);
    main->hide();
  }
  // The start-up ends as usual, so nothing waits for the kernel at the end.
  awaitTask(controller_->init());
}

// The start-up's remaining steps wait for the window's first frame; a start
// hidden in the tray paints nothing and goes on at once.
// The paints of a window's parts: its frames as the user sees them (the
// window itself may paint nothing, its parts covering it).
class PaintCount final : public QObject {
 public:
  PaintCount() { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintCount() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const auto* part = qobject_cast<QWidget*>(watched);
      if (part && window && part->window() == window) ++paints;
    }
    return false;
  }
  const QWidget* window = nullptr;
  int paints = 0;
};

// A window covered by its parts is never painted itself; what waits for its
// first frame comes right after that frame, not at the latest time.
TEST(AfterFirstFrameTest, RunsOnceTheFirstFrameOfACoveredWindowIsOut) {
  QWidget window;
  window.resize(320, 240);
  auto* cover = new QWidget(&window);
  cover->setAutoFillBackground(true);
  cover->setGeometry(window.rect());
  PaintCount count;
  count.window = &window;
  int paintsAtRun = -1;
  int runs = 0;
  new AfterFirstFrame(&window, std::chrono::hours(1), [&] {
    ++runs;
    paintsAtRun = count.paints;
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0) << "nothing runs before the window shows";
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }));
  EXPECT_GE(paintsAtRun, 1);
  cover->update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return count.paints > paintsAtRun; }));
  EXPECT_EQ(runs, 1);
}

TEST_F(ShellStartup, TheStartFollowsTheWindowsFirstFrame) {
  build();
  PaintCount count;
  count.window = shell_->window();
  int paintsAtStart = -1;
  shell_->startAfterFirstFrame([&] { paintsAtStart = count.paints; });
  EXPECT_TRUE(shell_->window()->isVisible());
  EXPECT_EQ(paintsAtStart, -1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return paintsAtStart >= 0; }, 5000));
  EXPECT_GE(paintsAtStart, 1);
  // What the shell asked of the kernel meanwhile completes once it is connected.
  awaitTask(controller_->init());
}

// The client's gate starts its loads (the configuration download among them)
// once the window's first frame, its loading screen, is on screen.
TEST_F(ShellStartup, TheGatesLoadsFollowTheWindowsFirstFrame) {
  // The fallback for a window never painted does not run: the loads must follow the frame itself.
  AfterFirstFrame::setFallbackTimers(&noFallback_);
  PaintCount count;
  int fetches = 0;
  int paintsAtFetch = -1;
  auto steps = quickGate();
  steps.fetchConfig = [&]() -> QCoro::Task<bool> {
    ++fetches;
    paintsAtFetch = count.paints;
    co_return true;
  };
  build(false, Application::GateStart::afterFirstFrame, std::move(steps));
  count.window = shell_->window();
  QCoreApplication::processEvents();
  EXPECT_EQ(fetches, 0);
  ASSERT_NE(shell_->gate()->current(), nullptr);
  EXPECT_EQ(shell_->gate()->current()->objectName(), QStringLiteral("loadingScreen"));
  EXPECT_EQ(shell_->home(), nullptr);
  shell_->startAfterFirstFrame([] {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->home() != nullptr; }, 5000)) << "the first frame started nothing";
  EXPECT_EQ(fetches, 1);
  EXPECT_GE(paintsAtFetch, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->home()->isVisible(); }, 5000));
  EXPECT_TRUE(shell_->window()->rect().contains(
      QRect(shell_->home()->mapTo(shell_->window(), QPoint(0, 0)), shell_->home()->size())));
  awaitTask(controller_->init());
}

TEST_F(ShellStartup, AStartHiddenInTheTrayGoesOnAtOnce) {
  trayPresent_ = true;
  build(true);
  bool started = false;
  shell_->startAfterFirstFrame([&] { started = true; });
  EXPECT_TRUE(started);
  EXPECT_FALSE(shell_->window()->isVisible());
  awaitTask(controller_->init());
  EXPECT_FALSE(shell_->window()->isVisible());
}

TEST_F(ShellStartup, ThemeAndLocaleChangesReachTheOpenPage) {
  start();
  themeSettingProvider().update([](ThemeProps p) {
    p.themeMode = ThemeMode::dark;
    p.primaryColor = 0xFF795548;
    return p;
  });
  EXPECT_TRUE(theme().isDark());
  EXPECT_EQ(theme().seed(), QColor::fromRgba(0xFF795548));
  viewSizeProvider().set(QSizeF(1000, 700));
  QPointer<QWidget> before = shell_->home()->buttons().at(1);
  ASSERT_FALSE(before.isNull());
  appSettingProvider().update([](AppSettingProps p) {
    p.locale = QStringLiteral("zh_CN");
    return p;
  });
  EXPECT_EQ(AppLocalizations::localeName(), QStringLiteral("zh_CN"));
  EXPECT_TRUE(before.isNull()) << "the navigation is built again for the new locale";
  themeSettingProvider().update([](ThemeProps p) {
    p.themeMode = ThemeMode::light;
    p.primaryColor.reset();
    return p;
  });
  EXPECT_FALSE(theme().isDark());
}

// With the custom text scale off, the theme takes the platform's factor (the
// user's text size), kept within the theme's bounds like a custom scale.
TEST_F(ShellStartup, WithTheCustomTextScaleOffTheThemeTakesThePlatformsFactor) {
  Utils::setDefaultTextScaleFactorForTesting(1.25);
  start();
  EXPECT_DOUBLE_EQ(theme().textScale(), 1.25);
  const auto scaling = [](bool enable, double scale) {
    themeSettingProvider().update([=](ThemeProps p) {
      p.textScale = {.enable = enable, .scale = scale};
      return p;
    });
  };
  scaling(true, 0.9);
  EXPECT_DOUBLE_EQ(theme().textScale(), 0.9);
  scaling(false, 0.9);
  EXPECT_DOUBLE_EQ(theme().textScale(), 1.25);
  Utils::setDefaultTextScaleFactorForTesting(2.25);
  scaling(false, 1.0);
  EXPECT_DOUBLE_EQ(theme().textScale(), 1.4);
  Utils::setDefaultTextScaleFactorForTesting(std::nullopt);
  scaling(false, 0.9);
  EXPECT_DOUBLE_EQ(theme().textScale(), 1.0) << "a platform that reports nothing: 1.0";
}

TEST_F(ShellStartup, HeaderCloseHidesToTheTrayOrExitsInOrder) {
  trayPresent_ = true;
  start();
  appSettingProvider().update([](AppSettingProps p) {
    p.minimizeOnExit = true;
    return p;
  });
  shell_->header()->closeButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shell_->window()->isVisible(); }, 5000))
      << "!shell_->window()->isVisible()";
  EXPECT_TRUE(exits.empty());

  // Ctrl+W takes the same path: with the setting off the client exits.
  awaitTask(window().show());
  appSettingProvider().update([](AppSettingProps p) {
    p.minimizeOnExit = false;
    return p;
  });
  QTest::keyClick(shell_->window(), Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return exits.size() == 1u; }, 5000))
      << "exits.size(): " << exits.size() << ", awaited " << 1u;
  EXPECT_FALSE(systemProxy.has_value());
}

TEST_F(ShellStartup, MovesAndResizesAreStoredInTheWindowSettings) {
  start();
  shell_->window()->resize(700, 520);
  QCoreApplication::sendPostedEvents();
  auto props = cells::read(windowSettingProvider());
  EXPECT_EQ(props.width, 700);
  EXPECT_EQ(props.height, 520);
  const auto leftBefore = props.left;
  shell_->window()->move(40, 50);
  QCoreApplication::sendPostedEvents();
  props = cells::read(windowSettingProvider());
  EXPECT_EQ(props.left, 40);
  EXPECT_EQ(props.top, 50);
  EXPECT_EQ(props.width, 700);
  Q_UNUSED(leftBefore);
}

// Without a tray icon a hidden window could never come back: closing to the
// tray minimises it instead, and the view hot key brings it back.
TEST_F(ShellStartup, WithoutATrayClosingMinimisesInsteadOfHiding) {
  start();
  appSettingProvider().update([](AppSettingProps p) {
    p.minimizeOnExit = true;
    return p;
  });
  ASSERT_FALSE(shell_->tray()->available());
  // The application's own port asks the tray too.
  ShellWindow* port = dynamic_cast<ShellWindow*>(controller_->ports().window.get());
  ASSERT_NE(port, nullptr);
  shell_->header()->closeButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->window()->isMinimized(); }, 5000))
      << "shell_->window()->isMinimized()";
  EXPECT_TRUE(shell_->window()->isVisible()) << "still in the taskbar";
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(awaitTask(port->isVisible()), false) << "a minimised window counts as hidden";
  awaitTask(controller_->updateVisible());
  EXPECT_FALSE(shell_->window()->isMinimized());
  EXPECT_TRUE(shell_->window()->isVisible());
}

// An import pops the window's page stack back to its first page first.
TEST_F(ShellStartup, PopToFirstRouteEmptiesTheRootStack) {
  start();
  ShellWindow* port = dynamic_cast<ShellWindow*>(controller_->ports().window.get());
  ASSERT_NE(port, nullptr);
  Navigator* navigator = shell_->navigator();
  navigator->pushRoute(new QLabel(QStringLiteral("one")), PageTransition::none);
  navigator->pushRoute(new QLabel(QStringLiteral("two")), PageTransition::none);
  ASSERT_EQ(navigator->depth(), 3);
  port->popToFirstRoute();
  EXPECT_EQ(navigator->depth(), 1);
  port->popToFirstRoute();  // nothing above the first page: nothing happens
  EXPECT_EQ(navigator->depth(), 1);
}

// The controller's questions open in the window as dialogs.
class ShellDialogsTest : public ShellStartup {
 protected:
  [[nodiscard]] CommonDialog* dialog() const {
    QCoreApplication::processEvents();
    const auto all = shell_->navigator()->findChildren<CommonDialog*>();
    return all.isEmpty() ? nullptr : all.last();
  }
  // Opens the update dialog for a version; the download address reaches `opened` on confirm.
  QCoro::Task<> offerUpdate(bool required) {
    UpdateCheckOperations::Options options;
    options.openUrl = [this](const QString& url) { opened << url; };
    UpdateCheckOperations update(*controller_, options);
    UpdateCheckResult result;
    result.hasUpdate = true;
    result.forced = required;
    result.version = QStringLiteral("9.9.9");
    result.downloadUrl = QStringLiteral("https://example.test/norvale.exe");
    co_await update.checkUpdateResultHandle(result, false);
  }
  QStringList opened;
};

TEST_F(ShellDialogsTest, UpdateQuestionIsAnsweredByClickingAndDismissingChangesNothing) {
  start();
  // Room around the dialog, so a tap can land beside it.
  shell_->window()->resize(900, 700);
  QCoreApplication::sendPostedEvents();
  struct Case {
    const char* what;
    bool required;
    // Done in turn: "confirm", "cancel", "back" (a back request) or "outside" (a tap beside the dialog).
    QStringList presses;
    bool opens;
  };
  const Case cases[] = {
      {"confirm downloads", false, {"confirm"}, true},
      {"cancel does not", false, {"cancel"}, false},
      {"a back request dismisses without an answer", false, {"back"}, false},
      {"a tap outside dismisses without an answer", false, {"outside"}, false},
      {"a required update has no cancel and still downloads on confirm", true, {"confirm"}, true},
      {"a required update stays through a tap outside and a back request", true, {"outside", "back", "confirm"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    auto task = offerUpdate(c.required);
    QCoreApplication::processEvents();
    // The update check's own dialog, not a message dialog.
    EXPECT_EQ(dialog(), nullptr);
    UpdateDialog* shown = shell_->navigator()->findChild<UpdateDialog*>();
    ASSERT_NE(shown, nullptr);
    const QPointer<UpdateDialog> alive(shown);
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("updateTitle"))->text(),
              c.required ? QStringLiteral("需要更新") : AppLocalizations::current().discoverNewVersion());
    EXPECT_EQ(shown->cancelButton() == nullptr, c.required);
    for (const auto& press : c.presses) {
      ASSERT_TRUE(alive) << press.toStdString() << ": the dialog has gone";
      if (press == QLatin1String("back")) {
        EXPECT_TRUE(shell_->navigator()->handleBack());
      } else if (press == QLatin1String("outside")) {
        // The dialog's layer covers the navigator; its corner lies outside the dialog.
        QWidget* layer = shown;
        while (layer && layer->parentWidget() != shell_->navigator()) layer = layer->parentWidget();
        ASSERT_NE(layer, nullptr);
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
      } else {
        QAbstractButton* button =
            press == QLatin1String("confirm") ? shown->downloadButton() : shown->cancelButton();
        ASSERT_NE(button, nullptr);
        button->click();
      }
      QCoreApplication::processEvents();
    }
    awaitTask(std::move(task));
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->navigator()->depth() == 1; }, 5000))
        << "shell_->navigator()->depth(): " << shell_->navigator()->depth() << ", awaited " << 1;
    EXPECT_TRUE(exits.empty()) << "a back request on a dialog closes only the dialog";
  }
}

TEST_F(ShellDialogsTest, HomeBackGuardPopsThePageRouteThenTakesTheClosePath) {
  trayPresent_ = true;
  start();
  appSettingProvider().update([](AppSettingProps p) {
    p.minimizeOnExit = true;
    return p;
  });
  viewSizeProvider().set(QSizeF(1000, 700));
  currentPageLabelProvider().set(PageLabel::plans);
  Navigator* page = shell_->home()->pageNavigator(PageLabel::plans);
  ASSERT_NE(page, nullptr);
  page->pushRoute(new QWidget, PageTransition::none);
  ASSERT_EQ(page->depth(), 2);
  // The window's back request reaches the home page's guard, which closes the page's route.
  shell_->navigator()->handleBack();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->depth() == 1; }, 5000))
      << "page->depth(): " << page->depth() << ", awaited " << 1;
  EXPECT_TRUE(shell_->window()->isVisible());
  EXPECT_EQ(shell_->navigator()->depth(), 1) << "the home page never pops";
  // Nothing left to close: the close path hides the window.
  shell_->navigator()->handleBack();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shell_->window()->isVisible(); }, 5000))
      << "!shell_->window()->isVisible()";
  EXPECT_EQ(shell_->navigator()->depth(), 1);
  EXPECT_TRUE(exits.empty());
}

TEST_F(ShellStartup, NetworkChangesCloseTheKernelsConnectionsUnlessAVpnIsUp) {
  start();
  ASSERT_EQ(cells::read(coreStatusProvider()), CoreStatus::connected);
  const int before = recorder_->count(ActionMethod::closeConnections);
  Application::handleConnectivity(*controller_, {ConnectivityKind::wifi, ConnectivityKind::vpn});
  EXPECT_TRUE(debouncer().isPending(FunctionTag::addCheckIpNum));
  Application::handleConnectivity(*controller_, {ConnectivityKind::ethernet});
  // The local address is looked up again once the network has settled.
  EXPECT_FALSE(cells::read(localIpProvider()).has_value());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return recorder_->count(ActionMethod::closeConnections) == before + 1; }, 5000))
      << "recorder_->count(ActionMethod::closeConnections): "
      << recorder_->count(ActionMethod::closeConnections) << ", awaited " << before + 1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return cells::read(localIpProvider()).has_value(); }, 5000))
      << "cells::read(localIpProvider()).has_value()";
  debouncer().cancel(FunctionTag::addCheckIpNum);
}

}  // namespace


// A link that arrives while the window is hidden (to the tray, or minimised
// where the desktop has no tray) asks its question in the window brought up
// and raised first, over a backdrop that shows the page, not a flat fill.
TEST_F(ShellStartup, AQuestionWhileTheWindowIsHiddenShowsAndRaisesTheWindowFirst) {
  start();
  controller_->initLink();
  auto* main = shell_->window();
  main->resize(900, 640);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "hidden to the tray" : "minimised");
    trayPresent_ = tray;
    // Another window has the focus when the window goes.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    hideWindow();
    // What a second start hands over (the single-instance forwarding).
    appLinks().deliver(QStringLiteral("norvale://install-config?url=https%3A%2F%2Fsub.example%2Fs"));
    CommonDialog* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          question = main->findChild<CommonDialog*>();
          return question && question->isVisible() && main->isVisible() && !main->isMinimized();
        },
        5000))
        << "the question waits in a window the user cannot see";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, 5000))
        << "the window was not raised over the other one";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell_->navigator()->isAnimating(); }, 5000));
    const QRect dialog(question->mapTo(main, QPoint(0, 0)), question->size());
    EXPECT_TRUE(main->rect().contains(dialog)) << "the question lies outside the window";
    // Beside the question, the page shows through its backdrop: a flat fill
    // has one colour there, the page many.
    const QImage seen = main->grab().toImage();
    const QWidget* layer = shell_->navigator();
    const QRect backdrop(layer->mapTo(main, QPoint(0, 0)), layer->size());
    QSet<QRgb> colours;
    for (int y = backdrop.top(); y <= backdrop.bottom(); y += 4) {
      for (int x = backdrop.left(); x <= backdrop.right(); x += 4) {
        if (!dialog.adjusted(-8, -8, 8, 8).contains(x, y)) colours.insert(seen.pixel(x, y) & 0xF0F0F0);
      }
    }
    EXPECT_GT(colours.size(), 8) << "the backdrop beside the question is flat (window " << seen.width() << "x"
                                 << seen.height() << ", question at " << dialog.x() << "," << dialog.y() << " "
                                 << dialog.width() << "x" << dialog.height() << ")";
    EXPECT_TRUE(question->isAncestorOf(QApplication::focusWidget())) << "the keyboard is not in the question";
    qobject_cast<QAbstractButton*>(question->actions().front())->click();
    const QPointer<CommonDialog> gone(question);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 5000)) << "the question did not close";
  }
}

// A start hidden in the tray, signed in, the home's blurred notice opened in
// the window that was never shown (which took its stored size meanwhile, and
// a change of theme): each way of asking for the window shows and raises it at
// once, with the notice over a backdrop that shows the page and the keyboard
// in the notice (in the question a link asks over it).
struct ShowRoad {
  const char* what;
  std::function<void(AppController&)> ask;
  // The road asks a question of its own over the notice.
  bool asks = false;
};

class HiddenStartRoads : public ShellStartup, public ::testing::WithParamInterface<ShowRoad> {};

TEST_P(HiddenStartRoads, ShowTheNoticeOpenedWhileTheWindowWasNeverShown) {
  trayPresent_ = true;
  build(true);
  shell_->startAfterFirstFrame([] {});
  awaitTask(controller_->init());
  controller_->initLink();
  QWidget* main = shell_->window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->home() != nullptr; }, 5000));
  main->resize(900, 640);
  Navigator* page = shell_->home()->pageNavigator(PageLabel::home);
  ASSERT_TRUE(page);
  auto* ok = new TextButton(QStringLiteral("OK"));
  auto* notice = new CommonDialog(QStringLiteral("Notice"), new QLabel(QStringLiteral("text")), {ok});
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = false;
  page->showModalRoute(notice, options);
  themeSettingProvider().update([](ThemeProps p) {
    p.themeMode = ThemeMode::dark;
    return p;
  });
  QCoreApplication::processEvents();
  ASSERT_FALSE(main->isVisible());

  // Another window has the focus when the window is asked for.
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  GetParam().ask(*controller_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible() && notice->isVisible(); }, 5000))
      << "the window or its notice stayed hidden";
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, 5000))
      << "the window was not raised over the other one";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isAnimating() && !shell_->navigator()->isAnimating(); }, 5000));
  QWidget* top = notice;
  if (GetParam().asks) {
    // The window's own dialog, not the notice of the page inside it.
    const auto question = [&]() -> QWidget* {
      for (auto* d : shell_->navigator()->findChildren<CommonDialog*>())
        if (Navigator::of(d) == shell_->navigator()) return d;
      return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() && question()->isVisible(); }, 5000));
    top = question();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell_->navigator()->isAnimating(); }, 5000));
  }
  const QRect dialog(top->mapTo(main, QPoint(0, 0)), top->size());
  EXPECT_TRUE(main->rect().contains(dialog)) << "the dialog lies outside the window";
  // Beside the dialog the page shows through its backdrop: a flat fill has one colour there, the page many.
  const QImage seen = main->grab().toImage();
  const QWidget* layer = shell_->navigator();
  const QRect backdrop(layer->mapTo(main, QPoint(0, 0)), layer->size());
  QSet<QRgb> colours;
  for (int y = backdrop.top(); y <= backdrop.bottom(); y += 4) {
    for (int x = backdrop.left(); x <= backdrop.right(); x += 4) {
      if (!dialog.adjusted(-8, -8, 8, 8).contains(x, y)) colours.insert(seen.pixel(x, y) & 0xF0F0F0);
    }
  }
  EXPECT_GT(colours.size(), 8) << "the backdrop beside the dialog is flat";
  EXPECT_TRUE(top->isAncestorOf(QApplication::focusWidget())) << "the keyboard is not in the dialog";
  themeSettingProvider().update([](ThemeProps p) {
    p.themeMode = ThemeMode::light;
    return p;
  });
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, HiddenStartRoads,
    ::testing::Values(
        ShowRoad{"trayClick", [](AppController& c) { Application::trayActions(c).show(); }},
        ShowRoad{"trayMenuShow",
                 [](AppController& c) {
                   TrayMenu::build(cells::read(trayStateProvider()), Application::trayActions(c)).front().action();
                 }},
        ShowRoad{"viewHotKey", [](AppController& c) { Application::runHotAction(c, HotAction::view); }},
        // What the running client hears when the user starts it again.
        ShowRoad{"plainSecondStart", [](AppController&) { Q_EMIT singleInstanceLock().showAsked(); }},
        ShowRoad{"linkOfASecondStart",
                 [](AppController&) {
                   appLinks().deliver(QStringLiteral("norvale://install-config?url=https%3A%2F%2Fsub.example%2Fs"));
                 },
                 true}),
    [](const ::testing::TestParamInfo<ShowRoad>& info) { return std::string(info.param.what); });

// A start hidden in the tray that asks something while its gate still loads
// (a link handed over, an update found): the question shows the window with
// the gate's loading screen under it. The home that loads under the question
// shows through its backdrop, and the home's notice that opens under it leaves
// it the keyboard: Escape answers the question, Tab stays in it, and once it
// has gone the keyboard goes into the notice.
struct EarlyAsk {
  const char* what;
  std::function<QCoro::Task<>(AppController&)> ask;
};

void PrintTo(const EarlyAsk& ask, std::ostream* out) { *out << ask.what; }

class EarlyAsks : public ShellStartup, public ::testing::WithParamInterface<EarlyAsk> {};

TEST_P(EarlyAsks, TheQuestionKeepsTheKeyboardOverTheHomeThatLoadsUnderIt) {
  trayPresent_ = true;
  auto config = std::make_shared<Completer<bool>>();
  auto steps = quickGate();
  steps.fetchConfig = [config]() -> QCoro::Task<bool> { co_return co_await config->future(); };
  build(true, Application::GateStart::atOnce, std::move(steps));
  shell_->startAfterFirstFrame([] {});
  awaitTask(controller_->init());
  controller_->initLink();
  QWidget* main = shell_->window();
  main->resize(900, 640);
  ASSERT_FALSE(main->isVisible());
  ASSERT_EQ(shell_->home(), nullptr);
  // The window's own dialog.
  const auto asked = [&]() -> QWidget* {
    for (auto* d : shell_->navigator()->findChildren<QWidget*>()) {
      if ((qobject_cast<CommonDialog*>(d) || qobject_cast<UpdateDialog*>(d)) && Navigator::of(d) == shell_->navigator())
        return d;
    }
    return nullptr;
  };
  auto asking = GetParam().ask(*controller_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->isVisible() && asked() && asked()->isVisible(); }, 5000))
      << "the question waits in a window the user cannot see";
  const QPointer<QWidget> question = asked();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shell_->navigator()->isAnimating(); }, 5000));

  config->complete(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->home() && shell_->home()->isVisible(); }, 5000));
  Navigator* page = shell_->home()->pageNavigator(PageLabel::home);
  ASSERT_TRUE(page);
  auto* ok = new TextButton(QStringLiteral("OK"));
  const QPointer<QWidget> notice = new CommonDialog(QStringLiteral("Notice"), new QLabel(QStringLiteral("text")), {ok});
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = false;
  page->showModalRoute(notice, options);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isAnimating(); }, 5000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));

  EXPECT_TRUE(question->isAncestorOf(QApplication::focusWidget())) << "the keyboard left the question";
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(question->isAncestorOf(QApplication::focusWidget())) << "Tab left the question";
  }
  // Beside the question, the home shows through its backdrop: the loading
  // screen it was taken of is a flat fill there, the home many colours.
  const auto backdropColours = [&] {
    const QRect dialog(question->mapTo(main, QPoint(0, 0)), question->size());
    const QImage seen = main->grab().toImage();
    const QWidget* layer = shell_->navigator();
    const QRect backdrop(layer->mapTo(main, QPoint(0, 0)), layer->size());
    QSet<QRgb> colours;
    for (int y = backdrop.top(); y <= backdrop.bottom(); y += 4) {
      for (int x = backdrop.left(); x <= backdrop.right(); x += 4) {
        if (!dialog.adjusted(-8, -8, 8, 8).contains(x, y)) colours.insert(seen.pixel(x, y) & 0xF0F0F0);
      }
    }
    return colours.size();
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return backdropColours() > 8; }, 5000))
      << "the backdrop beside the question is still the loading screen";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return question.isNull(); }, 5000)) << "Escape did not answer the question";
  ASSERT_TRUE(notice && notice->isVisible()) << "Escape closed the notice below";
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ok; }, 5000))
      << "the keyboard did not go into the notice";
  awaitTask(std::move(asking));
}

INSTANTIATE_TEST_SUITE_P(
    BeforeTheHome, EarlyAsks,
    ::testing::Values(EarlyAsk{"linksQuestion",
                               [](AppController&) -> QCoro::Task<> {
                                 appLinks().deliver(
                                     QStringLiteral("norvale://install-config?url=https%3A%2F%2Fsub.example%2Fs"));
                                 co_return;
                               }},
                      EarlyAsk{"updateDialog",
                               [](AppController& c) -> QCoro::Task<> {
                                 auto dialog = c.ports().dialogs->showUpdateDialog(false, QStringLiteral("9.9.9"),
                                                                                   QStringLiteral("notes"));
                                 co_await std::move(dialog);
                               }}),
    [](const ::testing::TestParamInfo<EarlyAsk>& info) { return std::string(info.param.what); });

// A silent start with auto-run, against a kernel that refuses the listener:
// the reason is told in the window when the user opens it from the tray.
TEST_F(ShellStartup, ASilentStartsRefusedListenerIsToldWhenTheWindowIsOpened) {
  ManualTimers clock;
  noticeTimers_ = &clock;
  trayPresent_ = true;
  const QString faults = home_.filePath(QStringLiteral("faults"));
  QFile file(faults);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("startListener=false\n");
  file.close();
  qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults.toUtf8());
  build(true);
  appSettingProvider().update([](AppSettingProps p) {
    p.autoRun = true;
    return p;
  });
  bool started = false;
  shell_->startAfterFirstFrame([&] { started = true; });
  ASSERT_TRUE(started);
  awaitTask(controller_->init());
  qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
  EXPECT_FALSE(shell_->window()->isVisible());
  EXPECT_FALSE(cells::read(isStartProvider()));
  clock.advance(std::chrono::seconds(7));
  // The tray's "show".
  awaitTask(controller_->updateVisible());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return visibleNotice() ==
               QStringLiteral("The proxy was not started: the kernel did not start listening on the proxy port.");
      },
      5000))
      << "the window opened shows nothing of the refused start: '" << visibleNotice().toStdString() << "'";
}

// The kernel lost while the proxy is off and the window cannot be seen (a
// silent start never shown yet, or hidden to the tray after it was): the loss
// is told in the window once the user opens it from the tray, with its Start.
class KernelLostHidden : public ShellStartup, public ::testing::WithParamInterface<bool> {
 protected:
  // The shell's window port, where the application is in the foreground only
  // while its window can be seen, as on a desktop (offscreen, it always is).
  class SeenWindow final : public WindowPort {
   public:
    SeenWindow(std::shared_ptr<WindowPort> port, QWidget* window) : port_(std::move(port)), window_(window) {}
    QCoro::Task<> show() override { return port_->show(); }
    QCoro::Task<> hide() override { return port_->hide(); }
    QCoro::Task<std::optional<bool>> isVisible() override { return port_->isVisible(); }
    [[nodiscard]] bool isResumed() const override { return window_->isVisible() && !window_->isMinimized(); }
    void exitProcess(int code) override { port_->exitProcess(code); }
    void popToFirstRoute() override { port_->popToFirstRoute(); }

   private:
    std::shared_ptr<WindowPort> port_;
    QWidget* window_;
  };
};

TEST_P(KernelLostHidden, IsToldWhenTheWindowIsOpened) {
  const bool silent = GetParam();
  ManualTimers clock;
  noticeTimers_ = &clock;
  trayPresent_ = true;
  build(silent);
  controller_->ports().window = std::make_shared<SeenWindow>(controller_->ports().window, shell_->window());
  bool started = false;
  shell_->startAfterFirstFrame([&] { started = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, 5000));
  awaitTask(controller_->init());
  if (!silent) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell_->window()));
    hideWindow();
  }
  ASSERT_FALSE(shell_->window()->isVisible());
  const qint64 pid = bridge_->service->kernelProcessId();
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.coreStatus == CoreStatus::disconnected; }, 30000));
  // Longer than a notice's time passes before the user looks.
  clock.advance(std::chrono::seconds(7));
  // The tray's "show".
  awaitTask(controller_->updateVisible());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return visibleNotice() == AppLocalizations::current().proxyStateKernelStopped(); }, 5000))
      << "the window opened shows nothing of the lost kernel: '" << visibleNotice().toStdString() << "'";
  const Toast* toast = shell_->status()->toast();
  ASSERT_TRUE(toast->message().actionState.has_value());
  EXPECT_EQ(toast->message().actionState->label, AppLocalizations::current().start());
}

INSTANTIATE_TEST_SUITE_P(Windows, KernelLostHidden, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "SilentStartNeverShown" : "HiddenToTheTray");
});

// A notice raised while the window is built (a hot key another program holds)
// waits for the window's first frame: its three seconds start once it can be
// seen, however long the start-up took before.
TEST_F(ShellStartup, AStartUpNoticeRaisedBeforeTheFirstFrameGetsItsFullTimeOnScreen) {
  ManualTimers clock;
  noticeTimers_ = &clock;
  constexpr std::uint32_t kKeyA = 0x00070004;
  storedHotKeys_ = {HotKeyAction{HotAction::start, kKeyA, {KeyboardModifier::control}}};
  keys_.takeByAnotherProgram(kKeyA, {KeyboardModifier::control});
  build();
  ASSERT_EQ(queue_->queuedCount(), 1u) << "the refused hot key was not told";
  EXPECT_TRUE(queue_->held());
  // A slow start-up: longer than the notice's time passes before any frame.
  clock.advance(std::chrono::seconds(7));
  const QString text = AppLocalizations::current().hotkeyRefused() + QStringLiteral(": Start/Stop (CTRL+A)");
  bool started = false;
  shell_->startAfterFirstFrame([&] { started = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, 5000)) << "no first frame";
  ASSERT_TRUE(QTest::qWaitFor([&] { return visibleNotice() == text; }, 5000))
      << "the notice is not on screen: '" << visibleNotice().toStdString() << "'";
  clock.advance(std::chrono::milliseconds(2999));
  EXPECT_EQ(visibleNotice(), text);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return visibleNotice().isEmpty(); }, 5000));
  awaitTask(controller_->init());
}
