/*
 * Paints a floating button in one of three forms, a lone icon, an icon with a label, or a
 * play/pause symbol with trailing text, and emits clicked() for mouse and keyboard. The play/pause
 * form takes precedence over the label in both measuring and painting. An outside caller drives
 * scale and opacity through setAppearance(), and input counts only at full scale and opacity. The
 * shadow belongs to a separate underlay that has to be told to follow, while the state layer
 * supplies hover, press and focus for the fill, the shadow and the click logic.
 */
#include "widgets/icons/floating_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

FloatingActionButton::FloatingActionButton(QString iconName, QWidget* parent)
    : QWidget(parent), iconName_(std::move(iconName)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(iconName_);
  // Press tracking is off, so the mouse handlers below set the pressed state themselves.
  // surfaceShadow() reads layer_ through elevation(), so layer_ must be set before anything asks
  // for the shadow.
  layer_ = StateLayer::track(this, [this] { return takesPresses(); }, false);
  underlay_ = new ShadowUnderlay(this);
  // The shadow rises while hovered and follows every change of the layer.
  connect(layer_, &StateLayer::changed, underlay_, &ShadowUnderlay::follow);
  // An extended button's width follows the label's font.
  connect(&theme(), &Theme::changed, this, [this] {
    // The other two forms take their width from constants or from the caller's trailing width, so
    // a new font leaves their hint alone.
    if (!label_.isEmpty()) updateGeometry();
  });
}

void FloatingActionButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleName(label_.isEmpty() ? iconName_ : label_);
  updateGeometry();
  update();
}

void FloatingActionButton::setPlayPause(std::optional<PlayPause> form) {
  if (form == playPause_) return;
  // Compared before the old form is overwritten. The width depends on the value and the trailing
  // width alone, so a new trailing text of equal width repaints without a new layout.
  const bool resized = !form || !playPause_ || form->value != playPause_->value ||
                       form->trailingWidth != playPause_->trailingWidth;
  playPause_ = std::move(form);
  if (resized) updateGeometry();
  update();
}

QSize FloatingActionButton::sizeHint() const {
  if (playPause_) {
    // The value scales the extra width: a trailing width of 60 at 0.5 adds 30 pixels, at 0.51 it
    // adds 30.6, rounded up to 31. A negative product adds nothing, so the button does not become
    // narrower than its square.
    const double extra = std::max(0.0, playPause_->trailingWidth * playPause_->value);
    return {metrics::kFabSize + qCeil(extra), metrics::kFabSize};
  }
  if (label_.isEmpty()) return {metrics::kFabSize, metrics::kFabSize};
  const QFontMetrics fm(theme().font(TextRole::labelLarge));
  return {2 * parts::kFabExtendedPadding + metrics::kIconSize + parts::kFabLabelGap + fm.horizontalAdvance(label_),
          metrics::kFabSize};
}

// The one gate for hover, mouse and keys: a button that is still growing or fading does not react.
// A scale above 1 passes.
bool FloatingActionButton::takesPresses() const { return scale_ >= 1 && opacity_ >= 1; }

void FloatingActionButton::setAppearance(double scale, double opacity) {
  // Clamped before the comparison, so repeated opacities of 1.2 and 1.0 count as the same and
  // cause no repaint. Scale has no upper limit.
  scale = std::max(0.0, scale);
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (scale == scale_ && opacity == opacity_) return;
  scale_ = scale;
  opacity_ = opacity;
  // This also drops a press in progress, so the release that follows finds no pressed state and
  // emits nothing.
  if (!takesPresses()) layer_->reset();
  update();
  underlay_->follow();
}

double FloatingActionButton::elevation() const {
  // The height switches with the hover state itself, not with the opacity of the fading veil.
  return layer_->has(StateLayer::hovered) ? metrics::kFabHoverElevation : metrics::kFabElevation;
}

SurfaceShadow FloatingActionButton::surfaceShadow() const {
  // The rectangle is the unscaled one; scale and opacity travel beside it and must not be applied
  // to it beforehand.
  return {.rect = QRectF(rect()), .radius = metrics::kFabRadius, .elevation = elevation(), .opacity = opacity_,
          .scale = scale_};
}

void FloatingActionButton::paintEvent(QPaintEvent*) {
  if (scale_ <= 0 || opacity_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity_);
  const QPointF centre = QRectF(rect()).center();
  // Scales about the centre: the origin moves there, scales, and moves back. All drawing below can
  // then use unscaled widget coordinates.
  painter.translate(centre);
  painter.scale(scale_, scale_);
  painter.translate(-centre);
  const auto& scheme = theme().scheme(this);
  const QPainterPath shape = roundedRectPath(QRectF(rect()), metrics::kFabRadius);
  painter.fillPath(shape, scheme.primaryContainer);
  // The keyboard's ring lies a ring's width inside the edge, so that the
  // button's own fill parts it from the page: at the edge, in the dark look,
  // the light ring read as part of the page around it.
  const double gap = metrics::kFocusRingWidth;
  // The radius shrinks by the same gap as the rectangle, which keeps the ring's corners parallel
  // to the button's: a radius of 16 with a gap of 3 gives 13. The floor of 0 covers a ring wider
  // than the radius.
  const QPainterPath ring =
      roundedRectPath(QRectF(rect()).adjusted(gap, gap, -gap, -gap), std::max(0.0, metrics::kFabRadius - gap));
  layer_->paint(painter, shape, scheme.onPrimaryContainer, ring, scheme.onPrimaryContainer);
  const double icon = metrics::kIconSize;
  if (playPause_) {
    // The symbol is centred in the leading square, not in the whole widget, so it stays put while
    // the button widens.
    const QRectF box(0, 0, metrics::kFabSize, metrics::kFabSize);
    paintPlayPause(painter, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
                   playPause_->value, scheme.onPrimaryContainer);
    const auto style = theme().style(TextRole::titleMedium).toSoftBold();
    // While the button is partly open the text is longer than the room for it; the clip cuts it at
    // the rounded edge, so widening uncovers it.
    painter.setClipPath(shape);
    painter.setFont(style.font);
    painter.setPen(scheme.onPrimaryContainer);
    painter.drawText(QRectF(box.right(), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     playPause_->trailing);
    return;
  }
  if (label_.isEmpty()) {
    paintIcon(painter, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), iconName_,
              scheme.onPrimaryContainer);
    return;
  }
  paintIcon(painter, QRectF(parts::kFabExtendedPadding, centre.y() - icon / 2, icon, icon), iconName_,
            scheme.onPrimaryContainer);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(scheme.onPrimaryContainer);
  // Must add up as in sizeHint(), which reserves this offset, the label's width and one more
  // padding.
  const int textLeft = parts::kFabExtendedPadding + metrics::kIconSize + parts::kFabLabelGap;
  painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void FloatingActionButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !takesPresses()) return;
  layer_->setPressed(true);
}

void FloatingActionButton::mouseReleaseEvent(QMouseEvent* event) {
  // Taken before the state is cleared, which happens for a release outside the button too, so no
  // press is left hanging.
  const bool wasPressed = layer_->has(StateLayer::pressed);
  layer_->setPressed(false);
  if (event->button() != Qt::LeftButton || !wasPressed || !takesPresses()) return;
  if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void FloatingActionButton::keyPressEvent(QKeyEvent* event) {
  if (takesPresses() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
    Q_EMIT clicked();
    return;
  }
  // The base class ignores keys it has no use for, so they travel on to the parent widget.
  QWidget::keyPressEvent(event);
}
