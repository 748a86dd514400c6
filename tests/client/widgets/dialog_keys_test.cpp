// Dialogs by keyboard alone: an opened dialog takes the focus into its first
// field, else its confirming action (a destructive question: its safe one);
// the button Return presses is marked from the moment the dialog opens, and
// the mark follows the keyboard; Return presses the focused button and, from a
// field, the marked one; a button reached by Tab shows a ring; a theme change
// while the dialog is open leaves the keyboard where it was.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>

#include "dialog_sight.h"
#include "navigator_window.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

class DialogKeys : public ::testing::Test, protected NavigatorWindow {
 protected:
  void SetUp() override {
    root = new QLabel(QStringLiteral("root"));
    openWindow({800, 600}, root);
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  }
  void TearDown() override { closeWindow(); }
  // The opening animation to its end.
  static void open() {
    for (int i = 0; i < 6; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
  }
  static void key(Qt::Key k) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, k);
    open();
  }
  QLabel* root = nullptr;
};

template <class T>
QCoro::Task<> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<std::optional<std::optional<T>>> out) {
  *out = co_await std::move(task);
}

// A question opens on the action Return presses, marked from its first frame:
// the confirming one, or Cancel when confirming destroys something. Tab takes
// the keyboard and the mark to the other action. Fault each case catches: the
// keyboard on a destructive action, or no mark on the button Return presses.
TEST_F(DialogKeys, AQuestionOpensOnTheActionReturnPressesAndMarksIt) {
  struct Case {
    const char* name;
    bool destructive;
  };
  for (const Case c : {Case{"a plain question", false}, Case{"a destructive question", true}}) {
    SCOPED_TRACE(c.name);
    auto answer = std::make_shared<std::optional<std::optional<bool>>>();
    if (c.destructive) {
      keep(showDestructiveQuestion(root, QStringLiteral("Delete the profile?"), QStringLiteral("Tip")), answer);
    } else {
      keep(showMessageDialog(root, QStringLiteral("Reset every port?"), QStringLiteral("Tip")), answer);
    }
    auto* dialog = navigator->findChild<CommonDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->actions().size(), 2U);
    auto* cancel = qobject_cast<QAbstractButton*>(dialog->actions().front());
    auto* confirm = qobject_cast<QAbstractButton*>(dialog->actions().back());
    QAbstractButton* opening = c.destructive ? cancel : confirm;
    QAbstractButton* other = c.destructive ? confirm : cancel;
    open();
    EXPECT_EQ(QApplication::focusWidget(), opening);
    EXPECT_EQ(dialog->returnTarget(), opening);
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{opening});
    EXPECT_TRUE(markStandsOut(opening)) << "the button Return pressed looked like any other";
    // Tab: the other action has the keyboard, the ring and the mark; the first one looks plain.
    key(c.destructive ? Qt::Key_Tab : Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{other}) << "two marks, or none";
    EXPECT_TRUE(markStandsOut(other)) << "a focus ring shows";
    key(c.destructive ? Qt::Key_Backtab : Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), opening);
    key(Qt::Key_Return);
    ASSERT_TRUE(answer->has_value()) << "Return pressed the button";
    EXPECT_EQ(**answer, std::optional(!c.destructive));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A message longer than its box, read by keys alone: the keyboard stays on the
// dialog's button, and the page and arrow keys scroll the text under it (the
// text moves up in the box, then back). Fault caught: a body that scrolls only
// by mouse.
TEST_F(DialogKeys, ThePageAndArrowKeysScrollALongMessageWhileTheButtonKeepsTheKeyboard) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("Line %1 of the announcement").arg(i);
  auto answer = std::make_shared<std::optional<std::optional<bool>>>();
  keep(showMessageDialog(root, lines.join(QLatin1Char('\n')), QStringLiteral("Tip"), false), answer);
  open();
  auto* dialog = navigator->findChild<CommonDialog*>();
  ASSERT_NE(dialog, nullptr);
  QWidget* button = QApplication::focusWidget();
  ASSERT_TRUE(qobject_cast<QAbstractButton*>(button));
  QWidget* viewport = dialog->scrollArea()->viewport();
  QWidget* text = dialog->content();
  // Where the text's top stands in the box the user reads it in.
  const auto top = [&] { return text->mapTo(viewport, QPoint()).y(); };
  const int start = top();
  struct Step {
    Qt::Key key;
    // The text moves up (+1), down (-1) from where it stood.
    int moves;
  };
  for (const Step step : {Step{Qt::Key_PageDown, 1}, Step{Qt::Key_Down, 1}, Step{Qt::Key_End, 1}, Step{Qt::Key_Up, -1},
                          Step{Qt::Key_PageUp, -1}, Step{Qt::Key_Home, -1}}) {
    SCOPED_TRACE("key " + std::to_string(static_cast<int>(step.key)));
    const int before = top();
    key(step.key);
    EXPECT_EQ(QApplication::focusWidget(), button) << "the key took the keyboard off the button";
    if (step.moves > 0) {
      EXPECT_LT(top(), before);
    } else {
      EXPECT_GT(top(), before);
    }
  }
  EXPECT_EQ(top(), start) << "Home goes back to the opening";
  EXPECT_FALSE(answer->has_value()) << "a key answered the dialog";
  key(Qt::Key_Return);
  EXPECT_TRUE(answer->has_value());
}

// A closing dialog gives the keyboard back to the field it came from, unless
// another part took the keyboard while the dialog was open (the sign-in page
// shown under the logout question, while the page it replaces slides out).
TEST_F(DialogKeys, AClosingDialogGivesTheKeyboardBackOnlyWhereItCanStillBeUsed) {
  auto* before = new QLineEdit(root);
  before->setGeometry(10, 10, 200, 30);
  auto* after = new QLineEdit(root);
  after->setGeometry(10, 50, 200, 30);
  before->show();
  after->show();
  for (const bool pageChanged : {false, true}) {
    SCOPED_TRACE(pageChanged ? "the page changed under the dialog" : "the same page");
    before->setFocus();
    auto answer = std::make_shared<std::optional<std::optional<bool>>>();
    keep(showMessageDialog(root, QStringLiteral("Sign out?"), QStringLiteral("Tip")), answer);
    open();
    auto* dialog = navigator->findChild<CommonDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* confirm = qobject_cast<QAbstractButton*>(dialog->actions().back());
    ASSERT_NE(confirm, nullptr);
    if (pageChanged) after->setFocus();
    confirm->click();
    open();
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(QApplication::focusWidget(), pageChanged ? after : before);
    EXPECT_TRUE((pageChanged ? after : before)->hasFocus());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// In a dialog's field the marked button is the default action, which Return
// there presses; on another button the mark goes with the keyboard.
TEST_F(DialogKeys, FromAFieldReturnPressesTheMarkedDefaultAction) {
  auto* field = new OutlinedTextField({.label = QStringLiteral("Name"), .text = QStringLiteral("a")});
  auto* cancel = new TextButton(QStringLiteral("Cancel"));
  auto* ok = new TextButton(QStringLiteral("OK"));
  int oks = 0;
  int cancels = 0;
  QObject::connect(ok, &QAbstractButton::clicked, [&oks] { ++oks; });
  QObject::connect(cancel, &QAbstractButton::clicked, [&cancels] { ++cancels; });
  auto* dialog = new CommonDialog(QStringLiteral("Name"), field, {cancel, ok});
  keep(showCommonDialog<bool>(root, dialog), std::make_shared<std::optional<std::optional<bool>>>());
  open();
  ASSERT_EQ(QApplication::focusWidget(), field->editor());
  EXPECT_EQ(dialog->returnTarget(), ok);
  EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{ok});
  EXPECT_TRUE(markStandsOut(ok));
  key(Qt::Key_Return);
  EXPECT_EQ(oks, 1) << "Return in the field pressed the marked action";
  EXPECT_EQ(field->text(), QStringLiteral("a")) << "no line break in a one-line field";
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), cancel);
  EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{cancel})
      << "the mark stayed on OK while Return presses Cancel";
  key(Qt::Key_Return);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(oks, 1);
}

TEST_F(DialogKeys, AOneFieldDialogOpensInItsFieldAndReturnSubmits) {
  auto text = std::make_shared<std::optional<std::optional<QString>>>();
  InputDialog::Options options{.title = QStringLiteral("Name"), .value = QStringLiteral("a")};
  keep(showInputDialog(root, std::move(options)), text);
  open();
  auto* dialog = navigator->findChild<InputDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), dialog->field()->editor()) << "the first field";
  QTest::keyClicks(dialog->field()->editor(), QStringLiteral("bc"));
  key(Qt::Key_Return);
  ASSERT_TRUE(text->has_value());
  EXPECT_EQ(**text, std::optional(QStringLiteral("abc")));
}

// The blurred picture of the page below is taken again after a theme change;
// the dialog over it keeps the keyboard focus, and with it the ring of its
// field or of the button reached by Tab, standing out (3:1) in the new look.
TEST_F(DialogKeys, AThemeChangeLeavesTheFocusWhereItWasInAnOpenDialog) {
  // A caret that does not blink, so that two pictures of a field differ by its ring alone.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  struct Case {
    const char* name;
    std::function<void(QWidget* root)> open;
    // The widget that holds the focus once the dialog is open, and the part that shows it.
    std::function<std::pair<QWidget*, QWidget*>(Navigator* navigator)> focused;
    // Where the part draws its ring, in its coordinates.
    std::function<QRect(QWidget* part)> edge;
  };
  const Case cases[] = {
      {"a one-field dialog: its field's ring",
       [](QWidget* context) {
         InputDialog::Options options{.title = QStringLiteral("Name"), .value = QStringLiteral("abc")};
         keep(showInputDialog(context, std::move(options)), std::make_shared<std::optional<std::optional<QString>>>());
       },
       [](Navigator* navigator) -> std::pair<QWidget*, QWidget*> {
         auto* dialog = navigator->findChild<InputDialog*>();
         if (!dialog) return {};
         return {dialog->field()->editor(), dialog->field()};
       },
       [](QWidget* part) { return static_cast<OutlinedTextField*>(part)->frameRect(); }},
      {"a message whose other action was reached by Tab: its ring",
       [](QWidget* context) {
         keep(showMessageDialog(context, QStringLiteral("Reset every port?"), QStringLiteral("Tip")),
              std::make_shared<std::optional<std::optional<bool>>>());
         open();
         key(Qt::Key_Backtab);
       },
       [](Navigator* navigator) -> std::pair<QWidget*, QWidget*> {
         auto* dialog = navigator->findChild<CommonDialog*>();
         if (!dialog) return {};
         return {dialog->actions().front(), dialog->actions().front()};
       },
       [](QWidget* part) { return part->rect(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    theme().setBrightness(Brightness::light);
    open();
    c.open(root);
    open();
    const auto [target, part] = c.focused(navigator.get());
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), target)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    theme().setBrightness(Brightness::dark);
    open();
    EXPECT_EQ(QApplication::focusWidget(), target) << "the focus stayed in the dialog";
    // What the user sees: the part's ring stands out along its edge from the part without the focus.
    const QRect edge = c.edge(part);
    const QImage shown = pictureOf(part, edge);
    target->clearFocus();
    open();
    const QImage unfocused = pictureOf(part, edge);
    EXPECT_TRUE(markShows(shown, unfocused)) << "no ring that stands out after the switch to dark";
    navigator->popRoute(Navigator::routeOf(part));
    open();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  theme().setBrightness(Brightness::light);
  QApplication::setCursorFlashTime(flash);
}

}  // namespace
