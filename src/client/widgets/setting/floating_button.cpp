/*
 * Paints a floating button by hand in the theme's primary container colours, with hover and press
 * feedback, and lets the text decide in both sizeHint and paintEvent between a square icon button
 * and a wider one with a label.
 */
#include "widgets/setting/floating_button.h"

#include <QPainter>

#include "widgets/card/shape.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kIconSize = 24;
constexpr int kExtendedPadding = 16;
constexpr int kLabelGap = 12;

}  // namespace

FloatingButton::FloatingButton(QString iconName, QString label, QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint when the pointer enters or leaves, which the underMouse test in paintEvent
  // relies on.
  setAttribute(Qt::WA_Hover);
}

QSize FloatingButton::sizeHint() const {
  if (text().isEmpty()) return {metrics::kFabSize, metrics::kFabSize};
  const QFontMetrics fm(theme().font(TextRole::labelLarge));
  // The fixed part is 2 × 16 + 24 + 12 = 68, so a label 50 wide gives a button 118 wide.
  return {2 * kExtendedPadding + kIconSize + kLabelGap + fm.horizontalAdvance(text()), metrics::kFabSize};
}

void FloatingButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme();
  const QPainterPath shape = roundedRectPath(QRectF(rect()), metrics::kFabRadius);
  painter.fillPath(shape, s.primaryContainer);
  // A disabled button shows no feedback, and a press takes precedence over hover.
  if (isEnabled() && (underMouse() || isDown())) {
    QColor layer = s.onPrimaryContainer;
    layer.setAlpha(isDown() ? metrics::kPressedAlpha : metrics::kHoverAlpha);
    painter.fillPath(shape, layer);
  }
  if (text().isEmpty()) {
    const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintIcon(painter, icon, iconName_, s.onPrimaryContainer);
    return;
  }
  const QRectF icon(kExtendedPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  paintIcon(painter, icon, iconName_, s.onPrimaryContainer);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(s.onPrimaryContainer);
  // The label starts at 16 + 24 + 12 = 52, the same parts sizeHint adds up.
  painter.drawText(QRect(kExtendedPadding + kIconSize + kLabelGap, 0, width(), height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
}
