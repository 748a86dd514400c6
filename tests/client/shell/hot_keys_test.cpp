/*
 * Tests how stored hot-key bindings reach the platform's registration and come back as actions.
 * The bindings live in a settings cell: the manager registers them when constructed and again
 * whenever the list changes, dropping the old set first. A fake platform records the
 * registrations, lets a test fire a combination and can play a combination held by another
 * program. The hooks handed to the manager count close requests and collect the actions that ran.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include "manager/hot_key_manager.h"
#include "views/hotkey/hot_key_view.h"
#include "widgets/list/list_item.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "l10n/app_localizations.h"
#include "state/message_queue.h"

namespace {

constexpr std::int64_t kKeyA = 0x00070004;
constexpr std::int64_t kKeyB = 0x00070005;

HotKeyAction binding(HotAction action, std::optional<std::int64_t> key, std::set<KeyboardModifier> mods) {
  return HotKeyAction{action, key, std::move(mods)};
}

class HotKeysTest : public StateTest {
 protected:
  platform::RecordingHotKeys keys_;
  std::vector<HotAction> ran_;
  int closes_ = 0;
  // The hooks write into this fixture, so a manager that uses them must not outlive it.
  HotKeyManager::Hooks hooks() {
    return {[this](HotAction a) { ran_.push_back(a); }, [this] { ++closes_; }};
  }
};

// A binding needs a key and at least one modifier. The view entry has no modifier and the tun
// entry no key, so one of the three is registered.
TEST_F(HotKeysTest, OnlyCompleteBindingsAreRegisteredAtStartAndFire) {
  hotKeyActionsProvider().set({binding(HotAction::start, kKeyA, {KeyboardModifier::control, KeyboardModifier::alt}),
                               binding(HotAction::view, kKeyB, {}),
                               binding(HotAction::tun, std::nullopt, {KeyboardModifier::shift})});
  HotKeyManager manager(keys_, hooks(), nullptr);
  ASSERT_EQ(keys_.bindings().size(), 1u);
  EXPECT_EQ(keys_.bindings()[0].usage, static_cast<std::uint32_t>(kKeyA));
  EXPECT_FALSE(keys_.fire(kKeyB, {}));
  // The modifiers are given in both orders, since a combination is the same however it is listed.
  EXPECT_TRUE(keys_.fire(kKeyA, {KeyboardModifier::alt, KeyboardModifier::control}));
  EXPECT_TRUE(keys_.fire(kKeyA, {KeyboardModifier::control, KeyboardModifier::alt}));
  EXPECT_EQ(ran_, (std::vector<HotAction>{HotAction::start, HotAction::start}));
}

TEST_F(HotKeysTest, AChangeDropsAllAndRegistersAgainWithNewIds) {
  hotKeyActionsProvider().set({binding(HotAction::start, kKeyA, {KeyboardModifier::control}),
                               binding(HotAction::mode, kKeyB, {KeyboardModifier::control})});
  HotKeyManager manager(keys_, hooks(), nullptr);
  const auto before = keys_.bindings();
  // Building the manager already clears once, so the change is measured against this count and not
  // against zero.
  const int clears = keys_.clearCount();
  hotKeyActionsProvider().set({binding(HotAction::start, kKeyA, {KeyboardModifier::control}),
                               binding(HotAction::mode, kKeyB, {KeyboardModifier::shift})});
  EXPECT_EQ(keys_.clearCount(), clears + 1);
  const auto after = keys_.bindings();
  ASSERT_EQ(after.size(), 2u);
  // The first binding did not change, yet it has a new id: an update registers the whole list
  // again, not just the differing entry.
  EXPECT_NE(after[0].id, before[0].id);
  EXPECT_FALSE(keys_.fire(kKeyB, {KeyboardModifier::control}));
  EXPECT_TRUE(keys_.fire(kKeyB, {KeyboardModifier::shift}));
  EXPECT_EQ(ran_, std::vector<HotAction>{HotAction::mode});
  // An equal list changes nothing.
  hotKeyActionsProvider().set(hotKeyActionsProvider().get());
  // The cell is given its own value, so there must be no further clear and the registrations stay
  // in place.
  EXPECT_EQ(keys_.clearCount(), clears + 1);
}

// A platform whose registration changes the bindings again (as a nested event
// would): the second update waits for the first and then applies the newest list.
class ReentrantKeys final : public platform::HotKeys {
 public:
  std::function<void()> duringRegister;
  std::vector<QString> log;
  void unregisterAll() override { log.push_back("clear"); }
  bool available(const platform::HotKeyBinding&) override { return true; }
  bool registerHotKey(const platform::HotKeyBinding& b, std::function<void()>) override {
    // Hexadecimal without leading zeros, so 0x00070004 is logged as "70004".
    log.push_back(QString::number(b.usage, 16));
    // The callback is emptied before it runs, so it fires once; otherwise the registration in the
    // second update would change the list yet again.
    if (auto f = std::exchange(duringRegister, nullptr)) f();
    return true;
  }
};

TEST_F(HotKeysTest, UpdatesNeverInterleave) {
  ReentrantKeys keys;
  hotKeyActionsProvider().set({binding(HotAction::start, kKeyA, {KeyboardModifier::control}),
                               binding(HotAction::view, kKeyB, {KeyboardModifier::control})});
  // Must be in place before the manager is built, because the constructor registers the first
  // list.
  keys.duringRegister = [] {
    hotKeyActionsProvider().set({binding(HotAction::view, kKeyB, {KeyboardModifier::alt})});
  };
  HotKeyManager manager(keys, {}, nullptr);
  // The list changes while 70004 is being registered, yet 70005 of the old list still follows
  // before the second clear. Had the nested update run at once, "clear" would stand directly after
  // "70004", and the old binding for 70005 would be registered on top of the new one.
  EXPECT_EQ(keys.log, (std::vector<QString>{"clear", "70004", "70005", "clear", "70005"}));
  EXPECT_EQ(manager.updateCount(), 2);
}

TEST_F(HotKeysTest, ControlWTakesTheClosePath) {
  QWidget root;
  auto* child = new QWidget(&root);
  child->setFocusPolicy(Qt::StrongFocus);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  child->setFocus();
  HotKeyManager manager(keys_, hooks(), &root);
  // The key goes to the focused child, so the shortcut has to work from inside the window and not
  // just on its root.
  QTest::keyClick(child, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(closes_, 1);
  // Shift makes it another combination, so the count stays at 1.
  QTest::keyClick(child, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(closes_, 1);
}

// A stored binding whose combination another program holds at start-up is
// told and left unregistered, but stays stored (the hot-key page still shows
// it): at the next start, once the other program let go, it works again.
TEST_F(HotKeysTest, ABindingTheSystemRefusesIsToldAndKeptForTheNextStart) {
  MessageQueue queue(eventLoopTimers());
  globalState().setMessageQueue(&queue);
  // Runs even when an ASSERT leaves the test early. It is declared after the queue and so runs
  // before the queue is destroyed, leaving no dangling pointer in the global state.
  const auto detach = qScopeGuard([] { globalState().setMessageQueue(nullptr); });
  const std::vector<HotKeyAction> stored{binding(HotAction::start, kKeyA, {KeyboardModifier::control}),
                                         binding(HotAction::view, kKeyB, {KeyboardModifier::control})};
  keys_.takeByAnotherProgram(kKeyA, {KeyboardModifier::control});
  hotKeyActionsProvider().set(stored);
  {
    // The block stands for one run of the client: the manager goes at its end, while the platform
    // and the stored list live on for the next one.
    HotKeyManager manager(keys_, hooks(), nullptr);
    ASSERT_EQ(keys_.bindings().size(), 1u);
    EXPECT_EQ(keys_.bindings()[0].usage, static_cast<std::uint32_t>(kKeyB));
    EXPECT_FALSE(keys_.fire(kKeyA, {KeyboardModifier::control})) << "left unregistered";
    EXPECT_EQ(hotKeyActionsProvider().value(), stored) << "the refused binding stays stored";
    ASSERT_EQ(queue.shownMessages().value().size(), 1u);
    // The notice names the action and its combination, so the user knows which binding was
    // refused.
    EXPECT_EQ(queue.shownMessages().value().front().text,
              AppLocalizations::current().hotkeyRefused() + QStringLiteral(": Start/Stop (CTRL+A)"));

    HotKeyView page;
    ASSERT_FALSE(page.rows().empty());
    const auto labels = page.rows().front()->findChildren<QLabel*>();
    // Guards the access to the second label below, which holds the combination.
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.at(1)->text(), QStringLiteral("CTRL+A")) << "the page shows the stored binding";
  }

  // The other program let go; the next start registers both.
  keys_.releaseTakenCombinations();
  // Built from the untouched stored list: nothing is set again between the two starts.
  HotKeyManager next(keys_, hooks(), nullptr);
  EXPECT_EQ(keys_.bindings().size(), 2u);
  EXPECT_TRUE(keys_.fire(kKeyA, {KeyboardModifier::control}));
  EXPECT_EQ(ran_, std::vector<HotAction>{HotAction::start});
  EXPECT_EQ(hotKeyActionsProvider().value(), stored);
}

}  // namespace
