/*
 * Checks how hot key bindings are written as text, recorded from key presses, stored and refused.
 * The table tests call the conversion helpers directly, while the widget tests drive a HotKeyView
 * inside a Navigator with key events and compare the provider's stored list with the text on the
 * rows. Navigator depth carries the state between steps: 1 is the bare list, 2 is a dialog above
 * it. A refused recording leaves its message open, so tellAndClose() has to run before the next
 * record() can tap a row.
 */
#include "views/hotkey/hot_key_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <tuple>

#include "common/keyboard_key_ext.h"
#include "l10n/app_localizations.h"
#include "platform/hot_keys.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/navigator.h"

namespace {

// The result of usageOf is dereferenced unchecked, so pass only keys that have a usage.
std::int64_t usage(Qt::Key key) { return static_cast<std::int64_t>(*KeyboardKeyExt::usageOf(key)); }

HotKeyAction binding(HotAction action, Qt::Key key, std::set<KeyboardModifier> modifiers) {
  return HotKeyAction{.action = action, .key = usage(key), .modifiers = std::move(modifiers)};
}

TEST(HotKeyText, ModifiersThenPlusThenTheKey) {
  // The set in the second case is written shift first, yet the text must read CTRL SHIFT, so the
  // wording does not follow the order of writing. A key without modifiers gets no plus sign, and a
  // usage without a name still yields text.
  const struct {
    HotKeyAction action;
    const char* text;
  } cases[] = {
      {HotKeyAction{.action = HotAction::start}, "No HotKey"},
      {binding(HotAction::view, Qt::Key_K, {KeyboardModifier::shift, KeyboardModifier::control}), "CTRL SHIFT+K"},
      {binding(HotAction::mode, Qt::Key_F5, {}), "F5"},
      {HotKeyAction{.action = HotAction::tun, .key = 0x7FFF1234, .modifiers = {KeyboardModifier::alt}}, "ALT+Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(hotKeyText(c.action), c.text);
}

TEST(HotKeyRecorderRule, HeldModifiersOtherThanThePressedKeyJoinTheBinding) {
  // Modifiers come from two sources, Qt's flags and the set of held keys. Caps Lock has no Qt
  // modifier flag, so only the set can report it. The pressed key is taken out of the result:
  // Shift pressed with Shift and Alt held gives Shift with alt alone.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers held;
    std::set<Qt::Key> heldKeys;
    HotKeyAction expected;
  } cases[] = {
      {Qt::Key_Control, Qt::ControlModifier, {}, binding(HotAction::start, Qt::Key_Control, {})},
      {Qt::Key_K, Qt::ControlModifier, {Qt::Key_Control}, binding(HotAction::start, Qt::Key_K, {KeyboardModifier::control})},
      {Qt::Key_K, Qt::NoModifier, {Qt::Key_CapsLock, Qt::Key_Shift},
       binding(HotAction::start, Qt::Key_K, {KeyboardModifier::capsLock, KeyboardModifier::shift})},
      {Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier, {Qt::Key_Alt},
       binding(HotAction::start, Qt::Key_Shift, {KeyboardModifier::alt})},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyRecorder::bindingFor(HotAction::start, c.key, c.held, c.heldKeys), c.expected);
}

// The physical key behind a native scan code: the position on the keyboard,
// whatever the layout prints on it.
TEST(HotKeyPhysicalKey, NativeScanCodesGiveTheKeysPosition) {
  // A usage is the page in the upper half and the key in the lower: Q is 0x00070000 | 0x14 =
  // 0x00070014.
  constexpr std::uint32_t kPage = 0x00070000;
  const struct {
    std::uint32_t windows;
    // For the plain keys listed, this is the Windows code plus 8: Q is 0x10 = 16, and 16 + 8 = 24.
    // The extended keys, with 0x100 set in the Windows code, do not follow that sum: right Ctrl is
    // 0x11D but 105.
    std::uint32_t x11;
    std::optional<std::uint32_t> usage;
  } cases[] = {
      {0x10, 24, kPage | 0x14},    // Q (A on a French layout)
      {0x1E, 38, kPage | 0x04},    // A (Q on a French layout)
      {0x2C, 52, kPage | 0x1D},    // Z (Y on a German layout)
      {0x02, 10, kPage | 0x1E},    // 1
      {0x0B, 19, kPage | 0x27},    // 0
      {0x39, 65, kPage | 0x2C},    // space
      {0x3B, 67, kPage | 0x3A},    // F1
      {0x58, 96, kPage | 0x45},    // F12
      {0x1D, 37, kPage | 0xE0},    // left Ctrl
      {0x11D, 105, kPage | 0xE4},  // right Ctrl
      {0x14D, 114, kPage | 0x4F},  // right arrow
      {0x153, 119, kPage | 0x4C},  // Delete
      {0x15B, 133, kPage | 0xE3},  // left Windows key
      {0, 0, std::nullopt},        // a synthetic event
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::usageOfWindowsScanCode(c.windows), c.usage) << std::hex << c.windows;
    EXPECT_EQ(platform::usageOfX11KeyCode(c.x11), c.usage) << c.x11;
  }
}

class HotKeyViewTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    navigator_.resize(600, 700);
    view_ = new HotKeyView();
    navigator_.setRoot(view_);
    navigator_.show();
  }

  // Takes the last label found under the row as its binding; a label added after that one would be
  // read instead.
  QString rowText(std::size_t index) const { return view_->rows()[index]->findChildren<QLabel*>().last()->text(); }

  // Opens the recorder of a row, presses the keys (the last with the modifiers held) and answers.
  void record(std::size_t row, std::vector<Qt::Key> keys, Qt::KeyboardModifiers held, bool confirm) {
    view_->rows()[row]->tap();
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
    auto* recorder = topDialog<HotKeyRecorder>(&navigator_);
    ASSERT_NE(recorder, nullptr);
    // All presses go out before the first release, so Control is still down when K arrives. An
    // empty list presses nothing and leaves the recorder as it opened.
    for (const Qt::Key key : keys) QTest::keyPress(recorder, key, held);
    for (const Qt::Key key : keys) QTest::keyRelease(recorder, key, held);
    auto* dialog = topDialog<CommonDialog>(&navigator_);
    // The last action confirms the recording; the first one removes the row's binding.
    qobject_cast<QAbstractButton*>(confirm ? dialog->actions().back() : dialog->actions().front())->click();
    // Closed, or already replaced by the refusal's message.
    ASSERT_TRUE(settle([&] {
      auto* top = topDialog<CommonDialog>(&navigator_);
      // Depth cannot tell the two dialogs apart, as both give 2; the missing recorder inside the
      // top dialog does.
      return navigator_.depth() == 1 || (top != nullptr && top->findChild<HotKeyRecorder*>() == nullptr);
    }));
  }

  // The message of the dialog on top, closed with its button.
  QString tellAndClose() {
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function returns a string.
    EXPECT_TRUE(settle([&] { return navigator_.depth() == 2; }));
    auto* dialog = topDialog<CommonDialog>(&navigator_);
    QString text;
    for (auto* label : dialog->findChildren<QLabel*>())
      if (label != dialog->titleLabel()) text = label->text();
    qobject_cast<QAbstractButton*>(dialog->actions().back())->click();
    EXPECT_TRUE(settle([&] { return navigator_.depth() == 1; }));
    return text;
  }

  void TearDown() override {
    // The hot keys object is reached through platform::hotKeys() and does not belong to the
    // fixture, so a combination marked as taken has to be given back here or it could be refused
    // in a later test.
    systemKeys().releaseTakenCombinations();
    StateTest::TearDown();
  }
  static platform::RecordingHotKeys& systemKeys() {
    // The cast is unchecked: it holds only while the tests run with the recording implementation
    // installed.
    return static_cast<platform::RecordingHotKeys&>(platform::hotKeys());
  }

  Navigator navigator_;
  HotKeyView* view_ = nullptr;
};

TEST_F(HotKeyViewTest, ARecordedCombinationIsStoredAndAConflictOrALoneKeyIsRefused) {
  ASSERT_EQ(view_->rows().size(), 5U);
  EXPECT_EQ(rowText(0), "No HotKey");

  record(0, {Qt::Key_Control, Qt::Key_K}, Qt::ControlModifier, true);
  const HotKeyAction ctrlK = binding(HotAction::start, Qt::Key_K, {KeyboardModifier::control});
  ASSERT_EQ(hotKeyActionsProvider().value(), std::vector<HotKeyAction>{ctrlK});
  EXPECT_EQ(rowText(0), "CTRL+K");

  // The same combination for another action, and the action's own unchanged one.
  for (const std::size_t row : {std::size_t{1}, std::size_t{0}}) {
    record(row, {Qt::Key_Control, Qt::Key_K}, Qt::ControlModifier, true);
    EXPECT_EQ(tellAndClose(), "Hotkey conflict");
    EXPECT_EQ(hotKeyActionsProvider().value(), std::vector<HotKeyAction>{ctrlK});
  }

  record(1, {Qt::Key_K}, Qt::NoModifier, true);
  EXPECT_EQ(tellAndClose(), "Please enter the correct hotkey");
  EXPECT_EQ(rowText(1), "No HotKey");

  record(0, {}, Qt::NoModifier, false);
  EXPECT_EQ(rowText(0), "No HotKey") << "removed";
  // Removing a binding keeps the action's entry, without key or modifiers, instead of dropping it
  // from the list. An absent entry and an empty one both read "No HotKey".
  EXPECT_EQ(hotKeyActionsProvider().value(), std::vector<HotKeyAction>{HotKeyAction{.action = HotAction::start}});
}

// A combination another program holds is refused with a word, and the action
// keeps the binding it had.
TEST_F(HotKeyViewTest, ACombinationTheSystemRefusesIsToldAndLeftUnset) {
  systemKeys().takeByAnotherProgram(static_cast<std::uint32_t>(usage(Qt::Key_K)), {KeyboardModifier::control});
  record(0, {Qt::Key_Control, Qt::Key_K}, Qt::ControlModifier, true);
  EXPECT_EQ(tellAndClose(), AppLocalizations::current().hotkeyRefused());
  // A refused first binding must not leave even an empty entry behind.
  EXPECT_TRUE(hotKeyActionsProvider().value().empty());
  EXPECT_EQ(rowText(0), "No HotKey");

  record(0, {Qt::Key_Control, Qt::Key_J}, Qt::ControlModifier, true);
  EXPECT_EQ(rowText(0), "CTRL+J") << "a free combination is taken";
  record(0, {Qt::Key_Control, Qt::Key_K}, Qt::ControlModifier, true);
  EXPECT_EQ(tellAndClose(), AppLocalizations::current().hotkeyRefused());
  EXPECT_EQ(rowText(0), "CTRL+J") << "the binding in force stays";
}

// The recorder takes the key's position: on a layout that prints A where Q
// stands, pressing that key records Q.
TEST_F(HotKeyViewTest, TheRecorderTakesThePhysicalKey) {
  // record() does not serve here, since QTest::keyPress takes no native scan code; the events are
  // built by hand.
  view_->rows()[1]->tap();
  ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
  auto* recorder = topDialog<HotKeyRecorder>(&navigator_);
  ASSERT_NE(recorder, nullptr);
  constexpr quint32 kX11Control = 37;
  constexpr quint32 kX11KeyQ = 24;
  QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, kX11Control, 0, 0);
  QApplication::sendEvent(recorder, &control);
  // Qt's key and text both say A, while scan code 24 is the position of Q. A recorder that went by
  // the event's key would give CTRL+A.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, kX11KeyQ, 0, 0, QStringLiteral("a"));
  QApplication::sendEvent(recorder, &letter);
  EXPECT_EQ(recorder->value(), binding(HotAction::view, Qt::Key_Q, {KeyboardModifier::control}));
}

// The recorder stands over the list like every other dialog: the rows beside
// it still show, dimmed; no page of its own blanks them.
TEST_F(HotKeyViewTest, TheRecorderStandsOverTheDimmedListLikeEveryDialog) {
  ASSERT_TRUE(settle([&] { return view_->isVisible(); }));
  QWidget* first = view_->rows()[0];
  // Measured in the navigator's coordinates, so the same strip can be grabbed before and after the
  // dialog opens.
  const QRect row(first->mapTo(&navigator_, QPoint()), first->size());
  // Gives the mean, lowest and highest lightness on a scale of 0 to 255. The extremes start
  // reversed so that the first pixel replaces both; the image must not be empty, as the mean
  // divides by its pixel count.
  const auto lightness = [](const QImage& image) {
    double sum = 0;
    int lowest = 255;
    int highest = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const int l = image.pixelColor(x, y).lightness();
        sum += l;
        lowest = std::min(lowest, l);
        highest = std::max(highest, l);
      }
    }
    return std::tuple(sum / (image.width() * image.height()), lowest, highest);
  };
  const auto [before, beforeLowest, beforeHighest] = lightness(navigator_.grab(row).toImage());
  view_->rows()[2]->tap();
  // Waits for the animation too, because a grab during it would measure a half-finished dimming.
  ASSERT_TRUE(settle([&] { return navigator_.depth() == 2 && !navigator_.isAnimating(); }));
  auto* dialog = topDialog<CommonDialog>(&navigator_);
  ASSERT_NE(dialog, nullptr);
  const QRect box(dialog->mapTo(&navigator_, QPoint()), dialog->size());
  // If the dialog overlapped the row, the second grab would measure the dialog instead of what
  // lies behind it.
  ASSERT_FALSE(box.intersects(row)) << "the first row lies beside the dialog";
  EXPECT_LT(box.width(), navigator_.width() - 40) << "a dialog, not a page";
  const auto [after, lowest, highest] = lightness(navigator_.grab(row).toImage());
  EXPECT_LT(after, before - 20) << "the list is not dimmed";
  // Darkness alone would also fit an opaque dark page. Such a page is uniform, with a spread near
  // 0, so a spread above 8 shows that the row's text is still there.
  EXPECT_GT(highest - lowest, 8) << "the row no longer shows (" << beforeLowest << " to " << beforeHighest << " before)";
}

}  // namespace
