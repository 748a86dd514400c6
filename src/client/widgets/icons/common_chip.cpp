/*
 * Measures, paints and hit-tests a chip in a plain value type, and wraps that in a widget which
 * adds mouse handling, hover and a cached picture. The measuring, painting and target functions
 * share the same paddings and icon size, so a change to one must be carried into the others. The
 * widget paints its look without a veil into the cache and lays the live state layer over it. A
 * press counts when it both starts and ends inside the target, which is the whole chip or the area
 * around the cancel icon.
 */
#include "widgets/icons/common_chip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/text_cache.h"
#include "widgets/theme/metrics.h"

// An explicit style replaces the theme's completely, colour included. The fallback is looked up at
// every call, so it follows the theme.
TextStyle ChipLook::style() const {
  if (labelStyle) return *labelStyle;
  return theme().style(TextRole::labelLarge).withColor(theme().scheme().onSurfaceVariant);
}

QSize ChipLook::size() const {
  const QSizeF text = cachedTextSize(label, style().font);
  double width = metrics::kChipPaddingX * 2 + metrics::kChipLabelPadding * 2 + text.width();
  if (!avatar.isEmpty()) width += metrics::kChipIconSize;
  if (type == ChipType::delete_) width += metrics::kChipIconSize;
  // Large text makes the chip grow: a text 18.2 high counts as 19 plus the inset above and below,
  // and the larger of that and the standard height wins.
  const int height =
      std::max(metrics::kChipHeight, static_cast<int>(std::ceil(text.height())) + 2 * metrics::kChipTextInsetY);
  return {static_cast<int>(std::ceil(width)), height};
}

// For a delete chip this is the painted icon widened by the label padding on its left and the chip
// padding on its right, over the full height, so the pointer need not hit the small icon exactly.
QRectF ChipLook::targetRect(const QRectF& rect) const {
  if (type == ChipType::action) return rect;
  const double icon = metrics::kChipIconSize;
  return {rect.right() + 1 - metrics::kChipPaddingX - icon - metrics::kChipLabelPadding, rect.top(),
          icon + metrics::kChipPaddingX + metrics::kChipLabelPadding, rect.height()};
}

void ChipLook::paint(QPainter& painter, const QRectF& rect, double layerOpacity) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  // The veil goes down first, so outline, icons and label keep their full colour over it.
  if (layerOpacity > 0) {
    StateLayer::paintAt(painter, roundedRectPath(rect, metrics::kChipRadius), scheme.onSurfaceVariant, layerOpacity);
  }
  strokeRoundedRect(painter, rect, metrics::kChipRadius, scheme.outlineVariant);
  const auto shown = style();
  double x = rect.left() + metrics::kChipPaddingX;
  const double icon = metrics::kChipIconSize;
  const double iconTop = rect.top() + (rect.height() - icon) / 2;
  if (!avatar.isEmpty()) {
    paintIcon(painter, QRectF(x, iconTop, icon, icon), avatar, scheme.primary);
    x += icon;
  }
  // The label padding follows whether or not an avatar was drawn; size() counts it once on either
  // side of the text.
  x += metrics::kChipLabelPadding;
  painter.setPen(shown.color);
  const QSizeF text = cachedTextSize(label, shown.font);
  drawCachedText(painter, QPointF(x, rect.top() + (rect.height() - text.height()) / 2), label, shown.font);
  if (type == ChipType::delete_) {
    paintIcon(painter, QRectF(rect.right() + 1 - metrics::kChipPaddingX - icon, iconTop, icon, icon), Icons::cancel,
              scheme.onSurfaceVariant);
  }
  painter.restore();
}

CommonChip::CommonChip(QString label, ChipType type, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent),
      look_{.label = std::move(label), .type = type},
      onPressed_(std::move(onPressed)),
      // Presses count only on the chip's target.
      layer_(StateLayer::track(this, {}, false)) {
  setAccessibleName(look_.label);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void CommonChip::setAvatar(const QString& iconName) {
  look_.avatar = iconName;
  // The fixed size policy ties the width to sizeHint(), so the layout must ask again before the
  // icon has room.
  updateGeometry();
  update();
}

void CommonChip::setLabelStyle(std::optional<TextStyle> style) {
  look_.labelStyle = std::move(style);
  updateGeometry();
  update();
}

QSize CommonChip::sizeHint() const { return look_.size(); }

QRect CommonChip::targetRect() const { return look_.targetRect(QRectF(rect())).toRect(); }

void CommonChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The chip at rest is one cached picture; the state layer goes over it.
  const size_t key = qHashMulti(0, theme().generation(), look_.label, look_.avatar,
                                look_.labelStyle ? look_.labelStyle->font.key() : QString(),
                                look_.labelStyle ? look_.labelStyle->color.rgba() : 0u);
  // The layer opacity keeps its default of 0 here; a veil painted into the cached picture would
  // stay there after the fade.
  cache_.paint(painter, size(), key, [this](QPainter& p) { look_.paint(p, QRectF(rect())); });
  painter.setRenderHint(QPainter::Antialiasing);
  layer_->paint(painter, roundedRectPath(QRectF(rect()), metrics::kChipRadius), theme().scheme(this).onSurfaceVariant);
}

void CommonChip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !targetRect().contains(event->position().toPoint())) return;
  layer_->setPressed(true);
}

void CommonChip::mouseReleaseEvent(QMouseEvent* event) {
  // Read before the next line clears it. The state doubles as the memory that the press began on
  // the target.
  const bool wasPressed = layer_->has(StateLayer::pressed);
  layer_->setPressed(false);
  if (wasPressed && targetRect().contains(event->position().toPoint()) && onPressed_) {
    // The callback may delete the chip.
    const auto callback = onPressed_;
    // The local copy keeps the callable alive if the chip, and onPressed_ with it, is destroyed
    // during the call. No member may be touched after this line.
    callback();
  }
}
