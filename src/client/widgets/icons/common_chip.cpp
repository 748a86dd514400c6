#include "widgets/icons/common_chip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/icons/icon.h"
#include "widgets/theme/metrics.h"

CommonChip::CommonChip(QString label, ChipType type, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), type_(type), onPressed_(std::move(onPressed)) {
  setAccessibleName(label_);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void CommonChip::setAvatar(const QString& iconName) {
  avatar_ = iconName;
  updateGeometry();
  update();
}

void CommonChip::setLabelStyle(std::optional<TextStyle> style) {
  labelStyle_ = std::move(style);
  updateGeometry();
  update();
}

TextStyle CommonChip::labelStyle() const {
  if (labelStyle_) return *labelStyle_;
  return theme().style(TextRole::labelLarge).withColor(theme().scheme().onSurfaceVariant);
}

QSize CommonChip::sizeHint() const {
  const QFontMetricsF fm(labelStyle().font);
  double width = metrics::kChipPaddingX * 2 + metrics::kChipLabelPadding * 2 + fm.horizontalAdvance(label_);
  if (!avatar_.isEmpty()) width += metrics::kChipIconSize;
  if (type_ == ChipType::delete_) width += metrics::kChipIconSize;
  const int height = std::max(metrics::kChipHeight, static_cast<int>(std::ceil(fm.height())) + 12);
  return {static_cast<int>(std::ceil(width)), height};
}

QRect CommonChip::targetRect() const {
  if (type_ == ChipType::action) return rect();
  const int icon = metrics::kChipIconSize;
  return {width() - metrics::kChipPaddingX - icon - metrics::kChipLabelPadding, 0,
          icon + metrics::kChipPaddingX + metrics::kChipLabelPadding, height()};
}

void CommonChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, metrics::kChipRadius, metrics::kChipRadius);
  painter.setPen(QPen(scheme.outlineVariant, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
  if (pressed_ || hovered_) {
    QColor layer = scheme.onSurfaceVariant;
    layer.setAlpha(pressed_ ? metrics::kPressedAlpha : metrics::kHoverAlpha);
    painter.fillPath(shape, layer);
  }
  const auto style = labelStyle();
  double x = metrics::kChipPaddingX;
  const double icon = metrics::kChipIconSize;
  const double iconTop = (height() - icon) / 2;
  if (!avatar_.isEmpty()) {
    paintIcon(painter, QRectF(x, iconTop, icon, icon), avatar_, scheme.primary);
    x += icon;
  }
  x += metrics::kChipLabelPadding;
  const QFontMetricsF fm(style.font);
  painter.setFont(style.font);
  painter.setPen(style.color);
  painter.drawText(QRectF(x, 0, fm.horizontalAdvance(label_) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
  if (type_ == ChipType::delete_) {
    paintIcon(painter, QRectF(width() - metrics::kChipPaddingX - icon, iconTop, icon, icon), Icons::cancel,
              scheme.onSurfaceVariant);
  }
}

void CommonChip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !targetRect().contains(event->position().toPoint())) return;
  pressed_ = true;
  update();
}

void CommonChip::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (wasPressed && targetRect().contains(event->position().toPoint()) && onPressed_) {
    // The callback may delete the chip.
    const auto callback = onPressed_;
    callback();
  }
}

void CommonChip::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void CommonChip::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}
