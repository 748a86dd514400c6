/*
 * Checks a list that holds at most a given number of items and drops the oldest when more are
 * added. Two further points matter to its users: copyWith gives a list that compares unequal yet
 * works on the same items, while list() hands out an independent copy.
 */
#include <gtest/gtest.h>

#include "base/fixed_list.h"

namespace {

TEST(FixedListTest, KeepsTheNewestItems) {
  struct Case {
    const char* name;
    std::size_t maxLength;
    std::vector<int> initial;
    std::vector<int> added;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"drops the oldest", 3, {}, {1, 2, 3, 4}, {2, 3, 4}},
      {"0 keeps everything", 0, {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {"initial list trimmed at once", 2, {1, 2, 3, 4, 5}, {}, {4, 5}},
      {"initial then added", 2, {1, 2, 3}, {9}, {3, 9}},
      {"under the limit", 5, {1}, {2}, {1, 2}},
  };
  for (const auto& c : cases) {
    FixedList<int> list(c.maxLength, c.initial);
    for (const auto item : c.added) list.add(item);
    EXPECT_EQ(list.list(), c.expected) << c.name;
    // Stops the test on a wrong size, so that the access to the first item below cannot reach into
    // an empty list.
    ASSERT_EQ(list.size(), c.expected.size()) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(list[0], c.expected.front()) << c.name;
    }
  }
}

TEST(FixedListTest, CopyWithSharesTheItemsUnderANewIdentity) {
  FixedList<int> first(3);
  first.add(1);
  const auto second = first.copyWith();
  EXPECT_NE(first, second);      // a state cell sees a change
  auto sameCopy = first;
  EXPECT_EQ(first, sameCopy);    // a plain copy is the same list

  first.add(2);
  EXPECT_EQ(second.list(), (std::vector<int>{1, 2}));
  auto third = second.copyWith();
  third.add(3);
  third.add(4);
  // Adding 3 and 4 through third makes four items, one over the limit of 3, so the 1 drops out for
  // first as well.
  EXPECT_EQ(first.list(), (std::vector<int>{2, 3, 4}));
  third.clear();
  // Clearing third empties first too, but the limit stays.
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(third.maxLength(), 3u);
}

TEST(FixedListTest, ListIsASnapshot) {
  FixedList<QString> log(0);
  log.add("a");
  const auto snapshot = log.list();
  log.add("b");
  EXPECT_EQ(snapshot, std::vector<QString>{"a"});
}

}  // namespace
