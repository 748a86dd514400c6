/*
 * Finds places for cards of mixed sizes in a grid and predicts where a changed order would put
 * them. staggeredLayout() keeps one height per column and asks gridOrigin() for each card in turn;
 * predictOffsets() does likewise with nextOffset() on a pixel outline. Both searches share the
 * same tolerance checks, and each card's place depends on those before it, so order matters.
 */
#include "widgets/reorder_grid/grid_placement.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace grid_placement {
namespace {

// Infinity lets the first finite height win, and still being there at the end means nothing was
// found.
constexpr double kUnplaced = std::numeric_limits<double>::infinity();

// Whether `height` lies above `candidate` by the tolerance or more.
bool blocks(double height, double candidate) {
  return height >= candidate && height - candidate >= kPlacementTolerance;
}

bool skipCandidate(double candidate, double best) {
  // A later candidate must be lower by the full tolerance: against a best of 100, 98.5 is skipped
  // and 97 is tried.
  return candidate > best || std::abs(best - candidate) < kPlacementTolerance;
}

}  // namespace

int ownHeight(const QWidget& child, int width) {
  const int wanted = child.hasHeightForWidth() ? child.heightForWidth(width) : child.sizeHint().height();
  // The inner max keeps the range valid when the maximum is below the minimum; the minimum then
  // wins.
  return std::clamp(wanted, child.minimumHeight(), std::max(child.minimumHeight(), child.maximumHeight()));
}

GridOrigin gridOrigin(const std::vector<double>& columnHeights, int span) {
  const int n = static_cast<int>(columnHeights.size());
  GridOrigin best{0, kUnplaced};
  // Each column's height is tried as the top. For heights {100, 40, 60} and span 2, 100 fits at
  // column 0, 40 fails because 60 blocks it, and 60 fits at column 1, giving {1, 60}.
  for (int i = 0; i < n; ++i) {
    const double v = columnHeights[i];
    if (skipCandidate(v, best.top)) continue;
    int start = 0;
    int run = 0;
    // Stops early once the columns left are too few to complete the run.
    for (int j = 0; run < span && n - j >= span - run; ++j) {
      if (blocks(columnHeights[j], v)) {
        run = 0;
        start = j + 1;
      } else if (++run == span) {
        best = {start, v};
      }
    }
  }
  if (best.top == kUnplaced) best.top = 0;  // no columns: nothing sensible to place on
  return best;
}

StaggeredLayout staggeredLayout(const std::vector<GridCell>& cells, const GridSpacing& spacing,
                                double width) {
  StaggeredLayout out;
  const int n = std::max(1, spacing.columns);
  // One gap is added to the width so that each column carries its own: 800 wide with 8 columns and
  // gaps of 16 gives 102, and a span of 2 is 2 × 102 − 16 = 188.
  const double stride = (width + spacing.crossAxisSpacing) / n;
  std::vector<double> heights(n, 0);
  out.rects.reserve(cells.size());
  for (const auto& cell : cells) {
    const int span = std::clamp(cell.crossAxisCellCount, 1, n);
    const double w = span * stride - spacing.crossAxisSpacing;
    const double h = cell.mainAxisCellCount
                         ? *cell.mainAxisCellCount * stride - spacing.mainAxisSpacing
                         : cell.naturalHeight;
    const auto origin = gridOrigin(heights, span);
    out.rects.emplace_back(origin.column * stride, origin.top, w, h);
    // Every spanned column rises to the card's bottom, so room left under the card is not filled
    // later.
    for (int c = origin.column; c < origin.column + span; ++c)
      heights[c] = origin.top + h + spacing.mainAxisSpacing;
  }
  out.height = *std::max_element(heights.begin(), heights.end()) - spacing.mainAxisSpacing;
  return out;
}

QPointF nextOffset(const std::vector<OutlineSegment>& outline, const QSizeF& size,
                   double gridWidth) {
  const double w = size.width();
  QPointF best(0, kUnplaced);
  for (const auto& candidate : outline) {
    const double v = candidate.top;
    if (skipCandidate(v, best.y())) continue;
    double start = 0;
    double run = 0;
    for (std::size_t j = 0; run < w && j < outline.size(); ++j) {
      // No later start can fit either, since starts only move right.
      if (start + w >= gridWidth && start + w - gridWidth >= kPlacementTolerance) break;
      if (blocks(outline[j].top, v)) {
        run = 0;
        start = outline[j].right;
        continue;
      }
      run = outline[j].right - start;
      if (run < w && w - run >= kPlacementTolerance) continue;
      best = QPointF(start, v);
    }
  }
  if (best.y() == kUnplaced) best.setY(0);
  return best;
}

std::vector<QPointF> predictOffsets(const std::vector<int>& order, const std::vector<QSizeF>& sizes,
                                    const QSizeF& gridSize, const GridSpacing& spacing) {
  // An empty grid is one segment, free from the top across the full width.
  std::vector<OutlineSegment> outline{{gridSize.width(), 0}};
  std::vector<QPointF> offsets;
  offsets.reserve(order.size());
  for (const int item : order) {
    const QSizeF size = item >= 0 && item < static_cast<int>(sizes.size()) ? sizes[item] : QSizeF();
    const QPointF at = nextOffset(outline, size, gridSize.width());
    offsets.push_back(at);
    const double right =
        std::min(at.x() + size.width() + spacing.crossAxisSpacing, gridSize.width());
    const double bottom =
        std::min(at.y() + size.height() + spacing.mainAxisSpacing, gridSize.height());
    const auto firstAtOrBeyond = [&](double x) {
      std::size_t i = 0;
      while (i < outline.size() && outline[i].right < x) ++i;
      return i;
    };
    const std::size_t j = firstAtOrBeyond(at.x());
    std::size_t k = firstAtOrBeyond(right);
    // Cuts the segment holding the card's left edge so that it ends there.
    if (j < outline.size() && j != k && outline[j].right != at.x()) outline[j].right = at.x();
    if (k < outline.size() && outline[k].right == right) {
      outline[k] = {right, bottom};
    } else {
      k = std::min(k, outline.size());
      // On {400, 0}, a card 184 × 100 with gaps of 16 inserts {200, 116}; the old segment now
      // starts at 200.
      outline.insert(outline.begin() + static_cast<std::ptrdiff_t>(k), {right, bottom});
    }
    // The segments between the two edges lie wholly under the card and go.
    if (k > j + 1) {
      outline.erase(outline.begin() + static_cast<std::ptrdiff_t>(j + 1),
                    outline.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  return offsets;
}

std::vector<int> moveInOrder(const std::vector<int>& order, int from, int to) {
  const int n = static_cast<int>(order.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return order;
  // Shifts read from the untouched order: {0, 1, 2, 3} with 3 moved to 1 gives {0, 3, 1, 2}.
  std::vector<int> next = order;
  const int dragged = order[from];
  if (to < from) {
    for (int p = from; p > to; --p) next[p] = order[p - 1];
  } else {
    for (int p = from; p < to; ++p) next[p] = order[p + 1];
  }
  next[to] = dragged;
  return next;
}

}  // namespace grid_placement
