/*
 * Paints rounded rectangles as plain fills plus four antialiased corner pictures from a shared
 * hash, and mixes a translucent colour into an opaque one. Filling and stroking both widen the
 * rectangle to whole pixels and limit the radius first. The corner pictures serve only painters
 * that are at most translated and radii that are not zero; otherwise Qt draws the original
 * rectangle with antialiasing.
 */
#include "widgets/paint/shapes.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kMaxCorners = 256;

enum class CornerKind { disc, ring };

// One corner of a rounded rect (quadrant 0 top-left, 1 top-right, 2
// bottom-left, 3 bottom-right): a quarter of a disc, or of a one-pixel ring, of
// `radius` in `color`.
const QPixmap& corner(CornerKind kind, int quadrant, int radius, const QColor& color, qreal dpr) {
  // Never destroyed: pictures must not outlive the application at exit.
  static auto& cache = *new QHash<QString, QPixmap>();
  const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                          .arg(static_cast<int>(kind))
                          .arg(quadrant)
                          .arg(radius)
                          .arg(color.rgba())
                          .arg(dpr);
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() >= kMaxCorners) cache.clear();
    // The picture is measured in device pixels and rounded up: radius 7 at a ratio of 1.5 takes
    // 11.
    const int side = static_cast<int>(std::ceil(radius * dpr));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The full circle, placed so that the wanted quarter falls on the picture.
    p.translate(quadrant % 2 == 1 ? -side : 0, quadrant >= 2 ? -side : 0);
    if (kind == CornerKind::disc) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(0, 0, 2.0 * side, 2.0 * side));
    } else {
      // The pen is dpr wide because the picture's own ratio is still 1 here; it shows as one
      // logical pixel later.
      p.setPen(QPen(color, dpr));
      p.setBrush(Qt::NoBrush);
      // Half the pen's width, so that the stroke's outer edge stays within the picture.
      const double inset = dpr / 2;
      p.drawEllipse(QRectF(inset, inset, 2.0 * side - 2 * inset, 2.0 * side - 2 * inset));
    }
    p.end();
    pixmap.setDevicePixelRatio(dpr);
    it = cache.insert(key, pixmap);
  }
  // The reference holds only until the hash changes, so draw the picture before asking for another
  // corner.
  return *it;
}

void drawCorners(QPainter& painter, CornerKind kind, const QRect& r, int rad, const QColor& color) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // QRect::right() is the last pixel inside, hence the + 1: left 10, width 100 and radius 8 put
  // the right corners at x 102.
  const QPoint origins[] = {r.topLeft(), QPoint(r.right() + 1 - rad, r.top()), QPoint(r.left(), r.bottom() + 1 - rad),
                            QPoint(r.right() + 1 - rad, r.bottom() + 1 - rad)};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    painter.drawPixmap(origins[quadrant], corner(kind, quadrant, rad, color, dpr));
  }
}

bool plainPath(const QPainter& painter, int rad) {
  // Scaled or rotated painters take the toolkit's path.
  return rad == 0 || painter.transform().type() > QTransform::TxTranslate;
}

// Rounds to whole pixels and stops at half the shorter side: radius 999 on a 40 by 20 rect becomes
// 10.
int cornerRadius(const QRect& r, double radius) {
  return std::clamp(static_cast<int>(std::lround(radius)), 0, std::min(r.width(), r.height()) / 2);
}

}  // namespace

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  // Grows to whole pixels: an extent from 0.5 to 10.2 becomes 0 to 11.
  const QRect r = rect.toAlignedRect();
  const int rad = cornerRadius(r, radius);
  if (plainPath(painter, rad)) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
    return;
  }
  // The middle band and the two side bands do not overlap each other or the corners, so a
  // translucent colour is not laid twice. A width of 100 with radius 8 splits into 8, 84 and 8.
  painter.fillRect(QRect(r.left() + rad, r.top(), r.width() - 2 * rad, r.height()), color);
  painter.fillRect(QRect(r.left(), r.top() + rad, rad, r.height() - 2 * rad), color);
  painter.fillRect(QRect(r.right() + 1 - rad, r.top() + rad, rad, r.height() - 2 * rad), color);
  drawCorners(painter, CornerKind::disc, r, rad, color);
}

void strokeRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  const QRect r = rect.toAlignedRect();
  const int rad = cornerRadius(r, radius);
  if (plainPath(painter, rad)) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // Moves the line's centre half a pixel inwards, so the one-pixel pen stays inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
    return;
  }
  painter.fillRect(QRect(r.left() + rad, r.top(), r.width() - 2 * rad, 1), color);
  painter.fillRect(QRect(r.left() + rad, r.bottom(), r.width() - 2 * rad, 1), color);
  painter.fillRect(QRect(r.left(), r.top() + rad, 1, r.height() - 2 * rad), color);
  painter.fillRect(QRect(r.right(), r.top() + rad, 1, r.height() - 2 * rad), color);
  drawCorners(painter, CornerKind::ring, r, rad, color);
}

// White at alpha 0.5 over black gives 0.5 in each channel. The alpha of below is ignored and the
// result is opaque.
QColor over(const QColor& top, const QColor& below) {
  const float a = top.alphaF();
  const auto mix = [a](float upper, float lower) { return upper * a + lower * (1 - a); };
  return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                          mix(top.blueF(), below.blueF()));
}
