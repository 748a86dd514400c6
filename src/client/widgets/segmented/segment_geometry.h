#pragma once

// Geometry of the sliding segmented control, free of any widget: equal
// segments separated by 1-pixel gaps, the thumb's rectangle and scale, and
// which segment a point falls on (mirrored in right-to-left text).
//
//   const auto row = SegmentRow::layout(3, 40, 20, 0, 300);   // 60 wide each, 182 in all
//   row.indexAt(x, rightToLeft);
//   row.thumbTarget(displayIndex);

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <chrono>
#include <vector>

#include "widgets/theme/segmented_metrics.h"

// Where a segment stands in the row: its thumb and content scale keep that edge.
enum class SegmentLocation { leftmost, middle, rightmost };

struct SegmentRow {
  int count = 0;
  double segmentWidth = 0;
  double height = 0;
  double width = 0;  // the whole row, clamped to the constraints

  // Lays out `count` segments whose widest content is `contentWidth` and tallest
  // `contentHeight`, between the incoming minimum and maximum widths.
  [[nodiscard]] static SegmentRow layout(int count, double contentWidth, double contentHeight,
                                         double minWidth, double maxWidth);
  // The natural width: (widest content + padding) × count + separators.
  [[nodiscard]] static double intrinsicWidth(int count, double contentWidth);

  // The rectangle of the segment at `displayIndex` (counted from the left).
  [[nodiscard]] QRectF segmentRect(int displayIndex) const;
  // The segment under x: the first from the left whose right edge is at or
  // beyond x, capped at the last; mirrored in right-to-left text. The result
  // indexes the values in their given order.
  [[nodiscard]] int indexAt(double x, bool rightToLeft) const;
  [[nodiscard]] int displayIndex(int valueIndex, bool rightToLeft) const {
    return rightToLeft ? count - 1 - valueIndex : valueIndex;
  }
  [[nodiscard]] SegmentLocation location(int displayIndex) const;

  // The highlighted segment widened by the thumb outset.
  [[nodiscard]] QRectF thumbTarget(int displayIndex) const;
  // Keeps a thumb rectangle between the first segment's left − 1 and the last
  // one's right + 1, at the segments' top and bottom.
  [[nodiscard]] QRectF moveIntoBounds(const QRectF& thumb) const;
};

// The thumb rectangle scaled by `scale`: the leftmost keeps its left edge, the
// rightmost its right edge, any other shrinks about its centre.
[[nodiscard]] QRectF scaleThumb(const QRectF& rect, double scale, SegmentLocation location);

// Whether a pointer at `offset` from the control's centre is more than 50
// beyond the edges of a control of `size` (Euclidean).
[[nodiscard]] bool isTooFar(const QPointF& offset, const QSizeF& size);
