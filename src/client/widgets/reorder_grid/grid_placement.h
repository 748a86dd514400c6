#pragma once

// Placement for the dashboard's card grid, free of any widget but for the one
// rule of how high a card asks to be.
//
// The staggered rule: the grid divides its width into equal columns and puts
// each card at the lowest height where the columns it spans are free (the
// leftmost such run; heights within 2 px count as equal and the earlier one
// wins). The reorderable grid predicts where cards will go with a pixel-based
// twin of the same rule over an outline of (right edge, top) segments.
//
//   using namespace grid_placement;
//   const auto placed = staggeredLayout(cells, {.columns = 8, .mainAxisSpacing = 16,
//                                               .crossAxisSpacing = 16}, 800);
//   moveInOrder({0, 1, 2, 3, 4}, 1, 3);   // {0, 2, 3, 1, 4}

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

class QWidget;

// Its own namespace: the staggered grid widget has layout types of its own.
namespace grid_placement {

// Heights closer than this count as equal.
inline constexpr double kPlacementTolerance = 2.0000000001;

struct GridSpacing {
  int columns = 1;
  double mainAxisSpacing = 0;   // vertical gap
  double crossAxisSpacing = 0;  // horizontal gap
};

// One card's layout data: its column span and either a height in cells or its own height.
struct GridCell {
  int crossAxisCellCount = 1;
  std::optional<int> mainAxisCellCount;
  double naturalHeight = 0;  // used when mainAxisCellCount is absent
};

struct GridOrigin {
  int column = 0;
  double top = 0;
};

// The height `child` asks for at `width` (its height for the width, else its
// size hint's), kept within its minimum and maximum heights as a layout keeps
// it: a card of a fixed height is as high as that.
[[nodiscard]] int ownHeight(const QWidget& child, int width);

// The column and top at which a card spanning `span` columns goes, given the
// height of every column (including the spacing below its last card).
[[nodiscard]] GridOrigin gridOrigin(const std::vector<double>& columnHeights, int span);

struct StaggeredLayout {
  std::vector<QRectF> rects;  // per cell, relative to the grid's top-left corner
  double height = 0;  // wanted height: tallest column − main spacing (may be negative when empty)
};

// Lays the cells out in order across `width`.
[[nodiscard]] StaggeredLayout staggeredLayout(const std::vector<GridCell>& cells,
                                              const GridSpacing& spacing, double width);

// The free outline of a partly filled grid, left to right: each segment ends at
// `right` (it starts where the previous one ends, the first at 0) and is free from `top` down.
struct OutlineSegment {
  double right = 0;
  double top = 0;
  bool operator==(const OutlineSegment&) const = default;
};

// Where a card of `size` goes on the outline of a grid `gridWidth` wide.
[[nodiscard]] QPointF nextOffset(const std::vector<OutlineSegment>& outline, const QSizeF& size,
                                 double gridWidth);

// The offsets that the cards would take in `order` (item index per position),
// from their measured `sizes` (per item index): one offset per position.
[[nodiscard]] std::vector<QPointF> predictOffsets(const std::vector<int>& order,
                                                  const std::vector<QSizeF>& sizes,
                                                  const QSizeF& gridSize,
                                                  const GridSpacing& spacing);

// The order after the dragged card, now at position `from`, moves to position
// `to`: the cards between shift one place towards `from`.
[[nodiscard]] std::vector<int> moveInOrder(const std::vector<int>& order, int from, int to);

}  // namespace grid_placement
