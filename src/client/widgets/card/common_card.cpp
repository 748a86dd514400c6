/*
 * Draws the client's card, its header row and its round check badge. A card lays out header and
 * child in a column and keeps the selection overlay outside that layout, stretched over its whole
 * area. Colours come from styleFor, fed by the type, the selection and the state layer;
 * applyColors hands the foreground to the children through the palette, and paintEvent works out
 * the style again when it draws. Mouse and keyboard both end in the onPressed callback, whose
 * presence alone decides whether the card is pressable.
 */
#include "widgets/card/common_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

namespace {

QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

}  // namespace

// Filled cards have no border and ignore `active`. Plain cards show it in the border alone:
// unselected, it turns from surfaceContainerHighest to primary at kAlpha60; selected, from full
// primary to primary at kAlpha80.
CardStyle CommonCard::styleFor(const ColorScheme& s, CommonCardType type, bool selected, bool active) {
  if (type == CommonCardType::filled) {
    if (selected) return {withAlpha(s.secondaryContainer, metrics::kAlpha80), s.onSecondaryContainer, std::nullopt};
    return {s.surfaceContainerHigh, s.onSurfaceVariant, std::nullopt};
  }
  if (selected) {
    return {s.secondaryContainer, s.onSecondaryContainer, active ? withAlpha(s.primary, metrics::kAlpha80) : s.primary};
  }
  return {s.surfaceContainerLow, s.onSurfaceVariant,
          active ? withAlpha(s.primary, metrics::kAlpha60) : s.surfaceContainerHighest};
}

CommonCard::CommonCard(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), child_(child), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  if (options_.info) {
    auto* header = new InfoHeader(*options_.info, {}, {}, this);
    header->setFlushBottom(true);
    header_ = header;
    layout_->addWidget(header_);
  }
  if (child_) layout_->addWidget(child_, 1);
  if (options_.selectWidget) {
    // Given a parent but not added to the layout, so the overlay doesn't affect the card's size
    // hints; placeOverlay sets its geometry.
    options_.selectWidget->setParent(this);
    options_.selectWidget->setVisible(options_.selected);
  }
  setFocusPolicy(isPressable() ? Qt::TabFocus : Qt::NoFocus);
  // Presses are the card's own (a press outside a pressable card goes to its parent).
  layer_ = StateLayer::track(this, [this] { return isPressable(); }, false);
  // Registered after layer_ is set, because applyColors reads it through isActive() on a pressable
  // card.
  onThemeChanged(this, [this] { applyColors(); });
}

// Without a callback the card counts as inactive whatever the layer holds.
bool CommonCard::isActive() const { return isPressable() && layer_->isActive(); }

double CommonCard::radius() const { return options_.radius.value_or(parts::kCardRadius); }

CardStyle CommonCard::currentStyle() const {
  return styleFor(theme().scheme(this), options_.type, options_.selected, isActive());
}

void CommonCard::setSelected(bool selected) {
  if (selected == options_.selected) return;
  options_.selected = selected;
  if (options_.selectWidget) {
    options_.selectWidget->setVisible(selected);
    // Resizes are skipped while the card is unselected, so the overlay's geometry may be out of
    // date when it is shown again.
    placeOverlay();
  }
  applyColors();
}

void CommonCard::setOnPressed(std::function<void()> onPressed) {
  options_.onPressed = std::move(onPressed);
  setFocusPolicy(isPressable() ? Qt::TabFocus : Qt::NoFocus);
  // The arrow has to be set here, since applyColors only ever sets the hand.
  setCursor(isPressable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Clears a hover or press left from when the card was pressable; otherwise it would remain in
  // the layer.
  if (!isPressable()) layer_->reset();
  applyColors();
}

void CommonCard::applyColors() {
  const CardStyle style = currentStyle();
  QPalette p = palette();
  p.setColor(QPalette::WindowText, style.foreground);
  p.setColor(QPalette::Text, style.foreground);
  p.setColor(QPalette::ButtonText, style.foreground);
  // Child widgets inherit these palette roles unless they set their own, which is how the content
  // follows the card's foreground.
  setPalette(p);
  if (isPressable()) setCursor(Qt::PointingHandCursor);
  update();
}

void CommonCard::placeOverlay() {
  if (!options_.selectWidget || !options_.selected) return;
  options_.selectWidget->setGeometry(rect());
  options_.selectWidget->raise();
}

QSize CommonCard::sizeHint() const { return layout_->sizeHint(); }
QSize CommonCard::minimumSizeHint() const { return layout_->minimumSize(); }
bool CommonCard::hasHeightForWidth() const { return layout_->hasHeightForWidth(); }
int CommonCard::heightForWidth(int width) const { return layout_->heightForWidth(width); }

void CommonCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  clipToRoundedAncestors(painter, this);
  const CardStyle style = currentStyle();
  const double border = style.border ? parts::kCardBorder : 0;
  // A pen draws half its width on either side of the path, so the shape is inset by half the
  // border. With a border of 2, a card 100 wide has its path from 1 to 99 and the stroke fills 0
  // to 100.
  const QRectF outer = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  const QPainterPath shape = roundedRectPath(outer, radius());
  painter.fillPath(shape, style.background);
  // Drawn between fill and border, so the state tint covers the background but not the outline.
  layer_->paint(painter, shape, style.foreground);
  if (style.border) {
    painter.setPen(QPen(*style.border, parts::kCardBorder));
    painter.drawPath(shape);
  }
}

void CommonCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlay();
}

void CommonCard::mousePressEvent(QMouseEvent* event) {
  if (!isPressable() || event->button() != Qt::LeftButton) {
    // An ignored press travels on to the parent widget, so a plain card inside a pressable one
    // doesn't swallow it.
    event->ignore();
    return;
  }
  layer_->setPressed(true);
}

void CommonCard::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed flag records that the press began on this card; a release without it is passed on.
  if (!layer_->has(StateLayer::pressed)) {
    event->ignore();
    return;
  }
  layer_->setPressed(false);
  // Letting go outside the card cancels the press. The flag is cleared before the callback, as the
  // card may no longer exist afterwards.
  if (rect().contains(event->position().toPoint()) && options_.onPressed) {
    const auto onPressed = options_.onPressed;  // the card may be rebuilt by the callback
    onPressed();
  }
}

void CommonCard::keyPressEvent(QKeyEvent* event) {
  if (isPressable() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
    // Copied for the same reason as in mouseReleaseEvent, and nothing of the card is used after
    // the call.
    const auto onPressed = options_.onPressed;
    onPressed();
    return;
  }
  QWidget::keyPressEvent(event);
}

InfoHeader::InfoHeader(Info info, std::vector<QWidget*> actions, std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent), info_(std::move(info)), padding_(padding), row_(new QHBoxLayout(this)) {
  row_->setSpacing(0);
  if (info_.iconName) {
    row_->addWidget(new IconWidget(*info_.iconName, metrics::kIconSize, this));
    row_->addSpacing(parts::kInfoGap);
  }
  label_ = new TooltipText(info_.label, ThemeText{.role = TextRole::titleSmall, .color = &ColorScheme::onSurfaceVariant},
                           this);
  // The label takes the spare width, which pushes the actions to the right edge.
  row_->addWidget(label_, 1);
  row_->addSpacing(parts::kInfoGap);
  if (!actions.empty()) {
    actions_ = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addStretch(1);
    for (QWidget* action : actions) actionRow->addWidget(action);
    row_->addWidget(actions_);
  }
  onThemeChanged(this, [this] { applyMetrics(); });
}

void InfoHeader::setFlushBottom(bool flush) {
  flushBottom_ = flush;
  applyMetrics();
}

void InfoHeader::applyMetrics() {
  // Starts from the given padding or the theme's each time, so repeated calls don't add up.
  QMargins inset = padding_.value_or(theme().baseInfoEdgeInsets());
  if (flushBottom_) inset.setBottom(0);
  if (actions_) {
    const int less = theme().apInt(parts::kInfoActionsInset);
    // The actions are taller than the text line, so the insets shrink to make up for it, but not
    // below zero: with 8 to take off, an inset of 12 becomes 4 and a flushed bottom of 0 stays 0.
    inset.setTop(std::max(0, inset.top() - less));
    inset.setBottom(std::max(0, inset.bottom() - less));
    actions_->setFixedHeight(qRound(theme().lineHeight(TextRole::titleSmall) + theme().ap(parts::kInfoActionsExtra)));
  }
  row_->setContentsMargins(inset);
}

SelectIcon::SelectIcon(QWidget* parent) : QWidget(parent) {
  // As a card's overlay the badge covers the whole card, so clicks must pass through it to reach
  // the card and its content.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SelectIcon::sizeHint() const {
  const int side = parts::kSelectIconSize + 2 * parts::kSelectIconPadding;
  return {side, side};
}

void SelectIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSize hint = sizeHint();
  QRectF circle(QPointF(0, 0), QSizeF(hint));
  // The circle keeps its hinted size however far the widget is stretched: with a side of 24 in a
  // widget of 100 by 60, it spans 38 to 62 across and 18 to 42 down.
  circle.moveCenter(QRectF(rect()).center());
  const ColorScheme& s = theme().scheme(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(s.inversePrimary);
  painter.drawEllipse(circle);
  paintIcon(painter, circle.adjusted(parts::kSelectIconPadding, parts::kSelectIconPadding, -parts::kSelectIconPadding,
                                     -parts::kSelectIconPadding),
            QStringLiteral("check"), s.onPrimaryContainer);
}
