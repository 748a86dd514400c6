/*
 * Paints three small widgets from the current theme: a bar filled to a share, a pressable tile and
 * a coloured label. They keep plain values and draw from them on each paint, so a setter only
 * stores its input and asks for a repaint, plus a new layout where the text changes the size. Only
 * the tile handles presses, through `QAbstractButton`, with a state layer drawn under its content.
 */
#include "account_widgets/account_parts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"

namespace am = account_metrics;

namespace {

QColor tint(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// The pill measures and paints with the font this returns for one role and weight; if the two
// calls differed, its size would no longer fit its text.
QFont labelFont(TextRole role, QFont::Weight weight) {
  QFont font = theme().font(role);
  font.setWeight(weight);
  return font;
}

}  // namespace

// ---- usage bar ----

UsageBar::UsageBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The bar's size comes from constants, not from fonts, so a new theme needs no new layout.
  onThemeChanged(this, [this] { update(); });
}

void UsageBar::setValue(double value, bool warning) {
  // Keeps the share within 0 to 1, also for `value()`: 1.2 is stored as 1 and -0.1 as 0.
  value_ = std::clamp(value, 0.0, 1.0);
  warning_ = warning;
  update();
}

QSize UsageBar::sizeHint() const {
  return {am::kUsageBarWidth, am::kUsageBarHeight};
}

void UsageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QRectF track(0, (height() - am::kUsageBarHeight) / 2.0, width(), am::kUsageBarHeight);
  fillRoundedRect(painter, track, am::kUsageBarHeight / 2.0, colors.fieldBorder);
  // Without this return, the least width below would show a dot for an empty bar.
  if (value_ <= 0) return;
  QRectF fill = track;
  // A fill narrower than it is high couldn't hold its round ends, so small shares show as a full
  // circle. On a track 200 wide and 6 high, a share of 0.01 would be 2 wide and is drawn 6 wide.
  fill.setWidth(std::max<double>(am::kUsageBarHeight, track.width() * value_));
  fillRoundedRect(painter, fill, am::kUsageBarHeight / 2.0, warning_ ? colors.error : colors.ink);
}

// ---- tile ----

AccountTile::AccountTile(QString icon, QString title, QString subtitle, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), subtitle_(std::move(subtitle)), layer_(StateLayer::track(this)) {
  // The title lives in the button's own text, and painting reads it back through `text()`.
  setText(std::move(title));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

// The height grows only once the lines and their insets pass the minimum: with 56 and an inset of
// 12, lines of 20 and 16 give 60.
QSize AccountTile::sizeHint() const {
  const int lines = QFontMetrics(theme().font(TextRole::bodyLarge)).height() +
                    (subtitle_.isEmpty() ? 0 : QFontMetrics(theme().font(TextRole::bodySmall)).height());
  return {am::kTileWidth, std::max(am::kTileHeight, lines + 2 * am::kTileInset)};
}

void AccountTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  // Painted first, so the badge, the icon and the text lie over the tint.
  layer_->paint(painter, roundedRectPath(QRectF(rect()), am::kTileRadius), colors.ink);
  const QRectF badge(am::kTileInset, (height() - am::kTileBadge) / 2.0, am::kTileBadge,
                     am::kTileBadge);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.fieldFill);
  painter.drawRoundedRect(badge, am::kTileBadgeRadius, am::kTileBadgeRadius);
  const double icon = am::kTileBadge * am::kBadgeIconShare;
  paintIcon(painter, QRectF(badge.center().x() - icon / 2, badge.center().y() - icon / 2, icon, icon), icon_, colors.ink);
  const double textLeft = badge.right() + am::kTileInset;
  // Leaves an inset on both sides of the chevron. With a width of 320, an inset of 12, a badge of
  // 40 and a chevron of 20, the text runs from 64 to 276 and the chevron starts at 288.
  const QRectF textBox(textLeft, 0, width() - textLeft - am::kChevron - 2 * am::kTileInset,
                       height());
  const QFont titleFont = labelFont(TextRole::bodyLarge, QFont::Medium);
  const QFontMetrics titleMetrics(titleFont);
  painter.setFont(titleFont);
  painter.setPen(colors.text);
  if (subtitle_.isEmpty()) {
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     elidedLine(text(), titleFont, static_cast<int>(textBox.width())));
  } else {
    const QFont subFont = theme().font(TextRole::bodySmall);
    const QFontMetrics subMetrics(subFont);
    // Centres the two lines as one block: in a height of 60, lines of 22 and 16 start at 11.
    const double top = (height() - titleMetrics.height() - subMetrics.height()) / 2.0;
    painter.drawText(QRectF(textBox.left(), top, textBox.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elidedLine(text(), titleFont, static_cast<int>(textBox.width())));
    painter.setFont(subFont);
    painter.setPen(colors.muted);
    painter.drawText(QRectF(textBox.left(), top + titleMetrics.height(), textBox.width(), subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     elidedLine(subtitle_, subFont, static_cast<int>(textBox.width())));
  }
  paintIcon(painter,
            QRectF(width() - am::kTileInset - am::kChevron, (height() - am::kChevron) / 2.0,
                   am::kChevron, am::kChevron),
            QStringLiteral("chevron_right"), colors.faint);
}

// ---- pill ----

AccountPill::AccountPill(QString text, AppColorRole color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void AccountPill::set(QString text, AppColorRole color) {
  text_ = std::move(text);
  color_ = color;
  // A new text changes the hint, and under the fixed size policy the layout follows only when
  // told.
  updateGeometry();
  update();
}

void AccountPill::setSolid(bool solid) {
  solid_ = solid;
  update();
}

// Measures the whole text, because painting doesn't shorten it.
QSize AccountPill::sizeHint() const {
  const QFontMetrics metrics(labelFont(TextRole::labelSmall, QFont::DemiBold));
  return {metrics.horizontalAdvance(text_) + 2 * am::kPillPadX,
          metrics.height() + 2 * am::kPillPadY};
}

void AccountPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Looks the role up at each paint, so the pill follows a change of theme without being set
  // again.
  const QColor color = appColors().*color_;
  fillRoundedRect(painter, QRectF(rect()), am::kPillRadius,
                  solid_ ? color : tint(color, am::kPillTint));
  painter.setFont(labelFont(TextRole::labelSmall, QFont::DemiBold));
  painter.setPen(solid_ ? appColors().page : color);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}
