// The notices that stay until the user closes them, in the window as it is
// built: a close control that the pointer and the keyboard reach, a card that
// covers no control of the page (the account home's power button, a settings
// page's first switch) in any language, width, brightness and text scale, and
// the keyboard where the user expects it after the card goes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/splash_page.h"
#include "app/application.h"
#include "common/one_shot_timers.h"
#include "common/window.h"
#include "controller/controller_fixture.h"
#include "dialog_sight.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "manager/status_manager.h"
#include "manager/window_manager.h"
#include "pages/home/home_page.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/message_queue.h"
#include "views/tools/tool_pages.h"
#include "widgets/effects/state_layer.h"
#include "widgets/list/controls.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/theme.h"

// Named: the shell's tests are built as one unit.
namespace notice_shell {

// A gate that finds a stored login at once, so the home shell shows from the start.
SplashGateSteps signedIn() {
  SplashGateSteps steps;
  steps.fetchConfig = []() -> QCoro::Task<bool> { co_return true; };
  steps.loadAuth = []() -> QCoro::Task<> { co_return; };
  steps.loadVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("0.1.0"); };
  steps.checkForUpdate = [](const QString&) { return std::optional<UpdateCheckResult>(); };
  steps.isLoggedIn = [] { return true; };
  steps.checkLogin = []() -> QCoro::Task<SessionCheck> { co_return SessionCheck::valid; };
  steps.logout = []() -> QCoro::Task<> { co_return; };
  steps.importSubscription = []() -> QCoro::Task<bool> { co_return false; };
  return steps;
}

QRect inWindow(const QWidget* part) {
  return {part->mapTo(part->window(), QPoint()), part->size()};
}

// What the window shows of `part`: its rectangle cut by every parent's (a
// row scrolled out of its list shows nothing).
QRect shownRect(const QWidget* part) {
  QRect shown = inWindow(part);
  for (const QWidget* p = part->parentWidget(); p; p = p->parentWidget()) shown &= inWindow(p);
  return shown;
}

// The controls of `page` that show and lie under `card`, by class and name.
std::string controlsUnder(const QWidget* card, const QWidget* page) {
  QStringList covered;
  const QRect cardRect = inWindow(card);
  for (const QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (shownRect(w).intersects(cardRect))
      covered << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                     w->objectName();
  }
  return covered.join(QStringLiteral(", ")).toStdString();
}

// The card's own Tab stop that closes it: a shown button that is not its action.
QAbstractButton* closeControl(const Toast* card) {
  for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
    if (button != static_cast<QAbstractButton*>(card->actionButton()) && button->isVisible() &&
        (button->focusPolicy() & Qt::TabFocus))
      return button;
  }
  return nullptr;
}

class NoticeShell : public ControllerE2E {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    // While this file exists, the stand-in kernel refuses what it names.
    faults_ = home_.filePath(QStringLiteral("faults"));
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults_.toUtf8());
    frameClock().setManual(true);
    StateLayer::forgetLastInput();
    auto config = settings();
    config.appSetting.autoRun = false;
    replaceSettings(config);
    makeController();
    queue_ = std::make_unique<MessageQueue>(clock_);
    globalState().setMessageQueue(queue_.get());
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_, nullptr, signedIn());
    window().attach(shell_->window());
    auto port = std::make_shared<ShellWindow>([](int) {}, [] { return false; });
    port->setRootNavigator(shell_->navigator());
    controller_->ports().window = port;
    awaitTask(controller_->init());
    shell_->window()->resize(1024, 720);
    shell_->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell_->window()));
    QApplication::setActiveWindow(shell_->window());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !queue_->held() && power() != nullptr; }, 10000))
        << "the account home shows no power button";
  }
  void TearDown() override {
    if (controller_ && cells::read(isStartProvider())) awaitTask(controller_->updateStatus(false));
    globalState().setMessageQueue(nullptr);
    shell_.reset();
    queue_.reset();
    theme().setTextScale(1.0);
    theme().setBrightness(Brightness::light);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    frameClock().setManual(false);
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    ControllerE2E::TearDown();
  }

  // Runs what is queued and steps the frame clock past every move and fade.
  static void rest() {
    for (int i = 0; i < 12; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  [[nodiscard]] QWidget* power() const {
    if (!shell_ || !shell_->home()) return nullptr;
    auto* home = shell_->home()->findChild<AccelHomeView*>();
    return home && home->powerButton()->isVisible() ? home->powerButton() : nullptr;
  }

  [[nodiscard]] Toast* card() const {
    Toast* shown = shell_->status()->toast();
    return shown && shown->isVisible() ? shown : nullptr;
  }

  // The notice of a lost kernel, with its Start, as the controller raises it.
  QString raiseStayingNotice() {
    const QString id = globalState().showNotifier(
        AppLocalizations::messageForKey(QStringLiteral("kernelLost")),
        MessageAction{AppLocalizations::current().start(), [this] { ++starts_; }},
        MessageQueue::Stay::untilDismissed);
    rest();
    return id;
  }

  void look(const char* language, int width, double scale, Brightness brightness) {
    for (const auto& entry : language_sight::languages())
      if (entry.name == std::string(language)) AppLocalizations::load(entry.locale);
    theme().setTextScale(scale);
    theme().setBrightness(brightness);
    shell_->window()->resize(width, 720);
    rest();
  }

  ManualTimers clock_;
  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
  QString faults_;
  int starts_ = 0;
};

struct Look {
  const char* language;
  int width;
  double scale;
  Brightness brightness;
};

// The narrowest window with the largest text (the longest lines: Russian) and
// the widest with the common text, each light and dark.
const Look kLooks[] = {
    {"ru", 380, 1.4, Brightness::dark},     {"ru", 380, 1.4, Brightness::light},
    {"ja", 380, 1.4, Brightness::dark},     {"zh_CN", 380, 1.0, Brightness::light},
    {"en", 600, 1.4, Brightness::dark},     {"en", 1024, 1.0, Brightness::light},
    {"zh_CN", 1024, 1.4, Brightness::dark},
};

// The notice takes room above the page: no control of the account home (the
// power button first) nor of a settings page lies under it, and its text is
// whole.
TEST_F(NoticeShell, AStayingNoticeCoversNoControlOfThePage) {
  for (const Look& l : kLooks) {
    SCOPED_TRACE(std::string(l.language) + " " + std::to_string(l.width) + " px, " +
                 std::to_string(l.scale) + (l.brightness == Brightness::dark ? " dark" : " light"));
    look(l.language, l.width, l.scale, l.brightness);
    const QString id = raiseStayingNotice();
    Toast* shown = card();
    ASSERT_NE(shown, nullptr) << "no notice shows";
    ASSERT_NE(power(), nullptr);
    EXPECT_FALSE(shownRect(power()).intersects(inWindow(shown)))
        << "the notice lies over the power button";
    EXPECT_EQ(controlsUnder(shown, shell_->navigator()), "")
        << "controls of the home under the notice";
    EXPECT_TRUE(shell_->window()->rect().contains(inWindow(shown)));
    EXPECT_FALSE(shown->shownLines().join(QString()).contains(QChar(0x2026)))
        << "the notice's text is cut";

    // A settings page opened from the tools: its first switch too.
    Navigator* pages = shell_->home()->pageNavigator(shell_->home()->shownLabel());
    ASSERT_NE(pages, nullptr);
    Route* settings = pages->pushRoute(tool_pages::application());
    rest();
    const auto switches = settings->frame()->findChildren<CommonSwitch*>();
    ASSERT_FALSE(switches.isEmpty());
    EXPECT_FALSE(shownRect(switches.first()).intersects(inWindow(shown)))
        << "the notice lies over the first switch";
    EXPECT_EQ(controlsUnder(shown, settings->frame()), "")
        << "controls of the settings page under the notice";
    pages->popRoute(settings);
    rest();
    queue_->cancelMessage(id);
    rest();
  }
}

// The close control is a Tab stop with a ring that stands out; Return, Space,
// Escape and a click close the notice, which runs nothing; the keyboard goes
// back where it was before it went into the notice.
TEST_F(NoticeShell, TheCloseControlClosesTheNoticeByKeysAndPointer) {
  struct Case {
    const char* how;
    std::function<void(QAbstractButton* close, Toast* card)> close;
  };
  const Case cases[] = {
      {"Return", [](QAbstractButton* close, Toast*) { QTest::keyClick(close, Qt::Key_Return); }},
      {"Space", [](QAbstractButton* close, Toast*) { QTest::keyClick(close, Qt::Key_Space); }},
      {"Escape on the close control",
       [](QAbstractButton* close, Toast*) { QTest::keyClick(close, Qt::Key_Escape); }},
      {"Escape on the action",
       [](QAbstractButton*, Toast* card) {
         auto* action = static_cast<QWidget*>(card->actionButton());
         action->setFocus(Qt::TabFocusReason);
         QTest::keyClick(action, Qt::Key_Escape);
       }},
      {"a click", [](QAbstractButton* close, Toast*) { QTest::mouseClick(close, Qt::LeftButton); }},
  };
  for (const Look& l : {kLooks[0], kLooks[5]}) {
    look(l.language, l.width, l.scale, l.brightness);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(l.language) + " " + c.how);
      const QString id = raiseStayingNotice();
      Toast* shown = card();
      ASSERT_NE(shown, nullptr);
      QAbstractButton* close = closeControl(shown);
      ASSERT_NE(close, nullptr) << "the notice has no close control";
      EXPECT_TRUE(inWindow(shown).contains(inWindow(close)));
      // From the power button, Tab alone reaches it.
      power()->setFocus(Qt::TabFocusReason);
      QTest::keyClick(power(), Qt::Key_Tab);
      int tabs = 0;
      while (QApplication::focusWidget() != close && QApplication::focusWidget() != power() &&
             ++tabs < 60)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), close) << "Tab never reaches the close control";
      // The notice comes first, before the page: Tab goes on to the window's
      // first stop, and Shift+Tab from there comes back.
      QWidget* first = shell_->window()->nextInFocusChain();
      while (first != shell_->window() && !isTabStop(first, shell_->window()))
        first = first->nextInFocusChain();
      QTest::keyClick(close, Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), first)
          << "Tab left the notice for elsewhere than the window's first stop";
      EXPECT_TRUE(shell_->navigator()->isAncestorOf(QApplication::focusWidget()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      EXPECT_EQ(QApplication::focusWidget(), close);
      rest();
      EXPECT_TRUE(ringStandsOut(close)) << "no ring shows on the close control";
      // The keyboard came into the notice from the power button.
      power()->setFocus(Qt::TabFocusReason);
      close->setFocus(Qt::TabFocusReason);
      c.close(close, shown);
      rest();
      EXPECT_FALSE(queue_->holds(id)) << "the notice stays";
      EXPECT_EQ(card(), nullptr);
      EXPECT_EQ(starts_, 0) << "closing ran the action";
      EXPECT_EQ(QApplication::focusWidget(), power())
          << "the keyboard went elsewhere than where it came from";
    }
  }
}

// The notice of a refused start, its Start pressed on the keyboard: the
// keyboard goes to the power button, which shows the start, never to the side
// bar or the bottom bar.
TEST_F(NoticeShell, AfterTheNoticesStartTheKeyboardIsOnThePowerButton) {
  for (const Look& l : {kLooks[0], kLooks[5]}) {
    SCOPED_TRACE(l.language);
    look(l.language, l.width, l.scale, l.brightness);
    {
      QFile faults(faults_);
      ASSERT_TRUE(faults.open(QIODevice::WriteOnly));
      faults.write("startListener=false\n");
    }
    awaitTask(controller_->updateStatus(true));
    rest();
    QFile::remove(faults_);
    Toast* shown = card();
    ASSERT_NE(shown, nullptr) << "the refused start tells nothing";
    QWidget* start = shown->actionButton();
    ASSERT_NE(start, nullptr);
    // The user came to the notice by Shift+Tab from the foot of the page,
    // scrolled to its end.
    for (QWidget* p = power()->parentWidget(); p; p = p->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(p))
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    start->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(start, Qt::Key_Return);
    rest();
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), power())
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
    EXPECT_EQ(shownRect(power()), inWindow(power())) << "the power button is not wholly in view";
    ASSERT_TRUE(QTest::qWaitFor([] { return cells::read(isStartProvider()); }, 20000))
        << "Start started nothing";
    awaitTask(controller_->updateStatus(false));
    rest();
  }
}

}  // namespace notice_shell
