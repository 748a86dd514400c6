/*
 * Three rounded buttons that paint themselves from the theme, and two helpers that switch a button
 * to its compact size. Each constructor attaches a StateLayer, and each paint method keeps one
 * order: container shape, state layer, then icon or text on top. The sizes are worked out on
 * demand in sizeHint, so setCompact tells the layout to ask again, while setButtonStyle alters
 * colours alone and just repaints.
 */
#include "widgets/setting/compact_buttons.h"

#include <QPainter>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

FilledButton::FilledButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style), layer_(StateLayer::track(this)) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  // The label font comes from the theme, so a theme change can alter the width sizeHint returns.
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void FilledButton::setCompact(bool compact) {
  compact_ = compact;
  updateGeometry();
}

QSize FilledButton::sizeHint() const {
  const QFontMetrics fm(theme().font(TextRole::labelLarge));
  // The padding is for one side and is added twice below, so a regular button is its text plus
  // four times kButtonPaddingX wide.
  const int padding = compact_ ? parts::kMinFilledPaddingX : 2 * metrics::kButtonPaddingX;
  // The compact height grows with the font, so a large text scale does not cut the label; the
  // regular height is fixed.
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
  const ColorScheme& s = theme().scheme(this);
  // The text style leaves bg as an invalid QColor, which makes the isValid test below skip the
  // container fill.
  const QColor bg = style_ == Style::filled ? s.primary : style_ == Style::tonal ? s.secondaryContainer : QColor();
  const QColor fg = style_ == Style::filled  ? s.onPrimary
                    : style_ == Style::tonal ? s.onSecondaryContainer
                                             : s.onSurfaceVariant;
  // A radius of half the height rounds both ends fully.
  const QPainterPath shape = roundedRectPath(QRectF(rect()), height() / 2.0);
  if (bg.isValid()) painter.fillPath(shape, bg);
  // After the container and before the text, so that the state tint covers the fill but not the
  // label.
  layer_->paint(painter, shape, fg);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(fg);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

// The look parameter is moved from in the initialiser list, so the body must read look_.
StatusButton::StatusButton(Look look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)), layer_(StateLayer::track(this)) {
  setCursor(Qt::PointingHandCursor);
  // An icon-only button has no text for assistive tools, so its icon name stands in.
  setAccessibleName(look_.label.isEmpty() ? look_.iconName : look_.label);
  if (look_.busy) {
    ring_ = new CircularProgressIndicator(parts::kStatusRingStroke, this);
    ring_->setColor(look_.foreground);
  }
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

int StatusButton::leadingSize() const {
  // The ring is as high as a line of body text; the icons below are sized by apInt, larger when
  // they stand alone than beside a label.
  if (look_.busy) return qRound(theme().lineHeight(TextRole::bodyMedium));
  return look_.label.isEmpty() ? theme().apInt(parts::kStatusIconSize) : theme().apInt(parts::kMinIconSize);
}

QSize StatusButton::sizeHint() const {
  const int side = std::max(parts::kCompactButtonHeight, leadingSize());
  if (look_.label.isEmpty()) return {side, side};
  const QFontMetrics fm(theme().font(TextRole::labelLarge));
  // Room for the leading part is kept only when there is a ring or an icon. paintEvent shifts the
  // label by the same amount, so the two must change together.
  const int leading = look_.busy || !look_.iconName.isEmpty() ? leadingSize() + parts::kStatusGap : 0;
  return {2 * parts::kStatusPaddingX + leading + fm.horizontalAdvance(look_.label), std::max(side, fm.height())};
}

void StatusButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // Only a busy button has a ring. No layout manages it, so it is placed here, in the space
  // paintEvent leaves free at the left.
  if (!ring_) return;
  const int size = leadingSize();
  ring_->setGeometry(parts::kStatusPaddingX, (height() - size) / 2, size, size);
}

void StatusButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Both colour functions must be set: calling an empty std::function throws.
  const QColor bg = look_.background();
  const QColor fg = look_.foreground();
  const QPainterPath shape = roundedRectPath(QRectF(rect()), height() / 2.0);
  painter.fillPath(shape, bg);
  layer_->paint(painter, shape, fg);
  const int size = leadingSize();
  if (look_.label.isEmpty()) {
    QRectF icon(0, 0, size, size);
    icon.moveCenter(QRectF(rect()).center());
    paintIcon(painter, icon, look_.iconName, fg);
    return;
  }
  int left = parts::kStatusPaddingX;
  // Busy wins over an icon name: the ring is a child widget and draws itself in that place.
  if (!look_.iconName.isEmpty() && !look_.busy) {
    paintIcon(painter, QRectF(left, (height() - size) / 2.0, size, size), look_.iconName, fg);
  }
  if (!look_.iconName.isEmpty() || look_.busy) left += size + parts::kStatusGap;
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(fg);
  painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, look_.label);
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
  // The side padding has a minimum, but grows when needed to make the button about as wide as it
  // is high. If the side were 32, the icon 20 and the minimum 4, the padding would be 6 and the
  // width 20 + 12 = 32.
  return {iconSize() + 2 * std::max(parts::kMinIconPaddingX, (side - iconSize()) / 2), side};
}

void FilledIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme(this);
  // Half the shorter side keeps the ends round whichever way the button is stretched.
  const QPainterPath shape = roundedRectPath(QRectF(rect()), std::min(width(), height()) / 2.0);
  painter.fillPath(shape, s.secondaryContainer);
  layer_->paint(painter, shape, s.onSecondaryContainer);
  QRectF icon(0, 0, iconSize(), iconSize());
  icon.moveCenter(QRectF(rect()).center());
  paintIcon(painter, icon, iconName_, s.onSecondaryContainer);
}

// Returns the pointer it was given, so it can wrap a new expression; ownership does not change.
FilledButton* commonMinFilledButtonTheme(FilledButton* button) {
  button->setCompact(true);
  return button;
}

FilledIconButton* commonMinIconButtonTheme(FilledIconButton* button) {
  button->setCompact(true);
  return button;
}
