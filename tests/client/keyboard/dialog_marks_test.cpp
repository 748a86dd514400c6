// The mark of the button Return presses, in every dialog the user walks by
// keys: the dialog opens with the keyboard inside it; at every step exactly
// one button carries the mark, it stands out along its edge (3:1), and it is
// the button Return presses from where the keyboard is; where Return does
// something else (a multi-line field, the hot-key recorder) nothing is marked.
// A key of a map setting (Hosts) is one line.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <optional>

#include "common/detached.h"
#include "keyboard/keys.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "views/config/network_items.h"
#include "views/config/port_dialog.h"
#include "views/hotkey/hot_key_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

using keys::focused;
using keys::nameOf;
using keys::press;
using keys::rest;

template <class T>
QCoro::Task<> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<std::optional<std::optional<T>>> out) {
  *out = co_await std::move(task);
}

class DialogMarks : public keys::KeysWindow {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    openWindow({800, 700});
    root_ = new QWidget;
    navigator_->setRoot(root_);
  }

  // Exactly one marked button in `dialog`, standing out, and it is the one
  // Return presses now; or none where Return is the focused part's own.
  static void expectOneMark(const QWidget* dialog, QAbstractButton* expected, const char* where) {
    SCOPED_TRACE(where);
    // What the screen shows is the buttons as they are: a mark that went is painted away.
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->isVisible()) {
        EXPECT_TRUE(shownAsItIs(button)) << "a stale picture of " << nameOf(button);
      }
    }
    const auto marked = markedButtons(dialog);
    if (!expected) {
      EXPECT_TRUE(marked.empty()) << "marked: " << nameOf(marked.front()) << " (the keyboard is on "
                                  << nameOf(focused()) << ")";
      return;
    }
    ASSERT_EQ(marked.size(), 1U) << "the keyboard is on " << nameOf(focused());
    EXPECT_EQ(marked.front(), expected) << "marked: " << nameOf(marked.front());
    EXPECT_TRUE(markStandsOut(marked.front())) << "the mark does not stand out";
  }

  QWidget* root_ = nullptr;
};

QAbstractButton* buttonNamed(const QWidget* root, const QString& text) {
  for (auto* button : root->findChildren<QAbstractButton*>())
    if (button->text() == text && button->isVisible()) return button;
  return nullptr;
}

// The port dialog walked by Tab: the mark goes with the keyboard to the expand
// button, Reset and Submit, never staying on Submit beside another; after
// Reset's question is cancelled the keyboard is back on Reset, marked; once
// expanded, Submit is marked from every field. Return presses what is marked.
TEST_F(DialogMarks, ThePortDialogMarksOneButtonAtEveryStepAndReturnPressesIt) {
  const auto l10n = AppLocalizations::current();
  auto* ports = new PortDialog();
  runDetached(showCommonDialog<bool>(root_, ports->dialog()), QStringLiteral("ports"));
  rest();
  CommonDialog* dialog = ports->dialog();
  ASSERT_EQ(focused(), ports->field(0)->editor()) << "the dialog opens in its first field";
  QAbstractButton* submit = buttonNamed(dialog, l10n.submit());
  QAbstractButton* reset = buttonNamed(dialog, l10n.reset());
  auto* more = dialog->findChild<QAbstractButton*>(QStringLiteral("portsMore"));
  ASSERT_TRUE(submit && reset && more);
  expectOneMark(dialog, submit, "in the first field");
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), more);
  rest();
  expectOneMark(dialog, more, "on the expand button");
  press(Qt::Key_Return);
  rest();
  EXPECT_TRUE(ports->expanded()) << "Return pressed the expand button";
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), reset);
  rest();
  expectOneMark(dialog, reset, "on Reset");
  // Reset asks; its question opens on Cancel, and Return there keeps the ports.
  press(Qt::Key_Return);
  rest();
  ASSERT_NE(focused(), reset);
  ASSERT_FALSE(dialog->isAncestorOf(focused())) << "the question has the keyboard";
  expectOneMark(dialog, nullptr, "under the question");
  press(Qt::Key_Return);
  rest(12);
  ASSERT_EQ(focused(), reset) << "back on Reset after the question";
  expectOneMark(dialog, reset, "after the question was cancelled");
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), submit);
  rest();
  expectOneMark(dialog, submit, "on Submit");
  // Expanded, every field marks Submit.
  for (int i = 0; i < 5; ++i) {
    ports->field(i)->editor()->setFocus(Qt::TabFocusReason);
    rest(2);
    expectOneMark(dialog, submit, "in a field of the expanded dialog");
  }
}

// Hosts → Add: the key is one line. While the value is empty Return in the
// key moves the keyboard on to the value, and nothing is marked meanwhile;
// once the value holds a text Return in either field presses Confirm, which
// is marked. A line break pasted into the key is refused with an error line,
// and nothing is stored.
TEST_F(DialogMarks, TheHostsKeyIsOneLineAndReturnMovesOnOrSubmitsThroughTheMarkedConfirm) {
  const auto l10n = AppLocalizations::current();
  auto answer = std::make_shared<std::optional<std::optional<AddDialog::Entry>>>();
  AddDialog::Options options{.title = l10n.add(),
                             .keyField = Field{.label = l10n.key()},
                             .valueField = Field{.label = l10n.value()}};
  keep(showAddDialog(root_, std::move(options)), answer);
  rest();
  auto* dialog = navigator_->findChild<AddDialog*>();
  ASSERT_NE(dialog, nullptr);
  auto* confirm = qobject_cast<QAbstractButton*>(dialog->confirmButton());
  ASSERT_EQ(focused(), dialog->keyField()->editor()) << "the dialog opens in the key";
  expectOneMark(dialog, nullptr, "in the key, the value empty: Return moves on");
  QTest::keyClicks(focused(), QStringLiteral("c.test"));
  rest(2);
  expectOneMark(dialog, nullptr, "in the key typed, the value empty: Return moves on");
  press(Qt::Key_Return);
  rest();
  EXPECT_EQ(dialog->keyField()->text(), QStringLiteral("c.test")) << "no line break in the key";
  ASSERT_FALSE(answer->has_value()) << "an empty value is not submitted";
  ASSERT_EQ(focused(), dialog->valueField()->editor()) << "the keyboard moved on to the value";
  EXPECT_FALSE(dialog->valueField()->error().has_value()) << "the value is blamed before it was reached";
  for (auto* label : dialog->valueField()->findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisible() && label->text() == l10n.emptyTip(l10n.value())) << "its error line shows";
  expectOneMark(dialog, confirm, "in the value");
  QTest::keyClicks(focused(), QStringLiteral("4.4.4.4"));
  press(Qt::Key_Backtab);
  rest(2);
  ASSERT_EQ(focused(), dialog->keyField()->editor());
  expectOneMark(dialog, confirm, "back in the key, the value given: Return confirms");
  press(Qt::Key_Return);
  rest();
  ASSERT_TRUE(answer->has_value());
  ASSERT_TRUE(answer->value().has_value());
  EXPECT_EQ(answer->value()->first, QStringLiteral("c.test"));
  EXPECT_EQ(answer->value()->second, QStringLiteral("4.4.4.4"));

  // A pasted line break.
  answer->reset();
  AddDialog::Options again{.title = l10n.add(),
                           .keyField = Field{.label = l10n.key()},
                           .valueField = Field{.label = l10n.value(), .value = QStringLiteral("4.4.4.4")}};
  keep(showAddDialog(root_, std::move(again)), answer);
  rest();
  dialog = navigator_->findChildren<AddDialog*>().last();
  ASSERT_EQ(focused(), dialog->keyField()->editor());
  dialog->keyField()->editor()->insertPlainText(QStringLiteral("c.test\nd.test"));
  rest(2);
  ASSERT_TRUE(dialog->keyField()->error().has_value());
  EXPECT_EQ(*dialog->keyField()->error(), l10n.oneLineTip(l10n.key()));
  QLabel* line = nullptr;
  for (auto* label : dialog->keyField()->findChildren<QLabel*>())
    if (label->isVisible() && label->text() == *dialog->keyField()->error()) line = label;
  ASSERT_NE(line, nullptr) << "the error line shows";
  EXPECT_TRUE(seenInDialog(line, dialog->frame()));
  confirm = qobject_cast<QAbstractButton*>(dialog->confirmButton());
  confirm->click();
  rest();
  EXPECT_FALSE(answer->has_value()) << "a key of two lines was taken";
}

// Network → Stack mode, an options dialog by keys: it opens on the current
// choice; Up and Down move the keyboard between the choices with its ring
// (round from the last to the first), Tab as well; nothing is marked, as
// Return picks the choice that holds the keyboard, and it does.
TEST_F(DialogMarks, AnOptionsDialogMovesBetweenItsChoicesByTheArrowsAndReturnPicksOne) {
  const auto l10n = AppLocalizations::current();
  patchKarvoConfigProvider().updateState([](KarvoConfig config) {
    config.tun.stack = TunStack::gvisor;
    return config;
  });
  navigator_->setRoot(new NetworkListView());
  rest();
  ListItem* stack = nullptr;
  for (ListItem* row : navigator_->findChildren<ListItem*>())
    if (keys::rowTitle(row) == l10n.stackMode()) stack = row;
  ASSERT_NE(stack, nullptr);
  stack->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Return);
  rest();
  auto* dialog = navigator_->findChild<OptionsDialog*>();
  ASSERT_NE(dialog, nullptr);
  const auto& rows = dialog->rows();
  ASSERT_EQ(rows.size(), 3U);
  ASSERT_EQ(focused(), rows[0]) << "the dialog opens on the current choice";
  struct Step {
    Qt::Key key;
    std::size_t row;
  };
  const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 0}, {Qt::Key_Up, 2},
                        {Qt::Key_Up, 1},   {Qt::Key_Tab, 2},  {Qt::Key_Up, 1}};
  for (const Step& step : steps) {
    press(step.key);
    rest(2);
    ASSERT_EQ(focused(), rows[step.row]) << "after key " << step.key << ": " << nameOf(focused());
    EXPECT_TRUE(ringStandsOut(rows[step.row])) << "no ring on choice " << step.row;
    expectOneMark(dialog, nullptr, "on a choice");
  }
  EXPECT_EQ(patchKarvoConfigProvider().value().tun.stack, TunStack::gvisor) << "moving chose";
  press(Qt::Key_Return);
  rest();
  EXPECT_EQ(patchKarvoConfigProvider().value().tun.stack, TunStack::system) << "Return picks the choice it is on";
  EXPECT_EQ(navigator_->findChild<OptionsDialog*>(), nullptr);
}

// The update check's result dialog opens with the keyboard on its one button,
// marked; Return closes it.
TEST_F(DialogMarks, TheUpdateResultDialogOpensWithTheKeyboardOnItsMarkedButton) {
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed check" : "up to date");
    for (const Brightness look : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE(look == Brightness::light ? "light" : "dark");
      theme().setBrightness(look);
      bool closed = false;
      auto shown = [](QWidget* context, UpdateResultTexts texts, bool* done) -> QCoro::Task<> {
        co_await showUpdateResultDialog(context, std::move(texts));
        *done = true;
      };
      runDetached(shown(root_,
                        {.failed = failed, .title = QStringLiteral("Check"), .message = QStringLiteral("Message"),
                         .confirm = QStringLiteral("OK")},
                        &closed),
                  QStringLiteral("result"));
      rest();
      auto* dialog = navigator_->findChildren<UpdateResultDialog*>().last();
      ASSERT_NE(dialog, nullptr);
      ASSERT_EQ(focused(), dialog->confirmButton()) << "the keyboard is on " << nameOf(focused());
      expectOneMark(dialog, dialog->confirmButton(), "on open");
      press(Qt::Key_Return);
      rest();
      EXPECT_TRUE(closed) << "Return closed it";
    }
  }
}

// The hot-key recorder holds the keyboard from the start, framed as a field
// is: nothing is marked there (Return is recorded). Tab goes to Remove and
// Confirm, each marked in turn, and back to the recorder, whose frame shows
// that the keys go to it.
TEST_F(DialogMarks, TheHotKeyRecorderMarksNothingWhileItHoldsTheKeysAndShowsThatItDoes) {
  const auto l10n = AppLocalizations::current();
  runDetached(recordHotKey(root_, HotKeyAction{.action = HotAction::mode}), QStringLiteral("record"));
  rest();
  auto* recorder = navigator_->findChild<HotKeyRecorder*>();
  ASSERT_NE(recorder, nullptr);
  auto* dialog = navigator_->findChild<CommonDialog*>();
  ASSERT_EQ(focused(), recorder);
  expectOneMark(dialog, nullptr, "in the recorder");
  const QImage holding = pictureOf(recorder);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), buttonNamed(dialog, l10n.remove()));
  rest();
  expectOneMark(dialog, buttonNamed(dialog, l10n.remove()), "on Remove");
  EXPECT_TRUE(markShows(holding, pictureOf(recorder))) << "the recorder looks the same with and without the keys";
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), buttonNamed(dialog, l10n.confirm()));
  rest();
  expectOneMark(dialog, buttonNamed(dialog, l10n.confirm()), "on Confirm");
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), recorder) << "round to the recorder";
  rest();
  expectOneMark(dialog, nullptr, "back in the recorder");
}

}  // namespace
