/*
 * Draws the small controls of a list row and turns clicks on them into requests to their owner. A
 * click leaves the stored value alone: it hands the wanted value to a callback, and the picture
 * changes once the owner calls the setter. Radios hold no selected state; they look up their
 * enclosing group at each paint and click. Hover, press and focus effects are painted through a
 * StateLayer, while the divider only draws a line.
 */
#include "widgets/list/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

CommonSwitch::CommonSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)),
      position_(new AnimationController(this, metrics::kSwitchMove)),
      layer_(StateLayer::track(this, {}, false)) {
  // Set before the signal is connected, so a switch built as on starts at its end position.
  position_->setValue(value ? 1 : 0);
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  connect(position_, &AnimationController::valueChanged, this, [this] { update(); });
  // Tab reaches it (a row that carries a switch takes the keyboard itself and
  // turns this off); Space or Return turns it.
  setFocusPolicy(Qt::TabFocus);
  // Keys and mouse both end in askToggle(), so the owner sees no difference between them.
  pressOnKeys(this, [this] { askToggle(); });
}

void CommonSwitch::askToggle() {
  if (!onChanged_) return;
  const auto onChanged = onChanged_;  // the owner may replace the switch from the callback
  onChanged(!value_);
}

// value_ changes at once, while the picture follows position_ as it runs. An equal value returns
// early, so an owner may repeat the current state without starting the movement again. The
// callback is not called from here.
void CommonSwitch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  if (value) position_->forward(); else position_->reverse();
}

QSize CommonSwitch::sizeHint() const { return {metrics::kSwitchWidth, metrics::kSwitchHeight}; }

void CommonSwitch::mousePressEvent(QMouseEvent* event) {
  layer_->setPressed(true);
  update();
  event->accept();
}

void CommonSwitch::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A release counts only after a press on this switch. The pressed state is cleared before
  // askToggle(), because the callback may replace the switch; a release outside the switch clears
  // it too but asks for nothing.
  if (!layer_->has(StateLayer::pressed)) return;
  layer_->setPressed(false);
  update();
  if (rect().contains(event->position().toPoint())) askToggle();
}

void CommonSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme(this);
  const double t = Curves::easeInOut.transform(position_->value());
  // The outline pen is 2 wide and centred on its path, so an inset of 1 keeps it whole within the
  // widget.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double r = track.height() / 2;
  // Colours flip at the halfway point, whereas the thumb's place and size change gradually with t.
  const QColor trackColor = t > 0.5 ? s.primary : s.surfaceContainerHighest;
  painter.setBrush(trackColor);
  painter.setPen(t > 0.5 ? Qt::NoPen : QPen(s.outline, 2));
  painter.drawRoundedRect(track, r, r);
  const double thumb = layer_->has(StateLayer::pressed) ? metrics::kSwitchThumbPressed
                                                        : lerp(metrics::kSwitchThumbOff, metrics::kSwitchThumbOn, t);
  // The thumb's centre stays a radius away from either end. Were the widget 52 by 32, the track
  // would be 50 by 30 and r 15, so cx would run from 16 to 36.
  const double cx = lerp(track.left() + r, track.right() - r, t);
  // The state layer: a circle about the thumb, as high as the track.
  QPainterPath halo;
  halo.addEllipse(QPointF(cx, track.center().y()), r, r);
  // The keyboard's ring runs inside the whole track, a ring's width in from
  // its edge, in a colour that stands out from its fill (a ring about the thumb
  // would vanish in the filled track; one at the edge of a light track, on a
  // dark page, would read as the page).
  const double gap = metrics::kFocusRingWidth;
  QPainterPath outline;
  // The radius shrinks by the same gap as the sides, which keeps the ring's ends concentric with
  // the track's.
  outline.addRoundedRect(track.adjusted(gap, gap, -gap, -gap), r - gap, r - gap);
  // Painted before the thumb, so that the thumb lies on top of the halo.
  layer_->paint(painter, halo, t > 0.5 ? s.primary : s.onSurface, outline, t > 0.5 ? s.onPrimary : s.onSurface);
  painter.setPen(Qt::NoPen);
  painter.setBrush(t > 0.5 ? s.onPrimary : s.outline);
  painter.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
}

RadioGroupBox::RadioGroupBox(QVariant groupValue, std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent), groupValue_(std::move(groupValue)), onChanged_(std::move(onChanged)) {}

// Repaints the radios at any depth below, since they read the group value only when asked. It does
// not call onChanged_, so the owner can call it from that callback without a loop.
void RadioGroupBox::setGroupValue(const QVariant& value) {
  groupValue_ = value;
  for (auto* radio : findChildren<CommonRadio*>()) radio->update();
}

void RadioGroupBox::change(const QVariant& value) {
  if (onChanged_) {
    // The copy keeps the function alive if the callback destroys this group.
    const auto onChanged = onChanged_;
    onChanged(value);
  }
}

// Starts at the parent, so a group is not its own answer, and the nearest of several nested groups
// wins. Null gives null.
RadioGroupBox* RadioGroupBox::of(const QWidget* widget) {
  for (auto* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* group = qobject_cast<RadioGroupBox*>(w)) return group;
  }
  return nullptr;
}

CommonRadio::CommonRadio(QVariant value, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), layer_(StateLayer::track(this)) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

QSize CommonRadio::sizeHint() const { return {metrics::kRadioSize, metrics::kRadioSize}; }

// Without a group around it the radio counts as unselected, and toggle() does nothing.
bool CommonRadio::isSelected() const {
  const auto* group = RadioGroupBox::of(this);
  return group && group->groupValue() == value_;
}

void CommonRadio::toggle() {
  auto* group = RadioGroupBox::of(this);
  if (!group) return;
  // The conditional yields a temporary QVariant, so the value passed on stays valid even if the
  // callback deletes this radio.
  group->change(isSelected() ? QVariant() : value_);
}

// Accepting the press keeps it from going on to the parent widget and brings the matching release
// here.
void CommonRadio::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CommonRadio::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (rect().contains(event->position().toPoint())) toggle();
}

void CommonRadio::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme(this);
  const bool selected = isSelected();
  const QColor color = selected ? s.primary : s.onSurfaceVariant;
  QPainterPath halo;
  halo.addEllipse(QRectF(rect()));
  layer_->paint(painter, halo, selected ? s.primary : s.onSurface);
  // With a pen 2 wide, the inset of 2 leaves one clear pixel between the ring and the widget's
  // edge.
  const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
  painter.setPen(QPen(color, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(outer);
  if (selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(outer.center(), metrics::kRadioDot / 2.0, metrics::kRadioDot / 2.0);
  }
}

CommonCheckBox::CommonCheckBox(std::optional<bool> value, std::function<void(std::optional<bool>)> onChanged,
                               QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)), layer_(StateLayer::track(this)) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

void CommonCheckBox::setValue(std::optional<bool> value) {
  value_ = value;
  update();
}

QSize CommonCheckBox::sizeHint() const { return {metrics::kCheckBoxSize, metrics::kCheckBoxSize}; }

// Works without a widget, so it takes the scheme of the theme at large. The circle has a fixed
// size and is centred in `rect`, whose own size does not scale it; save and restore give the
// caller its painter state back.
void CommonCheckBox::paint(QPainter& painter, const QRectF& rect, bool value) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme();
  QRectF circle(0, 0, metrics::kCheckBoxInner, metrics::kCheckBoxInner);
  circle.moveCenter(rect.center());
  if (value) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.primary);
    painter.drawEllipse(circle);
    paintIcon(painter, circle.adjusted(2, 2, -2, -2), QStringLiteral("check"), s.onPrimary);
  } else {
    painter.setPen(QPen(s.onSurfaceVariant, 2));
    painter.setBrush(Qt::NoBrush);
    // Half of the 2 wide pen falls outside its path, so the inset of 1 makes the empty circle as
    // large as the filled one: a circle of 20 gets a path of 18 and measures 20 again.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
  }
  painter.restore();
}

void CommonCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath halo;
  halo.addEllipse(QRectF(rect()));
  const ColorScheme& s = theme().scheme(this);
  // An unset value looks the same as false.
  layer_->paint(painter, halo, value_.value_or(false) ? s.primary : s.onSurface);
  paint(painter, QRectF(rect()), value_.value_or(false));
}

void CommonCheckBox::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CommonCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!rect().contains(event->position().toPoint()) || !onChanged_) return;
  const auto onChanged = onChanged_;
  // An unset value asks for true, as false does; the callback is never handed an unset value from
  // here.
  onChanged(!value_.value_or(false));
}

Divider::Divider(int indent, int endIndent, bool transparent, int height, QWidget* parent)
    : QWidget(parent), indent_(indent), endIndent_(endIndent), transparent_(transparent) {
  setFixedHeight(height);
  // Clicks on the divider go to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Only the top pixel row of `rect` is filled, whatever its height.
void Divider::paintAt(QPainter& painter, const QRectF& rect) {
  painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), theme().scheme().outlineVariant);
}

void Divider::paintEvent(QPaintEvent*) {
  // A transparent divider still takes up its height, leaving a plain gap.
  if (transparent_) return;
  QPainter painter(this);
  // The line lies at the top and any further height stays empty. At width 300 with indents of 16
  // and 20 it starts at 16 and is 264 long.
  painter.fillRect(QRect(indent_, 0, width() - indent_ - endIndent_, 1), theme().scheme(this).outlineVariant);
}
