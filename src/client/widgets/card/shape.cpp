/*
 * Traces the outline clockwise from the end of the top left corner, alternating a straight edge
 * with a quarter arc, after cutting each radius to what the rectangle can hold.
 */
#include "widgets/card/shape.h"

#include <algorithm>

QPainterPath roundedRectPath(const QRectF& rect, double topLeft, double topRight, double bottomRight,
                             double bottomLeft) {
  // Half the shorter side keeps neighbouring arcs from overlapping: in a 100 by 20 rectangle a
  // radius of 14 becomes 10.
  const double limit = std::min(rect.width(), rect.height()) / 2;
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  const auto clampR = [limit](double r) { return std::clamp(r, 0.0, std::max(0.0, limit)); };
  const double tl = clampR(topLeft), tr = clampR(topRight), br = clampR(bottomRight), bl = clampR(bottomLeft);
  QPainterPath path;
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  // Qt counts angles counter-clockwise from three o'clock, so a sweep of -90 turns clockwise.
  if (tr > 0) path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  if (br > 0) path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  if (bl > 0) path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  if (tl > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}
