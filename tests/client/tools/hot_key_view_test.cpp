#include "views/hotkey/hot_key_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "common/keyboard_key_ext.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/navigator.h"

namespace {

std::int64_t usage(Qt::Key key) { return static_cast<std::int64_t>(*KeyboardKeyExt::usageOf(key)); }

HotKeyAction binding(HotAction action, Qt::Key key, std::set<KeyboardModifier> modifiers) {
  return HotKeyAction{.action = action, .key = usage(key), .modifiers = std::move(modifiers)};
}

TEST(HotKeyText, ModifiersThenPlusThenTheKey) {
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

class HotKeyViewTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    navigator_.resize(600, 700);
    view_ = new HotKeyView();
    navigator_.setRoot(view_);
    navigator_.show();
  }

  QString rowText(std::size_t index) const { return view_->rows()[index]->findChildren<QLabel*>().last()->text(); }

  // Opens the recorder of a row, presses the keys (the last with the modifiers held) and answers.
  void record(std::size_t row, std::vector<Qt::Key> keys, Qt::KeyboardModifiers held, bool confirm) {
    view_->rows()[row]->tap();
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
    auto* recorder = topDialog<HotKeyRecorder>(&navigator_);
    ASSERT_NE(recorder, nullptr);
    for (const Qt::Key key : keys) QTest::keyPress(recorder, key, held);
    for (const Qt::Key key : keys) QTest::keyRelease(recorder, key, held);
    auto* dialog = topDialog<CommonDialog>(&navigator_);
    qobject_cast<QAbstractButton*>(confirm ? dialog->actions().back() : dialog->actions().front())->click();
    // Closed, or already replaced by the refusal's message.
    ASSERT_TRUE(settle([&] {
      auto* top = topDialog<CommonDialog>(&navigator_);
      return navigator_.depth() == 1 || (top != nullptr && top->findChild<HotKeyRecorder*>() == nullptr);
    }));
  }

  // The message of the dialog on top, closed with its button.
  QString tellAndClose() {
    EXPECT_TRUE(settle([&] { return navigator_.depth() == 2; }));
    auto* dialog = topDialog<CommonDialog>(&navigator_);
    QString text;
    for (auto* label : dialog->findChildren<QLabel*>())
      if (label != dialog->titleLabel()) text = label->text();
    qobject_cast<QAbstractButton*>(dialog->actions().back())->click();
    EXPECT_TRUE(settle([&] { return navigator_.depth() == 1; }));
    return text;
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
  EXPECT_EQ(hotKeyActionsProvider().value(), std::vector<HotKeyAction>{HotKeyAction{.action = HotAction::start}});
}

}  // namespace
