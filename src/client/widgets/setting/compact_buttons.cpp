#include "widgets/setting/compact_buttons.h"

#include <QPainter>

#include "widgets/card/parts_metrics.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/setting/primary_color_box.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

FilledButton::FilledButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style), layer_(StateLayer::track(this)) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void FilledButton::setCompact(bool compact) {
  compact_ = compact;
  updateGeometry();
}

QSize FilledButton::sizeHint() const {
  const QFontMetrics fm(theme().font(TextRole::labelLarge));
  const int padding = compact_ ? parts::kMinFilledPaddingX : 2 * metrics::kButtonPaddingX;
  const int height = compact_ ? std::max(parts::kCompactButtonHeight, fm.height()) : metrics::kButtonHeight;
  return {fm.horizontalAdvance(text()) + 2 * padding, height};
}

void FilledButton::setButtonStyle(Style style) {
  if (style_ == style) return;
  style_ = style;
  update();
}

void FilledButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inside a PrimaryColorBox the button takes that box's scheme.
  const ColorScheme& s = scopedScheme(this);
  const QColor bg = style_ == Style::filled ? s.primary : style_ == Style::tonal ? s.secondaryContainer : QColor();
  const QColor fg = style_ == Style::filled  ? s.onPrimary
                    : style_ == Style::tonal ? s.onSecondaryContainer
                                             : s.onSurfaceVariant;
  const QPainterPath shape = roundedRectPath(QRectF(rect()), height() / 2.0);
  if (bg.isValid()) painter.fillPath(shape, bg);
  layer_->paint(painter, shape, fg);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(fg);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

FilledIconButton::FilledIconButton(QString iconName, QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)), layer_(StateLayer::track(this)) {
  setCursor(Qt::PointingHandCursor);
}

void FilledIconButton::setCompact(bool compact) {
  compact_ = compact;
  updateGeometry();
}

int FilledIconButton::iconSize() const { return compact_ ? theme().apInt(parts::kMinIconSize) : metrics::kIconSize; }

QSize FilledIconButton::sizeHint() const {
  if (!compact_) return {metrics::kIconButtonSize, metrics::kIconButtonSize};
  const int side = std::max(parts::kCompactButtonHeight, iconSize());
  return {iconSize() + 2 * std::max(parts::kMinIconPaddingX, (side - iconSize()) / 2), side};
}

void FilledIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme();
  const QPainterPath shape = roundedRectPath(QRectF(rect()), std::min(width(), height()) / 2.0);
  painter.fillPath(shape, s.secondaryContainer);
  layer_->paint(painter, shape, s.onSecondaryContainer);
  QRectF icon(0, 0, iconSize(), iconSize());
  icon.moveCenter(QRectF(rect()).center());
  paintIcon(painter, icon, iconName_, s.onSecondaryContainer);
}

FilledButton* commonMinFilledButtonTheme(FilledButton* button) {
  button->setCompact(true);
  return button;
}

FilledIconButton* commonMinIconButtonTheme(FilledIconButton* button) {
  button->setCompact(true);
  return button;
}
