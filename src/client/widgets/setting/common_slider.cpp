/*
 * Maps a value range onto a horizontal track and back: thumbX() places the thumb for the value,
 * and valueAt() turns a pointer position into a value. Pointer and keys both end in report(),
 * which clamps, stores and then calls the change callback, while setValue() stores and repaints
 * without calling it. Painting draws the active track piece, the inactive one and the stop, then
 * the halo and the thumb over them.
 */
#include "widgets/setting/common_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/effects/state_layer.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// A track piece rounded fully on its outer end and slightly on the end by the thumb.
QPainterPath trackPiece(const QRectF& rect, bool outerLeft) {
  // Walks the outline clockwise from the top left; the negative sweeps in arcTo turn each corner
  // that way.
  QPainterPath path;
  // Close to an end of the track the gap beside the thumb can use up the whole piece, and then
  // nothing is drawn.
  if (rect.width() <= 0) return path;
  // Both radii are limited to half the width, so the corners of a very short piece do not overlap.
  const double outer = std::min(rect.height() / 2, rect.width() / 2);
  const double inner = std::min<double>(metrics::kSliderTrackInnerRadius, rect.width() / 2);
  const double l = outerLeft ? outer : inner;
  const double r = outerLeft ? inner : outer;
  path.moveTo(rect.left() + l, rect.top());
  path.lineTo(rect.right() - r, rect.top());
  path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
  path.lineTo(rect.right(), rect.bottom() - r);
  path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
  path.lineTo(rect.left() + l, rect.bottom());
  path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * l, 2 * l, 2 * l), 270, -90);
  path.lineTo(rect.left(), rect.top() + l);
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * l, 2 * l), 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace

// A maximum below the minimum is raised to it, which leaves a range of one value and keeps the
// clamps valid.
CommonSlider::CommonSlider(double minimum, double maximum, double value, std::function<void(double)> onChanged,
                           QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      value_(std::clamp(value, minimum_, maximum_)),
      onChanged_(std::move(onChanged)),
      layer_(StateLayer::track(this, {}, false)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(layer_, &StateLayer::changed, this, qOverload<>(&QWidget::update));
}

// Does not call the callback, so an owner can pass the reported value back in without a loop.
void CommonSlider::setValue(double value) {
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  value_ = value;
  update();
}

double CommonSlider::trackLeft() const { return metrics::kSliderHorizontalInset + metrics::kSliderThumbWidth / 2.0; }

double CommonSlider::trackRight() const {
  return width() - metrics::kSliderHorizontalInset - metrics::kSliderThumbWidth / 2.0;
}

// Positions outside the track count as its ends. On a track from 10 to 210 with a range of 0 to
// 50, x = 60 gives t = 0.25 and the value 12.5. A widget too narrow to have a track gives the
// minimum.
double CommonSlider::valueAt(double x) const {
  const double span = trackRight() - trackLeft();
  if (span <= 0) return minimum_;
  const double t = std::clamp((x - trackLeft()) / span, 0.0, 1.0);
  // The ends give the range's own ends exactly.
  if (t <= 0) return minimum_;
  // Computing minimum + (maximum - minimum) in floating point may miss the maximum by a rounding
  // error.
  if (t >= 1) return maximum_;
  return minimum_ + t * (maximum_ - minimum_);
}

// The inverse of valueAt(). A range of one value would divide by zero, so its thumb stays at the
// left end.
double CommonSlider::thumbX() const {
  const double range = maximum_ - minimum_;
  const double t = range > 0 ? (value_ - minimum_) / range : 0;
  return trackLeft() + t * (trackRight() - trackLeft());
}

QSize CommonSlider::sizeHint() const { return {metrics::kSliderThumbHeight * 4, metrics::kSliderThumbHeight}; }

QSize CommonSlider::minimumSizeHint() const { return {metrics::kSliderThumbHeight, metrics::kSliderThumbHeight}; }

// Clamps first, since key steps can pass the ends. The value is stored before the callback runs,
// and the callback is also called when the value has not changed, as on repeated moves at an end.
void CommonSlider::report(double value) {
  value = std::clamp(value, minimum_, maximum_);
  setValue(value);
  if (onChanged_) onChanged_(value);
}

void CommonSlider::paintEvent(QPaintEvent*) {
  const auto& scheme = theme().scheme(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  const double cy = height() / 2.0;
  const double x = thumbX();
  const double half = metrics::kSliderTrackHeight / 2.0;
  const double gap = metrics::kSliderThumbGap;
  const QColor active = enabled ? scheme.primary : withAlpha(scheme.onSurface, metrics::kAlpha38);
  const QColor inactive = enabled ? scheme.secondaryContainer : withAlpha(scheme.onSurface, metrics::kAlpha12);

  painter.setPen(Qt::NoPen);
  // The track reaches a little beyond the thumb's travel on both sides, and each piece stops a gap
  // short of the thumb's centre.
  painter.fillPath(trackPiece(QRectF(QPointF(trackLeft() - half / 2, cy - half), QPointF(x - gap, cy + half)), true),
                   active);
  painter.fillPath(trackPiece(QRectF(QPointF(x + gap, cy - half), QPointF(trackRight() + half / 2, cy + half)), false),
                   inactive);
  // The stop at the inactive end.
  const QColor stop = enabled ? scheme.onSecondaryContainer : scheme.onSurface;
  painter.setBrush(stop);
  painter.drawEllipse(QPointF(trackRight() - half / 2 + metrics::kSliderStopRadius, cy), metrics::kSliderStopRadius,
                      metrics::kSliderStopRadius);

  // The thumb narrows while dragged or focused, but hovering keeps it at full width, even during a
  // drag.
  const bool narrow = enabled && (dragging_ || hasFocus()) && !layer_->has(StateLayer::hovered);
  const double w = narrow ? metrics::kSliderThumbWidthPressed : metrics::kSliderThumbWidth;
  const QRectF thumb(x - w / 2, cy - metrics::kSliderThumbHeight / 2.0, w, metrics::kSliderThumbHeight);
  QPainterPath handle;
  handle.addRoundedRect(thumb, w / 2, w / 2);
  if (enabled) {
    QPainterPath halo;
    // The halo is the thumb widened by the gap on both sides, so it fills the space between the
    // track pieces. A disabled slider has none.
    halo.addRoundedRect(thumb.adjusted(-gap, 0, gap, 0), gap, gap);
    layer_->paint(painter, halo, scheme.primary);
  }
  painter.fillPath(handle, active);
}

void CommonSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  layer_->setDragged(true);
  // A press anywhere moves the thumb there at once; it need not hit the thumb.
  report(valueAt(event->position().x()));
}

void CommonSlider::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the pressed widget when the pointer leaves it, and valueAt() holds
  // those at the ends.
  if (dragging_) report(valueAt(event->position().x()));
}

void CommonSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  layer_->setDragged(false);
  update();
}

void CommonSlider::keyPressEvent(QKeyEvent* event) {
  // The step is a share of the range, so the number of presses from end to end does not depend on
  // the units.
  const double step = (maximum_ - minimum_) * metrics::kSliderKeyStepPercent / 100.0;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      report(value_ - step);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      report(value_ + step);
      break;
    case Qt::Key_Home:
      report(minimum_);
      break;
    case Qt::Key_End:
      report(maximum_);
      break;
    default:
      // Other keys go on to the base class, so the parent can still handle them.
      QWidget::keyPressEvent(event);
  }
}

void CommonSlider::changeEvent(QEvent* event) {
  // The colours and the halo depend on the enabled state.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}
