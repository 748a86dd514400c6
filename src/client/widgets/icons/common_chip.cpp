#include "widgets/icons/common_chip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/icons/icon.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/text_cache.h"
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
  const QSizeF text = cachedTextSize(label_, labelStyle().font);
  double width = metrics::kChipPaddingX * 2 + metrics::kChipLabelPadding * 2 + text.width();
  if (!avatar_.isEmpty()) width += metrics::kChipIconSize;
  if (type_ == ChipType::delete_) width += metrics::kChipIconSize;
  const int height = std::max(metrics::kChipHeight, static_cast<int>(std::ceil(text.height())) + 12);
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
  const size_t key = qHashMulti(0, theme().generation(), pressed_, hovered_, label_, avatar_,
                                labelStyle_ ? labelStyle_->font.key() : QString(),
                                labelStyle_ ? labelStyle_->color.rgba() : 0u);
  cache_.paint(painter, size(), key, [this](QPainter& p) { draw(p); });
}

void CommonChip::draw(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  if (pressed_ || hovered_) {
    QColor layer = scheme.onSurfaceVariant;
    layer.setAlpha(pressed_ ? metrics::kPressedAlpha : metrics::kHoverAlpha);
    fillRoundedRect(painter, QRectF(rect()), metrics::kChipRadius, layer);
  }
  strokeRoundedRect(painter, QRectF(rect()), metrics::kChipRadius, scheme.outlineVariant);
  const auto style = labelStyle();
  double x = metrics::kChipPaddingX;
  const double icon = metrics::kChipIconSize;
  const double iconTop = (height() - icon) / 2;
  if (!avatar_.isEmpty()) {
    paintIcon(painter, QRectF(x, iconTop, icon, icon), avatar_, scheme.primary);
    x += icon;
  }
  x += metrics::kChipLabelPadding;
  painter.setPen(style.color);
  const QSizeF text = cachedTextSize(label_, style.font);
  drawCachedText(painter, QPointF(x, (height() - text.height()) / 2), label_, style.font);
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
