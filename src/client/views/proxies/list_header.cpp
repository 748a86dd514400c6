/*
 * Lays out and paints the header card of a proxy group, and tells which part of it lies under a
 * point. headerButtons is the one source for the button places, used by both headerPartAt and
 * paintListHeader, so presses land where the buttons are drawn. headerIconRoom and headerIconRect
 * split the left side in the same way between icon and text. headerPictureKey names a stored
 * picture of the card, so what it leaves out cannot be told apart by the key.
 */
#include "views/proxies/list_header.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "base/enum_traits.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/card/common_card.h"
#include "widgets/card/shape.h"
#include "widgets/effects/press_effects.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/text_cache.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/theme.h"

namespace proxies {

namespace {
const QString kHeaderLocate = QStringLiteral("adjust");
const QString kHeaderPing = QStringLiteral("network_ping");
const QString kHeaderDot = QStringLiteral(" · ");

// Buttons are placed from the right edge inwards, so a square is given by its right side and its
// vertical centre.
QRectF squareAtRight(double right, double centerY, double side) {
  return {right - side, centerY - side / 2, side, side};
}

// One line, left-aligned and centred in `box`, cut with an ellipsis when too
// wide; drawn from laid-out text, so that painting it again shapes nothing.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
  // The width is cut down to whole pixels for the test and for the ellipsis alike, so both judge
  // by the same limit and it never exceeds the box.
  const QString shown = fitsOnOneLine(text, font, static_cast<int>(box.width()))
                            ? text
                            : elidedLine(text, font, static_cast<int>(box.width()));
  const double height = cachedTextSize(shown, font).height();
  drawCachedText(painter, QPointF(box.left(), box.center().y() - height / 2), shown, font);
}

// The enum's value is the index, so the order of HeaderPart fixes the order of `layers`, and a new
// part needs a larger array.
double layerOf(const HeaderLook& look, HeaderPart part) { return look.layers[static_cast<std::size_t>(part)]; }
}  // namespace

// The unfold button is outermost and does not depend on `expanded`, so it stays under the pointer
// when a press folds or unfolds the group. The others are chained from it to the left: `test` must
// be set before `locate`, which is measured from its left edge. A folded card leaves both empty.
HeaderButtons headerButtons(const QRectF& card, bool expanded) {
  const double right = card.right() - kHeaderPaddingX;
  const double cy = card.center().y();
  HeaderButtons b;
  b.unfold = squareAtRight(right, cy, kExpandIconSize + 2 * kSmallButtonPadding);
  if (expanded) {
    b.test = squareAtRight(b.unfold.left() - kButtonGapLarge, cy, kTestIconSize + 2 * kSmallButtonPadding);
    b.locate = squareAtRight(b.test->left() - kButtonGapSmall, cy, kLocateIconSize + 2 * kSmallButtonPadding);
  }
  return b;
}

// Must agree with headerIconRect: the icon's square, measured from the inner left edge, plus the
// gap is where the text starts. For the standard style the square is the whole tile, not the
// smaller icon inside it.
double headerIconRoom(ProxiesIconStyle style, double headerHeight) {
  const double inside = headerHeight - 2 * kHeaderPaddingY;
  switch (style) {
    case ProxiesIconStyle::none:
      return 0;
    case ProxiesIconStyle::standard:
      return inside + kHeaderIconGap;
    case ProxiesIconStyle::icon:
      break;
  }
  return inside - kHeaderIconOnlyShrink + kHeaderIconGap;
}

QRectF headerIconRect(const QRectF& card, ProxiesIconStyle style) {
  const QRectF inside = card.adjusted(kHeaderPaddingX, kHeaderPaddingY, -kHeaderPaddingX, -kHeaderPaddingY);
  const double side = inside.height();
  switch (style) {
    case ProxiesIconStyle::none:
      return {};
    case ProxiesIconStyle::standard: {
      // The icon sits inside the coloured tile that paintListHeader fills over this same square,
      // so the inset leaves a border of the tile visible.
      const double pad = theme().ap(kHeaderIconInside);
      return QRectF(inside.left(), inside.top(), side, side).adjusted(pad, pad, -pad, -pad);
    }
    case ProxiesIconStyle::icon:
      break;
  }
  const double iconSide = side - kHeaderIconOnlyShrink;
  return {inside.left(), inside.center().y() - iconSide / 2, iconSide, iconSide};
}

// Tests the full squares, so the corners outside a round button still count as that button.
// Whatever hits no button is the card, including the places of locate and test while the group is
// folded.
HeaderPart headerPartAt(const QRectF& card, bool expanded, const QPointF& point) {
  const auto buttons = headerButtons(card, expanded);
  if (buttons.locate && buttons.locate->contains(point)) return HeaderPart::locate;
  if (buttons.test && buttons.test->contains(point)) return HeaderPart::test;
  if (buttons.unfold.contains(point)) return HeaderPart::unfold;
  return HeaderPart::card;
}

void paintListHeader(QPainter& painter, const QRectF& rect, const HeaderLook& look) {
  // The cards painted next start from the painter as it was.
  painter.save();
  const auto& t = theme();
  const auto& scheme = t.scheme();
  const auto style = CommonCard::styleFor(scheme, CommonCardType::filled, false, false);
  const double radius = t.ap(kHeaderRadius);
  fillRoundedRect(painter, rect, radius, style.background);
  // The card's state layer goes on before the icon, text and buttons, so that it tints only the
  // background and not what is drawn on it.
  StateLayer::paintAt(painter, roundedRectPath(rect, radius), style.foreground, layerOf(look, HeaderPart::card));

  const QRectF inside = rect.adjusted(kHeaderPaddingX, kHeaderPaddingY, -kHeaderPaddingX, -kHeaderPaddingY);
  double x = inside.left();
  const double side = inside.height();
  if (look.iconStyle == ProxiesIconStyle::standard) {
    fillRoundedRect(painter, QRectF(x, inside.top(), side, side), kHeaderIconRadius, scheme.secondaryContainer);
  }
  // A group's own icon is an icon widget laid over the card.
  if (look.iconStyle != ProxiesIconStyle::none && !look.ownIcon) {
    paintIcon(painter, headerIconRect(rect, look.iconStyle), Icons::defaultTarget,
              look.iconStyle == ProxiesIconStyle::standard ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
  }
  // The room is kept even when the group has its own icon, because that icon lies over the same
  // place and the text must not run under it.
  x += headerIconRoom(look.iconStyle, rect.height());

  const auto buttons = headerButtons(rect, look.expanded);
  // The text ends one large gap before the leftmost button: locate while unfolded, unfold while
  // folded. In a very narrow card the width below becomes 0 rather than negative.
  const double textRight = (buttons.locate ? buttons.locate->left() : buttons.unfold.left()) - kButtonGapLarge;
  const double textWidth = std::max(0.0, textRight - x);
  const auto title = t.style(TextRole::titleMedium);
  const auto label = t.style(TextRole::labelMedium).toLight();
  const double titleHeight = t.lineHeight(TextRole::titleMedium);
  // Name, gap and second line are centred as one block. The second line is drawn in the label
  // font, but its box has bodyMedium's height, the one listHeaderHeight counts.
  const double y = inside.center().y() - (titleHeight + kHeaderTitleGap + t.lineHeight(TextRole::bodyMedium)) / 2;
  painter.setPen(title.color);
  drawLine(painter, QRectF(x, y, textWidth, titleHeight), look.name, title.font);
  // The length is passed along with the data, so the conversion does not rely on a terminating
  // zero.
  QString sub = QString::fromUtf8(enumName(look.type).data(), static_cast<qsizetype>(enumName(look.type).size()));
  if (look.selected && !look.selected->isEmpty()) sub += kHeaderDot + *look.selected;
  painter.setPen(label.color);
  drawLine(painter, QRectF(x, y + titleHeight + kHeaderTitleGap, textWidth, t.lineHeight(TextRole::bodyMedium)), sub,
           label.font);

  if (buttons.locate) {
    IconButton::paintAt(painter, *buttons.locate, kHeaderLocate, kLocateIconSize, scheme.onSurfaceVariant,
                        layerOf(look, HeaderPart::locate));
  }
  if (buttons.test) {
    IconButton::paintAt(painter, *buttons.test, kHeaderPing, kTestIconSize, scheme.onSurfaceVariant,
                        layerOf(look, HeaderPart::test));
  }
  // A radius of half the height turns the square into a circle, matching the ellipse that bounds
  // the state layer below.
  fillRoundedRect(painter, buttons.unfold, buttons.unfold.height() / 2, scheme.secondaryContainer);
  QPainterPath unfold;
  unfold.addEllipse(buttons.unfold);
  StateLayer::paintAt(painter, unfold, scheme.onSecondaryContainer, layerOf(look, HeaderPart::unfold));
  const QRectF chevron(buttons.unfold.center().x() - kExpandIconSize / 2.0,
                       buttons.unfold.center().y() - kExpandIconSize / 2.0, kExpandIconSize, kExpandIconSize);
  CommonExpandIcon::paintAt(painter, chevron, look.turns, scheme.onSecondaryContainer);
  // The keyboard's ring: a ring's width inside the card, or round its button.
  if (look.ring == HeaderPart::card) {
    const double gap = metrics::kFocusRingWidth;
    // The radius shrinks by the same amount as the rectangle, which keeps the ring's corners
    // concentric with the card's.
    StateLayer::paintRing(painter, roundedRectPath(rect.adjusted(gap, gap, -gap, -gap), radius - gap), scheme.onSurface);
  } else if (look.ring) {
    const auto button = *look.ring == HeaderPart::locate ? buttons.locate : buttons.test;
    // The button is empty on a folded card, and then no ring is drawn.
    if (button) {
      QPainterPath round;
      round.addEllipse(*button);
      StateLayer::paintRing(painter, round, scheme.onSurface);
    }
  }
  painter.restore();
}

// The separator keeps neighbouring fields apart: without it, width 12 with height 3 would read the
// same as 1 with 23. The two flags need none between them, as each is exactly one character. A
// missing selection and an empty one share a key, which is right because both paint the type
// alone. `ring` does not enter the key either.
QString headerPictureKey(const HeaderLook& look, const QSize& size) {
  const QChar sep(0x1F);
  return QStringLiteral("proxiesHeader") + QString::number(theme().generation()) + sep +
         QString::number(size.width()) + sep + QString::number(size.height()) + sep +
         QString::number(static_cast<int>(look.iconStyle)) + sep + QString::number(static_cast<int>(look.type)) + sep +
         (look.expanded ? QStringLiteral("1") : QStringLiteral("0")) +
         (look.ownIcon ? QStringLiteral("1") : QStringLiteral("0")) + sep + look.name + sep +
         look.selected.value_or(QString());
}

}  // namespace proxies
