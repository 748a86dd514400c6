// An open dialog holds the keyboard and the pointer of the window as it is
// built, whatever changes beneath it: the gate switching screens (its loads
// ending, a sign-in ending, a session the panel ended), a notice arriving. The
// keyboard stays on the dialog's marked button, typed keys and Tab stay
// inside it, Return presses its button; the notice strip above the page lies
// under its barrier and takes no press until it closes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "account/auth/auth_service.h"
#include "account_views/home/home_view.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/login_page.h"
#include "account_widgets/splash_page.h"
#include "app/application.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/window.h"
#include "account_shell.h"
#include "controller/controller_fixture.h"
#include "controller/ui_ports.h"
#include "dialog_sight.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "pages/home/home_page.h"
#include "state/message_queue.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/effects/state_layer.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/notice/notice_room.h"
#include "widgets/notice/toast.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/icons/icon.h"

// Named: the shell's tests are built as one unit.
namespace dialog_hold {

// The gate's loads wait for the test: the configuration comes on `release()`,
// and the stored login is `signedIn`.
struct HeldGate {
  Completer<bool> config;
  bool signedIn = false;

  SplashGateSteps steps() {
    SplashGateSteps s = account_shell::quickGate();
    s.fetchConfig = [c = config]() -> QCoro::Task<bool> { co_return co_await c.future(); };
    s.isLoggedIn = [this] { return signedIn; };
    return s;
  }
};

QCoro::Task<> keepAnswer(QCoro::Task<std::optional<bool>> task, std::shared_ptr<std::optional<std::optional<bool>>> out) {
  *out = co_await std::move(task);
}

class DialogHold : public account_shell::AccountShell {
 protected:
  void SetUp() override {
    AccountShell::SetUp();
    if (IsSkipped()) return;
    StateLayer::forgetLastInput();
    prepare();
  }

  // The window with the gate held on its loading screen, shown and active.
  void open() {
    build(gate_.steps());
    awaitTask(controller_->init());
    show(900, 720);
    QApplication::setActiveWindow(shell_->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell_->window()));
    rest();
  }

  // The update check's question, as the controller asks it; its answer lands in `answer`.
  UpdateDialog* offerUpdate(bool required = false) {
    answer_ = std::make_shared<std::optional<std::optional<bool>>>();
    runDetached(keepAnswer(controller_->ports().dialogs->showUpdateDialog(required, QStringLiteral("9.9.9"),
                                                                           QStringLiteral("notes")),
                           answer_),
                QStringLiteral("update question"));
    rest();
    return shell_->navigator()->findChild<UpdateDialog*>();
  }

  // Presses the pointer where `part` shows in the window: whatever lies on top there takes it.
  void pressOn(const QWidget* part) const {
    QWidget* main = shell_->window();
    const QPoint at = part->mapTo(main, part->rect().center());
    QWidget* hit = main->childAt(at);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(main, at));
    QCoreApplication::processEvents();
  }

  static void press(Qt::Key key) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "the keyboard is nowhere";
    QTest::keyClick(at, key);
    QCoreApplication::processEvents();
  }

  static void type(const QString& text) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "the keyboard is nowhere";
    QTest::keyClicks(at, text);
    QCoreApplication::processEvents();
  }

  // The dialog holds the keyboard on its marked download button: Tab goes
  // round its own stops only, typed keys reach nothing beneath it.
  void expectHeld(UpdateDialog* dialog) {
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, dialog->downloadButton())
        << "the keyboard is on " << (focused ? focused->metaObject()->className() : "nothing") << [&] {
             std::string path;
             for (const QWidget* w = focused; w; w = w->parentWidget())
               path += std::string(" < ") + w->metaObject()->className() + ":" + w->objectName().toStdString();
             return path;
           }();
    EXPECT_EQ(markedButtons(shell_->window()), std::vector<QAbstractButton*>{dialog->downloadButton()})
        << "not exactly the button Return presses is marked";
    EXPECT_TRUE(markStandsOut(dialog->downloadButton()));
    // Round and back again, to where it started.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab}) {
      press(key);
      EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << "Tab left the dialog";
    }
    const int depth = shell_->navigator()->depth();
    type(QStringLiteral("typed"));
    EXPECT_EQ(shell_->navigator()->depth(), depth) << "a key opened a page beneath the dialog";
    if (LoginPage* login = shell_->gate()->loginPage()) {
      EXPECT_TRUE(login->form()->email().isEmpty()) << "typed keys reached the sign-in form";
      EXPECT_TRUE(login->form()->password().isEmpty()) << "typed keys reached the sign-in form";
    }
    EXPECT_EQ(QApplication::focusWidget(), dialog->downloadButton());
  }

  HeldGate gate_;
  std::shared_ptr<std::optional<std::optional<bool>>> answer_;
};

// The screen beneath the update question changes by each road a user meets;
// the question keeps the keyboard through it and Return answers it. Once it
// closes, the screen beneath takes the keyboard as a screen just shown does.
TEST_F(DialogHold, TheScreenBeneathChangesAndTheQuestionKeepsTheKeyboard) {
  struct Case {
    const char* what;
    bool signedIn;
    // Before the question: the gate's loads end, or not yet.
    bool loadedFirst;
    // Beneath the question.
    std::function<void()> change;
    // What shows once it did.
    const char* screen;
  };
  const Case cases[] = {
      {"the gate's loads end on the sign-in page", false, false,
       [this] { gate_.config.complete(true); }, "login"},
      {"the gate's loads end on the home", true, false, [this] { gate_.config.complete(true); },
       "home"},
      {"a sign-in ends", false, true,
       [this] { runDetached(shell_->gate()->gate()->handleLoginSuccess(), QStringLiteral("sign-in")); },
       "home"},
      {"the panel ends the session", true, true,
       [] {
         Q_EMIT AuthService::events().sessionExpired();
         Q_EMIT AuthService::events().loggedOut();
       },
       "login"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gate_ = HeldGate{};
    gate_.signedIn = c.signedIn;
    shell_.reset();
    open();
    if (c.loadedFirst) {
      gate_.config.complete(true);
      rest();
    }
    UpdateDialog* dialog = offerUpdate();
    ASSERT_NE(dialog, nullptr);
    const QPointer<UpdateDialog> alive(dialog);
    expectHeld(dialog);

    c.change();
    rest();
    ASSERT_TRUE(alive) << "the question went with the screen beneath it";
    const bool login = shell_->gate()->loginPage() != nullptr;
    ASSERT_EQ(login ? "login" : "home", std::string(c.screen));
    expectHeld(dialog);

    press(Qt::Key_Return);
    rest();
    if (!answer_->has_value()) {
      ADD_FAILURE() << "Return did not answer the question";
      continue;
    }
    EXPECT_EQ(**answer_, std::optional<bool>(true)) << "Return pressed another button";
    if (LoginPage* page = shell_->gate()->loginPage()) {
      // The sign-in page beneath takes the keyboard once the question has gone.
      type(QStringLiteral("demo@lumvik.test"));
      EXPECT_EQ(page->form()->email(), QStringLiteral("demo@lumvik.test"));
    }
  }
}

// A notice with an action above the page: while a dialog is open it lies
// under the dialog's barrier (darker), and a press on its Start or its close
// is a press on that barrier: it runs nothing and leaves the notice, a
// required question open with the keyboard, and dismisses one that may be
// dismissed. A notice that arrives meanwhile lies there too. Once the dialog
// has closed, Start works.
TEST_F(DialogHold, TheNoticeStripLiesUnderAnOpenDialog) {
  gate_.signedIn = true;
  gate_.config.complete(true);
  open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return power() != nullptr; }, 10000)) << "the account home shows";
  int starts = 0;
  const auto raise = [&](const QString& text) {
    globalState().showNotifier(text, MessageAction{AppLocalizations::current().start(), [&] { ++starts; }},
                               MessageQueue::Stay::untilDismissed);
    rest();
    Toast* card = shell_->status()->toast();
    return card && card->isVisible() ? card : nullptr;
  };
  // Beside the card's text, on its ground.
  const auto lightnessOf = [&](const Toast* card) {
    const QPoint at = card->mapTo(shell_->window(), QPoint(card->width() / 2, 3));
    return shell_->window()->grab().toImage().pixelColor(at).lightness();
  };
  QPointer<Toast> card = raise(AppLocalizations::messageForKey(QStringLiteral("kernelLost")));
  ASSERT_TRUE(card);
  ASSERT_NE(card->actionButton(), nullptr);
  const int open = lightnessOf(card);

  for (const bool required : {true, false}) {
    SCOPED_TRACE(required ? "a required update" : "an update that may be dismissed");
    UpdateDialog* dialog = offerUpdate(required);
    ASSERT_NE(dialog, nullptr);
    const QPointer<UpdateDialog> alive(dialog);
    EXPECT_LT(lightnessOf(card), open) << "the notice does not lie under the dialog's barrier";
    pressOn(card->actionButton());
    rest();
    EXPECT_EQ(starts, 0) << "a press on the notice's Start went through the dialog";
    ASSERT_TRUE(card && shell_->status()->toast() == card) << "the press reached the notice";
    if (!required) {
      EXPECT_TRUE(answer_->has_value() && !answer_->value().has_value())
          << "a press on the barrier dismisses the question without an answer";
      continue;
    }
    ASSERT_TRUE(alive);
    pressOn(card->closeButton());
    rest();
    ASSERT_TRUE(card && shell_->status()->toast() == card) << "a press on the notice's close went through the dialog";
    expectHeld(dialog);

    // A notice that arrives while the dialog is open lies under it too.
    card = raise(QStringLiteral("A later notice"));
    ASSERT_TRUE(card);
    EXPECT_LT(lightnessOf(card), open);
    pressOn(card->actionButton());
    rest();
    EXPECT_EQ(starts, 0);
    expectHeld(dialog);
    press(Qt::Key_Return);
    rest();
    ASSERT_TRUE(answer_->has_value());
    EXPECT_EQ(**answer_, std::optional<bool>(true));
  }
  ASSERT_TRUE(card && shell_->status()->toast() == card);
  EXPECT_EQ(lightnessOf(card), open) << "the barrier stayed over the notice";
  pressOn(card->actionButton());
  rest();
  EXPECT_EQ(starts, 1) << "the notice's Start is live again once the dialog closed";
}

// A brief notice's time runs only while the user can see it: a notice shown
// when a dialog opens over it, and one that arrives under the dialog, stay on
// the strip however long the dialog is open, and each runs its full time once
// the dialog has closed (out from under the barrier, readable).
TEST_F(DialogHold, ABriefNoticeRunsItsTimeOnlyOnceTheDialogHasClosed) {
  using namespace std::chrono_literals;
  gate_.signedIn = true;
  gate_.config.complete(true);
  open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return power() != nullptr; }, 10000)) << "the account home shows";
  const auto full = CommonMessage::kDefaultDuration;
  const auto shownText = [&]() -> QString {
    Toast* card = shell_->status()->toast();
    return card && card->isVisible() ? card->message().text : QString();
  };
  const auto lightnessOf = [&] {
    Toast* card = shell_->status()->toast();
    const QPoint at = card->mapTo(shell_->window(), QPoint(card->width() / 2, 3));
    return shell_->window()->grab().toImage().pixelColor(at).lightness();
  };
  struct Case {
    const char* what;
    // Raised before the dialog opens, a part of its time gone.
    bool before;
  };
  for (const Case& c : {Case{"shown when the dialog opens", true}, Case{"arriving under the dialog", false}}) {
    SCOPED_TRACE(c.what);
    const QString text = QStringLiteral("Set-up failed: ") + QString::fromLatin1(c.what);
    if (c.before) {
      globalState().showNotifier(text);
      rest();
      ASSERT_EQ(shownText(), text);
      clock_.advance(full - 500ms);
    }
    const int readable = c.before ? lightnessOf() : -1;
    UpdateDialog* dialog = offerUpdate(false);
    ASSERT_NE(dialog, nullptr);
    if (!c.before) {
      globalState().showNotifier(text);
      rest();
    }
    ASSERT_EQ(shownText(), text);
    if (c.before) {
      EXPECT_LT(lightnessOf(), readable) << "the notice lies under the dialog's barrier";
    }
    clock_.advance(10 * full);
    rest();
    EXPECT_EQ(shownText(), text) << "the notice ran out under the dialog";
    // The dialog closes (a press of its cancel button).
    dialog->cancelButton()->click();
    rest();
    ASSERT_EQ(shell_->navigator()->findChild<UpdateDialog*>(), nullptr);
    ASSERT_EQ(shownText(), text) << "the notice went with the dialog";
    if (c.before) {
      EXPECT_EQ(lightnessOf(), readable) << "the notice is out from under the barrier";
    }
    clock_.advance(full - 1ms);
    rest();
    EXPECT_EQ(shownText(), text) << "the notice did not get its full time after the dialog closed";
    clock_.advance(1ms);
    rest();
    EXPECT_EQ(shownText(), QString()) << "the notice's time runs once the dialog has closed";
  }
}

}  // namespace dialog_hold
