// A family member whose release lets go of the last other member of the same
// family: the map of members stays whole (no stale count, no lost member).

#include <gtest/gtest.h>

#include "cells/cell.h"

namespace {

const cells::Family<int, int>& chain() {
  // Member k reads member k − 1, down to 0.
  static const cells::Family<int, int> family(QStringLiteral("chain"), [](cells::Reader& r, const int& k) {
    return k == 0 ? 0 : r.watch(chain()(k - 1)) + 1;
  });
  return family;
}

TEST(FamilyRelease, ReleasingAMemberThatReleasesTheOtherLeavesAnEmptyUsableFamily) {
  {
    cells::Scope scope;
    int seen = -1;
    scope.watch(chain()(1), [&seen](int v) { seen = v; });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(chain().mountedCount(), 2u);
  }
  EXPECT_EQ(chain().mountedCount(), 0u);
  // Mounting again works on a whole map.
  cells::Scope again;
  int seen = -1;
  again.watch(chain()(3), [&seen](int v) { seen = v; });
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(chain().mountedCount(), 4u);
}

}  // namespace
