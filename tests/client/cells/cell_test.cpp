/*
 * Checks the rules of the reactive cells: a Value is stored, a Computed derives its value from
 * cells read through a Reader, a Family makes one cell per key, and a Scope or QObject owns the
 * watchers. A store passes through the dependent cells first and reaches the watchers afterwards,
 * and the tests pin down how often and in what order that happens. Counters and recorded lists are
 * usually cleared after the first watcher is attached, because attaching it already computes the
 * cells. Scopes are declared after the cells they watch, so the watchers go first.
 */
#include <QObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cells/cell.h"

namespace {

using cells::Computed;
using cells::Family;
using cells::Reader;
using cells::Scope;
using cells::Value;

// A small record whose equality compares both members, for the tests of comparing by value and of
// selecting one part.
struct Pair {
  int left = 0;
  int right = 0;
  bool operator==(const Pair&) const = default;
};

// Whether a store notifies: records and numbers by value, lists by identity
// (every newly stored list is a change), NaN always differs.
TEST(CellRules, NotifiesOnlyOnARealChange) {
  struct Case {
    const char* what;
    std::function<int()> run;  // calls made to the watcher after a second store
    int expected;
  };
  // Gives a function that makes a new cell on each run, so the cases do not affect each other.
  // Inside it decltype(first) is the plain type of the argument, without the const that the
  // captured copy has. listen does not report the first value, so the count covers the second
  // store alone.
  const auto twice = [](auto first, auto second) {
    return [first, second]() {
      Value<decltype(first)> cell(QStringLiteral("cell"), first);
      Scope scope;
      int calls = 0;
      scope.listen(cell, [&calls](const auto&, const auto&) { ++calls; });
      cell.set(second);
      return calls;
    };
  };
  // NaN is not equal even to itself, so storing it again counts as a change and calls the watcher
  // once.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {"same int", twice(3, 3), 0},
      {"other int", twice(3, 4), 1},
      {"same record", twice(Pair{1, 2}, Pair{1, 2}), 0},
      {"other record", twice(Pair{1, 2}, Pair{1, 3}), 1},
      {"NaN stored again", twice(nan, nan), 1},
      {"same text", twice(QStringLiteral("a"), QStringLiteral("a")), 0},
      {"new list with the same items", twice(std::vector<int>{1, 2}, std::vector<int>{1, 2}), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(CellRules, WatchersSeeTheStoredValueWhenCalled) {
  Value<int> cell(QStringLiteral("cell"), 1);
  Scope scope;
  std::vector<std::pair<int, int>> seen;
  int storedWhenCalled = 0;
  scope.listen(cell, [&](int previous, int next) {
    seen.emplace_back(previous, next);
    // Reads the cell from inside its own watcher, so the new value has to be in place before the
    // watchers are called.
    storedWhenCalled = cell.value();
  });
  cell.set(2);
  // update gets the stored value and stores the result: 2 becomes 20, reported as the pair 2 and
  // 20.
  cell.update([](int v) { return v * 10; });
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {2, 20}}));
  EXPECT_EQ(storedWhenCalled, 20);
}

TEST(CellRules, WatchIsCalledAtOnceAndListenOnlyWhenAsked) {
  Value<int> cell(QStringLiteral("cell"), 5);
  Scope scope;
  std::vector<int> watched, listened, immediate;
  // Called at once with 5 and again with 6 after the store. The plain listen below hears only the
  // 6, and the listen with true hears both.
  scope.watch(cell, [&](int v) { watched.push_back(v); });
  scope.listen(cell, [&](int, int v) { listened.push_back(v); });
  // A callback that owns its state must still work when called at once.
  scope.listen(cell, [&immediate, tag = std::make_shared<int>(1)](int, int v) { immediate.push_back(v * *tag); }, true);
  cell.set(6);
  EXPECT_EQ(watched, (std::vector<int>{5, 6}));
  EXPECT_EQ(listened, (std::vector<int>{6}));
  EXPECT_EQ(immediate, (std::vector<int>{5, 6}));
}

// A diamond: d reads b and c, which both read a. One change of a recomputes
// each cell once, sources first, and d never sees a mix of old and new.
TEST(CellRules, RecomputesInDependencyOrderOncePerChange) {
  Value<int> a(QStringLiteral("a"), 1);
  std::vector<QString> order;
  Computed<int> b(QStringLiteral("b"), [&](Reader& r) {
    order.push_back(QStringLiteral("b"));
    return r.watch(a) * 2;
  });
  Computed<int> c(QStringLiteral("c"), [&](Reader& r) {
    order.push_back(QStringLiteral("c"));
    return r.watch(a) + 1;
  });
  Computed<std::pair<int, int>> d(QStringLiteral("d"), [&](Reader& r) {
    order.push_back(QStringLiteral("d"));
    // Reads c before b, the reverse of their declaration. The test leaves the order of b and c
    // open and asks only that d comes last.
    return std::pair(r.watch(c), r.watch(b));
  });
  Scope scope;
  std::vector<std::pair<int, int>> seen;
  // Attaching this listener computes all three cells for the first time; clearing the order
  // afterwards drops those runs.
  scope.listen(d, [&](const auto&, const auto& next) { seen.push_back(next); });
  order.clear();
  a.set(5);
  ASSERT_EQ(order.size(), 3U);
  EXPECT_EQ(order.back(), QStringLiteral("d"));
  // With a at 5, c is 6 and b is 10. Had d run between the two, a mixed pair such as 6 and 2 would
  // be listed as well.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{6, 10}}));
}

TEST(CellRules, AnEqualComputedValueDisturbsNoDependant) {
  Value<int> number(QStringLiteral("number"), 2);
  Computed<bool> even(QStringLiteral("even"), [&](Reader& r) { return r.watch(number) % 2 == 0; });
  int downstream = 0;
  Computed<QString> label(QStringLiteral("label"), [&](Reader& r) {
    ++downstream;
    return r.watch(even) ? QStringLiteral("even") : QStringLiteral("odd");
  });
  Scope scope;
  int calls = 0;
  scope.listen(label, [&](const QString&, const QString&) { ++calls; });
  // Forgets the first computation, which the listener above caused.
  downstream = 0;
  // Both 4 and 8 are even, so the middle cell computes true again and the change stops there. Only
  // 9 turns it and reaches the label.
  number.set(4);
  number.set(8);
  EXPECT_EQ(downstream, 0);
  EXPECT_EQ(calls, 0);
  number.set(9);
  EXPECT_EQ(downstream, 1);
  EXPECT_EQ(calls, 1);
}

TEST(CellRules, ASelectionRecomputesOnlyWhenItsPartChanges) {
  Value<Pair> pair(QStringLiteral("pair"), Pair{1, 1});
  int computed = 0;
  Computed<int> left(QStringLiteral("left"), [&](Reader& r) {
    ++computed;
    // Depends on the selected part and not on the whole record, so a store that changes only the
    // right side leaves this cell alone.
    return r.select(pair, [](const Pair& p) { return p.left; }) * 100;
  });
  Scope scope;
  std::vector<int> seen;
  scope.watch(left, [&](int v) { seen.push_back(v); });
  computed = 0;
  pair.set(Pair{1, 2});
  pair.set(Pair{1, 3});
  EXPECT_EQ(computed, 0);
  // The left side goes from 1 to 2, so the cell is computed once more and gives 200.
  pair.set(Pair{2, 3});
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(seen, (std::vector<int>{100, 200}));
}

TEST(CellRules, DependenciesFollowWhatTheLastComputationRead) {
  Value<bool> useB(QStringLiteral("useB"), true);
  Value<int> b(QStringLiteral("b"), 1);
  int computed = 0;
  Computed<int> cell(QStringLiteral("cell"), [&](Reader& r) {
    ++computed;
    // With the switch off, b is not read at all, and that run's reads replace the earlier
    // dependencies.
    return r.watch(useB) ? r.watch(b) : 0;
  });
  Scope scope;
  scope.watch(cell, [](int) {});
  useB.set(false);
  // Turning the switch off caused a computation of its own, which must not count below.
  computed = 0;
  b.set(2);
  EXPECT_EQ(computed, 0);
  EXPECT_EQ(b.dependantCount(), 0U);
  // b became 2 while nothing depended on it. Reading it again must give that 2 and not the 1 seen
  // before.
  useB.set(true);
  EXPECT_EQ(cells::read(cell), 2);
}

TEST(CellRules, FamiliesHaveOneCellPerKey) {
  Value<int> base(QStringLiteral("base"), 10);
  int computed = 0;
  // The value depends on the key's length, so each key's results can be told apart: with the base
  // at 10, "ab" gives 12 and "abc" gives 13.
  Family<QString, int> plus(QStringLiteral("plusProvider"), [&](Reader& r, const QString& key) {
    ++computed;
    return r.watch(base) + key.size();
  });
  // Asking twice with an equal key gives equal cells, even before anything watches them.
  EXPECT_EQ(plus(QStringLiteral("ab")), plus(QStringLiteral("ab")));
  EXPECT_FALSE(plus(QStringLiteral("ab")) == plus(QStringLiteral("abc")));
  EXPECT_EQ(plus(QStringLiteral("ab")).toString(), QStringLiteral("plusProvider(ab)"));
  EXPECT_EQ(plus.toString(), QStringLiteral("plusProvider"));

  Scope scope;
  std::vector<int> first, second, other;
  scope.watch(plus(QStringLiteral("ab")), [&](int v) { first.push_back(v); });
  scope.watch(plus(QStringLiteral("ab")), [&](int v) { second.push_back(v); });
  scope.watch(plus(QStringLiteral("abc")), [&](int v) { other.push_back(v); });
  // Three watchers but two keys: the two watchers of "ab" share one cell and one computation.
  EXPECT_EQ(plus.mountedCount(), 2U);
  EXPECT_EQ(computed, 2);
  base.set(20);
  EXPECT_EQ(first, (std::vector<int>{12, 22}));
  EXPECT_EQ(second, first);
  EXPECT_EQ(other, (std::vector<int>{13, 23}));
  // With the last watchers gone the family drops its cells, and these let go of the base.
  scope.clear();
  EXPECT_EQ(plus.mountedCount(), 0U);
  EXPECT_EQ(base.dependantCount(), 0U);
}

TEST(CellRules, AComputedCellLivesWhileWatchedAndStartsAfreshLater) {
  Value<int> source(QStringLiteral("source"), 1);
  Computed<int> doubled(QStringLiteral("doubled"), [&](Reader& r) { return r.watch(source) * 2; });
  // A read without a watcher computes the value, hands it out and leaves the cell unmounted.
  EXPECT_EQ(cells::read(doubled), 2);
  EXPECT_FALSE(doubled.isMounted());
  {
    Scope scope;
    scope.watch(doubled, [](int) {});
    EXPECT_TRUE(doubled.isMounted());
  }
  EXPECT_FALSE(doubled.isMounted());
  EXPECT_EQ(source.dependantCount(), 0U);
  // Stored while the cell is not mounted, so nothing is recomputed here. The next watcher makes it
  // start afresh and is called at once with 14.
  source.set(7);
  Scope scope;
  int seen = 0;
  scope.watch(doubled, [&](int v) { seen = v; });
  EXPECT_EQ(seen, 14);
}

TEST(CellRules, AWatcherWhoseOwnerIsGoneIsNeverCalled) {
  Value<int> cell(QStringLiteral("cell"), 0);
  int calls = 0;
  // Held by pointer so that the test can destroy the owner while the cell lives on.
  auto owner = std::make_unique<QObject>();
  cells::watch(owner.get(), cell, [&](int) { ++calls; });
  cells::listen(owner.get(), cell, [&](int, int) { ++calls; });
  // The one call comes from watch, which reports the current value at once; listen has been silent
  // so far.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cell.watcherCount(), 2U);
  owner.reset();
  EXPECT_EQ(cell.watcherCount(), 0U);
  cell.set(1);
  EXPECT_EQ(calls, 1);
}

// Two watchers of one change: the first destroys the owner of the second,
// whose call is already queued. It must not run.
TEST(CellRules, AWatcherRemovedDuringANotificationIsNotCalled) {
  Value<int> cell(QStringLiteral("cell"), 0);
  // Held by pointer so that the first watcher can destroy it in the middle of a delivery.
  auto second = std::make_unique<Scope>();
  int secondCalls = 0;
  Scope first;
  // Attached before the other listener so that it runs first. In the reverse order the second
  // would be called before its scope goes.
  first.listen(cell, [&](int, int) { second.reset(); });
  second->listen(cell, [&](int, int) { ++secondCalls; });
  cell.set(1);
  EXPECT_EQ(secondCalls, 0);
}

// The sum's watcher is still queued when the first watcher changes b, so it
// is called once, with the final value.
TEST(CellRules, AChangeMadeByAWatcherIsDeliveredBeforeTheSetterReturns) {
  Value<int> a(QStringLiteral("a"), 0);
  Value<int> b(QStringLiteral("b"), 0);
  Computed<int> sum(QStringLiteral("sum"), [&](Reader& r) { return r.watch(a) + r.watch(b); });
  Scope scope;
  // Stores into b while the change of a is still being delivered.
  scope.listen(a, [&](int, int next) { b.set(next * 10); });
  std::vector<std::pair<int, int>> sums;
  scope.listen(sum, [&](int previous, int next) { sums.emplace_back(previous, next); });
  a.set(1);
  // Without the second store the sum would be 1; with b at 10 it is 11. The previous value is
  // still 0, so the step over 1 is never reported.
  EXPECT_EQ(sums, (std::vector<std::pair<int, int>>{{0, 11}}));
  EXPECT_EQ(cells::read(sum), 11);
}

TEST(CellRules, ABatchDeliversSeveralChangesOnce) {
  Value<int> a(QStringLiteral("a"), 0);
  Value<int> b(QStringLiteral("b"), 0);
  int computed = 0;
  Computed<int> sum(QStringLiteral("sum"), [&](Reader& r) {
    ++computed;
    return r.watch(a) + r.watch(b);
  });
  Scope scope;
  std::vector<int> seen;
  scope.listen(sum, [&](int, int next) { seen.push_back(next); });
  computed = 0;
  {
    // Holds back the delivery until it goes out of scope at the closing brace. It needs a name, as
    // an unnamed temporary would end within its own statement.
    const cells::Batch batch;
    a.set(1);
    b.set(2);
    EXPECT_TRUE(seen.empty());
  }
  // Two stores lead to one computation, made when the batch ends: 1 + 2 = 3.
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(seen, (std::vector<int>{3}));
}

// A cell owned by an object that goes while changes are being delivered (its
// last watcher gone, its disposal still to come) is not touched afterwards.
TEST(CellRules, ACellDestroyedWhileChangesAreDeliveredIsForgotten) {
  Value<int> source(QStringLiteral("source"), 0);
  // Held by pointer so that the listener below can destroy the cell during a delivery.
  auto owned = std::make_unique<Value<int>>(QStringLiteral("owned"), 0);
  auto ownedScope = std::make_unique<Scope>();
  ownedScope->watch(*owned, [](int) {});
  Scope scope;
  int seen = 0;
  scope.listen(source, [&](int, int next) {
    seen = next;
    // The scope goes before its cell, so the cell has lost its last watcher by the time it is
    // destroyed.
    ownedScope.reset();
    owned.reset();
  });
  source.set(1);
  EXPECT_EQ(seen, 1);
  {
    // The same with a batch: the cell loses its watcher and is destroyed before the batch
    // delivers, so the end of the batch must not reach for it.
    const cells::Batch batch;
    auto other = std::make_unique<Value<int>>(QStringLiteral("other"), 0);
    Scope otherScope;
    otherScope.watch(*other, [](int) {});
    otherScope.clear();
    other.reset();
  }
  // A later store must still arrive, which shows that the deliveries above came to a proper end.
  source.set(2);
  EXPECT_EQ(seen, 2);
}

}  // namespace

namespace {

// A computation that fails keeps the last value and what it watched; a cell
// that fails on its first computation is not kept.
TEST(CellRules, AFailingComputationKeepsTheLastGoodValue) {
  Value<int> source(QStringLiteral("source"), 1);
  Computed<int> checked(QStringLiteral("checked"), [&](Reader& r) {
    // Read before the check throws, so the failed run has already noted its dependency on the
    // source.
    const int v = r.watch(source);
    if (v < 0) throw std::runtime_error("negative");
    return v;
  });
  Scope scope;
  std::vector<int> seen;
  scope.watch(checked, [&](int v) { seen.push_back(v); });
  // The error does not come out of set, and the watcher is not called. The cell still follows the
  // source, so the 3 stored next is computed and reported.
  source.set(-1);
  source.set(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));

  scope.clear();
  source.set(-5);
  // After clear there is no earlier value to fall back on, so the error goes to the reader and the
  // cell does not stay mounted.
  EXPECT_THROW(cells::read(checked), std::runtime_error);
  EXPECT_FALSE(checked.isMounted());
  EXPECT_EQ(source.dependantCount(), 0U);
}

}  // namespace

namespace {

// y switches to a deeper chain without changing its value, so w (which reads
// v and y) is not recomputed then. A later change of v must still reach w only
// after y, once.
TEST(CellRules, ACellThatDeepensKeepsItsDependantsAfterIt) {
  Value<int> v(QStringLiteral("v"), 0);
  Value<bool> deep(QStringLiteral("deep"), false);
  Computed<int> x1(QStringLiteral("x1"), [&](Reader& r) { return r.watch(v) + 1; });
  Computed<int> x2(QStringLiteral("x2"), [&](Reader& r) { return r.watch(x1) + 1; });
  Computed<int> x3(QStringLiteral("x3"), [&](Reader& r) { return r.watch(x2) + 1; });
  // Both branches give v + 1: x3 is v + 3, less 2, and x1 is v + 1. Turning the switch therefore
  // lengthens the chain below y but leaves its value as it was.
  Computed<int> y(QStringLiteral("y"), [&](Reader& r) { return r.watch(deep) ? r.watch(x3) - 2 : r.watch(x1); });
  std::vector<std::pair<int, int>> computations;
  Computed<int> w(QStringLiteral("w"), [&](Reader& r) {
    // Records the pair that each run saw, so a run with an outdated y would be visible.
    computations.emplace_back(r.watch(v), r.watch(y));
    return computations.back().first + computations.back().second;
  });
  Scope scope;
  std::vector<int> seen;
  scope.listen(w, [&](int, int next) { seen.push_back(next); });
  deep.set(true);
  computations.clear();
  v.set(10);
  // With v at 10, y is 11 and the sum 21. Had w run before y, a pair of 10 and the old 1 would
  // come first.
  EXPECT_EQ(computations, (std::vector<std::pair<int, int>>{{10, 11}}));
  EXPECT_EQ(seen, std::vector<int>{21});
}

}  // namespace
