#include "account_widgets/payment_parts_highlight.h"

#include <QMouseEvent>
#include <QPainter>

#include "account_widgets/auth_parts.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr double kHighlightFrameRadius = 20;
constexpr double kHighlightFrameBorder = 2;
constexpr double kHighlightFrameElevation = 4;
// The plain card's shadow, as a share of the chosen one's.
constexpr double kHighlightPlainShadow = 0.3;
constexpr int kHighlightButtonHeight = 48;
constexpr int kHighlightButtonIcon = 20;
constexpr int kHighlightButtonGap = 8;
constexpr double kHighlightTileIcon = 0.55;

}  // namespace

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
          .radius = kHighlightFrameRadius,
          .elevation = kHighlightFrameElevation,
          .opacity = kHighlightPlainShadow + (1 - kHighlightPlainShadow) * t};
}

QColor AccelHighlightFrame::borderColor() const {
  return blendColors(appColors().cardBorder, appColors().ink, highlight_->value());
}

void AccelHighlightFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double border = 1 + (kHighlightFrameBorder - 1) * highlight_->value();
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  painter.setPen(QPen(borderColor(), border));
  painter.setBrush(appColors().card);
  painter.drawRoundedRect(box, kHighlightFrameRadius, kHighlightFrameRadius);
  layer_->paint(painter, roundedRectPath(box, kHighlightFrameRadius), appColors().ink);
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
  const double icon = size_ * kHighlightTileIcon;
  paintIcon(painter, QRectF((size_ - icon) / 2, (size_ - icon) / 2, icon, icon), icon_,
            blendColors(colors.ink, colors.onInk, t));
}

AccelHighlightButton::AccelHighlightButton(QString label, AccelHighlight* highlight, QWidget* parent)
    : QAbstractButton(parent), highlight_(highlight), layer_(StateLayer::track(this)) {
  setText(std::move(label));
  setAccessibleName(text());
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(highlight_, &AccelHighlight::changed, this, qOverload<>(&QWidget::update));
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

QSize AccelHighlightButton::sizeHint() const {
  QFont font = theme().font(TextRole::titleSmall);
  font.setWeight(QFont::Bold);
  return {QFontMetrics(font).horizontalAdvance(text()) + 2 * (kHighlightButtonIcon + kHighlightButtonGap),
          kHighlightButtonHeight};
}

void AccelHighlightButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const double t = highlight_->value();
  const QColor ground = blendColors(colors.fieldFill, colors.ink, t);
  const QColor ink = blendColors(colors.ink, colors.onInk, t);
  const QRectF pill(rect());
  fillRoundedRect(painter, pill, pill.height() / 2, ground);
  layer_->paint(painter, roundedRectPath(pill, pill.height() / 2), ink);
  QFont font = theme().font(TextRole::titleSmall);
  font.setWeight(QFont::Bold);
  painter.setFont(font);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text());
  const int left = (width() - (textWidth + kHighlightButtonGap + kHighlightButtonIcon)) / 2;
  painter.setPen(ink);
  painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  paintIcon(painter,
            QRectF(left + textWidth + kHighlightButtonGap, (height() - kHighlightButtonIcon) / 2.0,
                   kHighlightButtonIcon, kHighlightButtonIcon),
            QStringLiteral("arrow_forward"), ink);
}
