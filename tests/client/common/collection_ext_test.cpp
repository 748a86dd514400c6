/*
 * Pins down the container helpers for lists, maps, sets and sorted offsets, mostly at their edges:
 * empty input, limits of zero and indexes out of range. Some helpers change the container they are
 * given, so those tests work on a fresh copy or a local one. Others return a new container, which
 * is compared directly. A few run on both standard and Qt containers.
 */
#include <QList>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "base/collection_ext.h"

namespace {

using Ints = std::vector<int>;

TEST(ListExtTest, Truncate) {
  struct Case {
    Ints list;
    std::size_t maxLength;
    Ints expected;
  };
  // Items are dropped from the front, so the newest ones stay. A limit of 0 means no limit and not
  // an empty list.
  const Case cases[] = {
      {{1, 2, 3, 4}, 3, {2, 3, 4}},
      {{1, 2, 3}, 0, {1, 2, 3}},
      {{1, 2}, 5, {1, 2}},
      {{}, 2, {}},
  };
  // Each case is taken by value because truncate changes the list in place.
  for (auto c : cases) {
    ListExt::truncate(c.list, c.maxLength);
    EXPECT_EQ(c.list, c.expected);
  }
  QList<int> qlist{1, 2, 3};
  ListExt::truncate(qlist, 1);
  EXPECT_EQ(qlist, QList<int>{3});
}

TEST(ListExtTest, SafeLastAndBatch) {
  // The second argument is returned only when the list has no last item.
  EXPECT_EQ(ListExt::safeLast(Ints{}, 7), 7);
  EXPECT_EQ(ListExt::safeLast(Ints{1, 2}, 7), 2);

  Ints many(250);
  for (int i = 0; i < 250; ++i) many[i] = i;
  // Called without a size, batch cuts at 100: 250 items give 100, 100 and 50, and the third batch
  // starts at item 200.
  const auto batches = ListExt::batch(many);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 100u);
  EXPECT_EQ(batches[2].size(), 50u);
  EXPECT_EQ(batches[2].front(), 200);
  EXPECT_TRUE(ListExt::batch(Ints{}).empty());
}

// The index a reorderable list reports is counted before the item is taken out.
TEST(ListExtTest, ReorderCountsTheTargetBeforeRemoval) {
  struct Case {
    int from;
    int to;
    std::vector<int> expected;
  };
  // Moving from 0 to 2 takes out the 1 and leaves {2, 3}. The target shifts down to 1, which gives
  // {2, 1, 3}. The highest valid target is therefore the list's length, 3.
  const Case cases[] = {
      {0, 2, {2, 1, 3}},  // the first of three moved to position 2 lands in the middle
      {0, 3, {2, 3, 1}},  // the first moved to the end
      {2, 0, {3, 1, 2}},  // the last moved to the front
      {1, 1, {1, 2, 3}},  // onto itself
      {1, 2, {1, 2, 3}},  // just below itself
      {-1, 0, {1, 2, 3}}, // out of range: nothing moves
      {0, 4, {1, 2, 3}},
  };
  for (const auto& [from, to, expected] : cases) {
    std::vector<int> list{1, 2, 3};
    ListExt::reorder(list, from, to);
    EXPECT_EQ(list, expected) << from << " -> " << to;
  }
}

TEST(IterableExtTest, SeparatedChunksFill) {
  EXPECT_EQ(IterableExt::separated(Ints{1, 2, 3}, 0), (Ints{1, 0, 2, 0, 3}));
  EXPECT_EQ(IterableExt::separated(Ints{1}, 0), Ints{1});
  EXPECT_TRUE(IterableExt::separated(Ints{}, 0).empty());

  EXPECT_EQ(IterableExt::chunks(Ints{1, 2, 3, 4, 5}, 2), (std::vector<Ints>{{1, 2}, {3, 4}, {5}}));
  EXPECT_TRUE(IterableExt::chunks(Ints{}, 3).empty());

  // The index passed in is the position in the finished list, so two items filled up to four get
  // -2 and -3. The cast comes before the minus because negating an unsigned value would wrap
  // around.
  const auto negative = [](std::size_t index) { return -static_cast<int>(index); };
  EXPECT_EQ(IterableExt::fill(Ints{7, 8}, 4, negative), (Ints{7, 8, -2, -3}));
  EXPECT_EQ(IterableExt::fill(Ints{7, 8, 9}, 2, negative), (Ints{7, 8}));
}

TEST(MapExtTest, UpdateCacheValueComputesOnce) {
  std::map<QString, double> cache;
  int computed = 0;
  const auto compute = [&] {
    ++computed;
    return 1.5;
  };
  // The first call computes and stores 1.5; the second finds the key and leaves the counter at 1.
  EXPECT_EQ(MapExt::updateCacheValue(cache, QString("a"), compute), 1.5);
  EXPECT_EQ(MapExt::updateCacheValue(cache, QString("a"), compute), 1.5);
  EXPECT_EQ(computed, 1);
}

TEST(MapExtTest, CopyWitUpdate) {
  const std::map<QString, QString> selected{{"g1", "p1"}, {"g2", "p2"}};
  // An optional with a value sets the key, and an empty one removes it.
  const auto set = MapExt::copyWitUpdate(selected, QString("g1"), std::optional<QString>("p9"));
  const auto removed = MapExt::copyWitUpdate(selected, QString("g2"), std::optional<QString>());
  EXPECT_EQ(set, (std::map<QString, QString>{{"g1", "p9"}, {"g2", "p2"}}));
  EXPECT_EQ(removed, (std::map<QString, QString>{{"g1", "p1"}}));
  EXPECT_EQ(selected.at("g1"), "p1");  // the original is untouched
}

TEST(SetExtTest, AddOrRemove) {
  std::set<int> set{1};
  // The call toggles: 1 is present and goes, 2 is absent and comes in.
  SetExt::addOrRemove(set, 1);
  SetExt::addOrRemove(set, 2);
  EXPECT_EQ(set, std::set<int>{2});
  QSet<QString> qset;
  SetExt::addOrRemove(qset, QString("x"));
  EXPECT_TRUE(qset.contains("x"));
}

TEST(DoubleListExtTest, FindInterval) {
  const std::vector<double> offsets{0, 100, 250};
  // Each interval includes its lower offset, so 100 belongs to index 1 while 249.9 is still below
  // the next. Values past the last offset stay at the last index, and values below the first give
  // -1.
  const std::pair<double, int> cases[] = {{50, 0}, {100, 1}, {249.9, 1}, {250, 2}, {300, 2}, {-5, -1}, {0, 0}};
  for (const auto& [x, index] : cases) EXPECT_EQ(DoubleListExt::findInterval(offsets, x), index) << x;
  EXPECT_EQ(DoubleListExt::findInterval(std::vector<double>{}, 1.0), -1);
}

}  // namespace
