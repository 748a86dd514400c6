/*
 * Paints a hue ring around a saturation and value square and turns pointer and key input into a
 * colour. Input changes hue_, in degrees, or sv_; handleChange then derives the colour from them
 * and emits colorChanged only when it differs. mode_ holds the area taken by a press until the
 * release, while part_ names the part the keys steer and outlasts the drag. Hit testing and
 * painting both ask geometryNow(), so thumbs and hits share one layout.
 */
#include "widgets/palette/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/material_colors.h"
#include "widgets/theme/theme.h"

namespace {
constexpr double kPaletteFullTurn = 360;
}  // namespace

Palette::Palette(const QColor& initial, QWidget* parent)
    : QWidget(parent), color_(initial), keyRing_(FocusRing::track(this)) {
  const QColor hsv = initial.toHsv();
  // Qt reports hue -1 for greys, which becomes 0 here; a hue of 0.5 becomes 180 degrees.
  hue_ = std::max(0.0, static_cast<double>(hsv.hsvHueF())) * kPaletteFullTurn;
  sv_ = {hsv.hsvSaturationF(), hsv.valueF()};
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

bool Palette::keyRingShown() const {
  return keyRing_->shown();
}

// Replaces only the colour that handleChange starts from and compares with. hue_ and sv_, and so
// the thumbs, stay where they are, and no signal is sent.
void Palette::setColor(const QColor& color) {
  color_ = color;
}

QSize Palette::sizeHint() const {
  return {palette_metrics::kSide, palette_metrics::kSide};
}

// Goes by the area taken at the press, not the one under the pointer, so a drag that leaves the
// ring still turns the hue.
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
  // hue_ and sv_ are kept apart from the colour because a grey has no hue to read back.
  const QColor next = paletteColor(color_, hue_, sv_);
  if (next == color_) return;
  color_ = next;
  Q_EMIT colorChanged(color_);
}

void Palette::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  mode_ = geometryNow().hitTest(event->position());
  // The keys go on with the part the pointer took.
  if (mode_ != PaletteArea::none) {
    part_ = mode_ == PaletteArea::ring ? Part::ring : Part::square;
    update();
  }
  // A press outside both areas left mode_ at none, and this call then changes nothing.
  pointerAt(event->position());
}

void Palette::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) pointerAt(event->position());
}

void Palette::mouseReleaseEvent(QMouseEvent*) {
  mode_ = PaletteArea::none;
}

void Palette::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  // Arrows on the number pad carry KeypadModifier, so it does not count as a modifier; other
  // combinations go on to the base class.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !(arrow || page)) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  keyRing_->keyboardUsed();
  if (part_ == Part::ring) {
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_PageUp;
    const double step = page ? palette_metrics::kKeyHuePage : palette_metrics::kKeyHueStep;
    // fmod() keeps the sign of its argument, so a full turn is added first: 2 minus 5 gives 357,
    // and 358 plus 5 gives 3.
    hue_ = std::fmod(hue_ + (forward ? step : -step) + kPaletteFullTurn, kPaletteFullTurn);
  } else {
    const double step = page ? palette_metrics::kKeyTonePage : palette_metrics::kKeyToneStep;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
      sv_.saturation = std::clamp(sv_.saturation + (key == Qt::Key_Right ? step : -step), 0.0, 1.0);
    } else {
      // Page keys have no sideways direction, so in the square they change the value, with the
      // larger step.
      const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
      sv_.value = std::clamp(sv_.value + (up ? step : -step), 0.0, 1.0);
    }
  }
  handleChange();
}

void Palette::focusInEvent(QFocusEvent* event) {
  // Other focus reasons, such as a click, leave part_ as it was; the press handler sets it for the
  // pointer.
  QWidget::focusInEvent(event);
  // Tab comes to the ring first, Shift+Tab to the square.
  if (event->reason() == Qt::TabFocusReason) part_ = Part::ring;
  if (event->reason() == Qt::BacktabFocusReason) part_ = Part::square;
  update();
}

bool Palette::focusNextPrevChild(bool next) {
  // From the ring on to the square, and back; past them, out of the wheel.
  const bool within = isVisible() && hasFocus() && (next ? part_ == Part::ring : part_ == Part::square);
  // Tab on the square and Shift+Tab on the ring end up here and leave the widget.
  if (!within) return QWidget::focusNextPrevChild(next);
  part_ = next ? Part::square : Part::ring;
  keyRing_->keyboardUsed();
  update();
  // True tells Qt the key was used, so focus stays on this widget while part_ changes.
  return true;
}

void Palette::paintKeyRing(QPainter& painter, const PaletteGeometry& g, Part part) {
  // paintEvent calls this once for each part, and only the part the keys steer draws a ring.
  if (part != part_ || !keyRing_->shown()) return;
  const double gap = palette_metrics::kKeyRingGap;
  QPainterPath shape;
  if (part == Part::ring) {
    // Along the hue ring's inner edge.
    const double r = g.trackRadius - gap;
    shape.addEllipse(g.center, r, r);
  } else {
    // Round the square, just outside it.
    const double out = gap + metrics::kFocusRingWidth;
    // The corner radius below grows by the same distance, which keeps the outline parallel to the
    // square's rounded corners.
    const double q = g.squareHalf + out;
    shape =
        roundedRectPath(QRectF(g.center.x() - q, g.center.y() - q, 2 * q, 2 * q), palette_metrics::kSquareRadius + out);
  }
  StateLayer::paintRing(painter, shape, theme().scheme(this).onSurface);
}

void Palette::paintRing(QPainter& painter, const PaletteGeometry& g) {
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  // The hues do not depend on the chosen colour, so the many arcs are drawn again only when the
  // pixel size changes.
  if (ring_.size() != pixels) {
    ring_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the arcs are drawn in the widget's logical coordinates.
    ring_.setDevicePixelRatio(dpr);
    ring_.fill(Qt::transparent);
    QPainter p(&ring_);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = g.ringCenterRadius();
    const QRectF circle(g.center.x() - r, g.center.y() - r, 2 * r, 2 * r);
    for (int i = 0; i < palette_metrics::kHueSegments; ++i) {
      QPen pen(QColor::fromHsvF(static_cast<float>(i / kPaletteFullTurn), 1.f, 1.f),
               palette_metrics::kRingWidth);
      // The default square cap would push each segment's colour into its neighbours.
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
  // White to the pure hue across, then clear to black downwards, gives the HSV square. For red,
  // the middle is (1, 0.5, 0.5) darkened by half to (0.5, 0.25, 0.25), which is saturation 0.5 and
  // value 0.5.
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

  // Both strokes follow the same circle, and the inner colour comes last so that it lies on top.
  const auto thumb = [&](const QPointF& at, double radius) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(materialColors().thumbOuter, palette_metrics::kThumbOuterStroke));
    painter.drawEllipse(at, radius, radius);
    painter.setPen(QPen(materialColors().thumbInner, palette_metrics::kThumbInnerStroke));
    painter.drawEllipse(at, radius, radius);
  };
  // Each key ring is painted before the thumb of its part, so the thumb stays on top where they
  // meet.
  paintKeyRing(painter, g, Part::square);
  thumb(g.squareThumbCenter(sv_), palette_metrics::kSquareThumbRadius);
  paintRing(painter, g);
  paintKeyRing(painter, g, Part::ring);
  thumb(g.ringThumbCenter(hue_), palette_metrics::kRingThumbRadius);
}
