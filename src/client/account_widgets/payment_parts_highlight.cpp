#include "account_widgets/payment_parts_highlight.h"

#include <QMouseEvent>
#include <QPainter>

#include "account_widgets/auth_parts.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace am = account_metrics;

AccelHighlight::AccelHighlight(QObject* parent)
    : QObject(parent), controller_(new AnimationController(this, metrics::kColorChange)) {
  connect(controller_, &AnimationController::valueChanged, this, &AccelHighlight::changed);
}

void AccelHighlight::setOn(bool on, bool animate) {
  if (on == on_ && (animate || !controller_->isAnimating())) return;
  on_ = on;
  if (!animate) {
    controller_->setValue(on ? 1 : 0);
    Q_EMIT changed();
  } else if (on) {
    controller_->forward();
  } else {
    controller_->reverse();
  }
}

double AccelHighlight::value() const { return Curves::fastOutSlowIn.transform(controller_->value()); }
bool AccelHighlight::isAnimating() const { return controller_->isAnimating(); }

AccelHighlightFrame::AccelHighlightFrame(AccelHighlight* highlight, QWidget* parent)
    : QWidget(parent),
      highlight_(highlight),
      layer_(StateLayer::track(this, [this] { return static_cast<bool>(onPressed_); })) {
  connect(highlight_, &AccelHighlight::changed, this, qOverload<>(&QWidget::update));
  onThemeChanged(this, [this] { update(); });
}

void AccelHighlightFrame::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

SurfaceShadow AccelHighlightFrame::surfaceShadow() const {
  const double t = highlight_->value();
  return {.rect = QRectF(rect()),
          .radius = am::kPlanCardRadius,
          .elevation = am::kPlanCardElevation,
          .opacity = am::kPlanCardPlainShadow + (1 - am::kPlanCardPlainShadow) * t};
}

QColor AccelHighlightFrame::borderColor() const {
  return blendColors(appColors().cardBorder, appColors().ink, highlight_->value());
}

void AccelHighlightFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double border = am::kHairline + (am::kPlanCardBorder - am::kHairline) * highlight_->value();
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  painter.setPen(QPen(borderColor(), border));
  painter.setBrush(appColors().card);
  painter.drawRoundedRect(box, am::kPlanCardRadius, am::kPlanCardRadius);
  layer_->paint(painter, roundedRectPath(box, am::kPlanCardRadius), appColors().ink);
}

void AccelHighlightFrame::mousePressEvent(QMouseEvent* event) {
  if (!onPressed_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
}

void AccelHighlightFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  if (rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

AccelHighlightTile::AccelHighlightTile(QString icon, int size, AccelHighlight* highlight, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), highlight_(highlight) {
  setFixedSize(size, size);
  connect(highlight_, &AccelHighlight::changed, this, qOverload<>(&QWidget::update));
  onThemeChanged(this, [this] { update(); });
}

void AccelHighlightTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const double t = highlight_->value();
  painter.setPen(Qt::NoPen);
  painter.setBrush(blendColors(colors.fieldFill, colors.ink, t));
  painter.drawEllipse(QRectF(rect()));
  const double icon = size_ * am::kBadgeIconShare;
  paintIcon(painter, QRectF((size_ - icon) / 2, (size_ - icon) / 2, icon, icon), icon_,
            blendColors(colors.ink, colors.onInk, t));
}
