/*
 * Computes the row's sizes once in layout() and derives rectangles, hit tests and thumb positions
 * from them by arithmetic alone. Rectangles are in row coordinates with the origin at the first
 * segment's top left. Positions count from the left, and only indexAt() and displayIndex()
 * translate between them and the order of the values.
 */
#include "widgets/segmented/segment_geometry.h"

#include <algorithm>
#include <cmath>

using namespace segmented_metrics;

// Segments take their content plus padding, grow to fill minWidth and are then capped by maxWidth,
// which wins. With 1-pixel gaps, three segments that want 60 within a maximum of 150 get (150 - 2)
// / 3, about 49.3 each. A count of 0 or less gives an empty row.
SegmentRow SegmentRow::layout(int count, double contentWidth, double contentHeight, double minWidth,
                              double maxWidth) {
  SegmentRow row;
  if (count <= 0) return row;
  row.count = count;
  const double separators = (count - 1) * kSeparatorWidth;
  double width = std::max((minWidth - separators) / count, contentWidth + 2 * kSegmentPadding);
  width = std::min(width, (maxWidth - separators) / count);
  row.segmentWidth = std::max(0.0, width);
  row.height = std::max(kMinHeight, contentHeight);
  // The inner min keeps the lower bound from exceeding the upper one, which std::clamp requires.
  row.width =
      std::clamp(count * row.segmentWidth + separators, std::min(minWidth, maxWidth), maxWidth);
  return row;
}

double SegmentRow::intrinsicWidth(int count, double contentWidth) {
  if (count <= 0) return 0;
  return (contentWidth + 2 * kSegmentPadding) * count + (count - 1) * kSeparatorWidth;
}

QRectF SegmentRow::segmentRect(int displayIndex) const {
  return {displayIndex * (segmentWidth + kSeparatorWidth), 0, segmentWidth, height};
}

// A gap belongs to the segment on its right: with widths of 60, x = 60.5 is past the first right
// edge and gives 1. In right-to-left text x = 130 finds position 2 of three and returns 0. An
// empty row gives -1.
int SegmentRow::indexAt(double x, bool rightToLeft) const {
  if (count <= 0) return -1;
  const double clamped = std::clamp(x, 0.0, segmentRect(count - 1).right());
  int index = 0;
  while (index < count - 1 && segmentRect(index).right() < clamped) ++index;
  return rightToLeft ? count - 1 - index : index;
}

SegmentLocation SegmentRow::location(int displayIndex) const {
  if (displayIndex == 0) return SegmentLocation::leftmost;
  if (displayIndex == count - 1) return SegmentLocation::rightmost;
  return SegmentLocation::middle;
}

QRectF SegmentRow::thumbTarget(int displayIndex) const {
  return segmentRect(displayIndex).adjusted(-kThumbOutset, 0, kThumbOutset, 0);
}

QRectF SegmentRow::moveIntoBounds(const QRectF& thumb) const {
  if (count <= 0) return thumb;
  const QRectF first = segmentRect(0);
  const QRectF last = segmentRect(count - 1);
  const double left = std::max(thumb.left(), first.left() - kThumbOutset);
  const double right = std::min(thumb.right(), last.right() + kThumbOutset);
  // A thumb wholly beyond the right bound collapses to zero width instead of a negative one.
  return QRectF(QPointF(left, first.top()), QPointF(std::max(left, right), first.bottom()));
}

QRectF scaleThumb(const QRectF& rect, double scale, SegmentLocation location) {
  const double w = rect.width() * scale;
  const double h = rect.height() * scale;
  const double top = rect.center().y() - h / 2;
  switch (location) {
    case SegmentLocation::leftmost:
      return {rect.left(), top, w, h};
    case SegmentLocation::rightmost:
      return {rect.right() - w, top, w, h};
    case SegmentLocation::middle:
      break;
  }
  return {rect.center().x() - w / 2, top, w, h};
}

// Only the distance beyond the edges counts. For a 200 by 40 control, an offset of (130, 60) is 30
// and 40 outside, exactly 50 away, and so not yet too far.
bool isTooFar(const QPointF& offset, const QSizeF& size) {
  const double dx = std::max(0.0, std::abs(offset.x()) - size.width() / 2);
  const double dy = std::max(0.0, std::abs(offset.y()) - size.height() / 2);
  return dx * dx + dy * dy > kTooFar * kTooFar;
}
