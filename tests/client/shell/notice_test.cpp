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
#include "account_shell.h"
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

using account_shell::shownRect;

// The controls of `page` that show and lie under `card`, by class and name.
std::string controlsUnder(const QWidget* card, const QWidget* page) {
  QStringList covered;
  const QRect cardRect = rectInWindow(card);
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

class NoticeShell : public account_shell::AccountShell {
 protected:
  void SetUp() override {
    AccountShell::SetUp();
    if (IsSkipped()) return;
    // While this file exists, the stand-in kernel refuses what it names.
    faults_ = home_.filePath(QStringLiteral("faults"));
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults_.toUtf8());
    StateLayer::forgetLastInput();
    prepare();
    build();
    attachWindowPort();
    awaitTask(controller_->init());
    show(1024, 720);
    QApplication::setActiveWindow(shell_->window());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !queue_->held() && power() != nullptr; }, 10000))
        << "the account home shows no power button";
  }
  void TearDown() override {
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    AccountShell::TearDown();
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
    wear(language, scale, brightness);
    shell_->window()->resize(width, 720);
    rest();
  }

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
    EXPECT_FALSE(shownRect(power()).intersects(rectInWindow(shown)))
        << "the notice lies over the power button";
    EXPECT_EQ(controlsUnder(shown, shell_->navigator()), "")
        << "controls of the home under the notice";
    EXPECT_TRUE(shell_->window()->rect().contains(rectInWindow(shown)));
    EXPECT_FALSE(shown->shownLines().join(QString()).contains(QChar(0x2026)))
        << "the notice's text is cut";

    // A settings page opened from the tools: its first switch too.
    Navigator* pages = shell_->home()->pageNavigator(shell_->home()->shownLabel());
    ASSERT_NE(pages, nullptr);
    Route* settings = pages->pushRoute(tool_pages::application());
    rest();
    const auto switches = settings->frame()->findChildren<CommonSwitch*>();
    ASSERT_FALSE(switches.isEmpty());
    EXPECT_FALSE(shownRect(switches.first()).intersects(rectInWindow(shown)))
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
      EXPECT_TRUE(rectInWindow(shown).contains(rectInWindow(close)));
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
    EXPECT_EQ(shownRect(power()), rectInWindow(power())) << "the power button is not wholly in view";
    ASSERT_TRUE(QTest::qWaitFor([] { return cells::read(isStartProvider()); }, 20000))
        << "Start started nothing";
    awaitTask(controller_->updateStatus(false));
    rest();
  }
}

}  // namespace notice_shell
