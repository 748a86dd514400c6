#include "widgets/palette/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/theme/material_colors.h"

namespace {
constexpr double kPaletteFullTurn = 360;
}  // namespace

Palette::Palette(const QColor& initial, QWidget* parent) : QWidget(parent), color_(initial) {
  const QColor hsv = initial.toHsv();
  hue_ = std::max(0.0, static_cast<double>(hsv.hsvHueF())) * kPaletteFullTurn;
  sv_ = {hsv.hsvSaturationF(), hsv.valueF()};
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::ClickFocus);
}

void Palette::setColor(const QColor& color) {
  color_ = color;
}

QSize Palette::sizeHint() const {
  return {palette_metrics::kSide, palette_metrics::kSide};
}

void Palette::pointerAt(const QPointF& point) {
  const auto g = geometryNow();
  if (mode_ == PaletteArea::square) {
    sv_ = g.squareColorAt(point);
  } else if (mode_ == PaletteArea::ring) {
    hue_ = vectorToHue(point - g.center);
  } else {
    return;
  }
  handleChange();
}

void Palette::handleChange() {
  // Repaint on every change of the palette's own hue, saturation or value,
  // even when the colour stays the same (saturation or value at 0).
  update();
  const QColor next = paletteColor(color_, hue_, sv_);
  if (next == color_) return;
  color_ = next;
  Q_EMIT colorChanged(color_);
}

void Palette::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  mode_ = geometryNow().hitTest(event->position());
  pointerAt(event->position());
}

void Palette::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) pointerAt(event->position());
}

void Palette::mouseReleaseEvent(QMouseEvent*) {
  mode_ = PaletteArea::none;
}

void Palette::paintRing(QPainter& painter, const PaletteGeometry& g) {
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (ring_.size() != pixels) {
    ring_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    ring_.setDevicePixelRatio(dpr);
    ring_.fill(Qt::transparent);
    QPainter p(&ring_);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = g.ringCenterRadius();
    const QRectF circle(g.center.x() - r, g.center.y() - r, 2 * r, 2 * r);
    for (int i = 0; i < palette_metrics::kHueSegments; ++i) {
      QPen pen(QColor::fromHsvF(static_cast<float>(i / kPaletteFullTurn), 1.f, 1.f),
               palette_metrics::kRingWidth);
      pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      // Qt's angles run counter-clockwise in sixteenths of a degree; ours clockwise.
      QPainterPath arc;
      arc.arcMoveTo(circle, -(i - palette_metrics::kHueArcLead));
      arc.arcTo(circle, -(i - palette_metrics::kHueArcLead), -palette_metrics::kHueArcSweep);
      p.drawPath(arc);
    }
  }
  painter.drawImage(QPointF(0, 0), ring_);
}

void Palette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto g = geometryNow();
  const double q = g.squareHalf;
  const QRectF square(g.center.x() - q, g.center.y() - q, 2 * q, 2 * q);

  QPainterPath shape;
  shape.addRoundedRect(square, palette_metrics::kSquareRadius, palette_metrics::kSquareRadius);
  QLinearGradient across(square.topLeft(), square.topRight());
  across.setColorAt(0, Qt::white);
  across.setColorAt(
      1,
      QColor::fromHsvF(static_cast<float>(std::min(hue_, kPaletteFullTurn - 1e-9) / kPaletteFullTurn), 1.f, 1.f));
  painter.fillPath(shape, across);
  QLinearGradient down(square.topLeft(), square.bottomLeft());
  down.setColorAt(0, Qt::transparent);
  down.setColorAt(1, Qt::black);
  painter.fillPath(shape, down);

  const auto thumb = [&](const QPointF& at, double radius) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(materialColors().thumbOuter, palette_metrics::kThumbOuterStroke));
    painter.drawEllipse(at, radius, radius);
    painter.setPen(QPen(materialColors().thumbInner, palette_metrics::kThumbInnerStroke));
    painter.drawEllipse(at, radius, radius);
  };
  thumb(g.squareThumbCenter(sv_), palette_metrics::kSquareThumbRadius);
  paintRing(painter, g);
  thumb(g.ringThumbCenter(hue_), palette_metrics::kRingThumbRadius);
}
