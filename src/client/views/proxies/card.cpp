/*
 * Lays out and paints proxy cards, and holds the cell values that the painting reads for the cards
 * on screen. CardWatchers::sync takes the visible cards and opens watchers; their callbacks store
 * new values in shared entries and mark card rectangles, which reach the widget as one update.
 * During the paint that follows, look() turns the entries of one card into a ProxyCardLook for the
 * paint functions. Painting, click testing and text cutting take their boxes from the same column
 * computation, so they agree on where the delay element lies. Indices given to look() refer to the
 * list of the latest sync.
 */
#include "views/proxies/card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>
#include <QStaticText>
#include <QTextLayout>
#include <set>
#include <unordered_map>

#include "base/outside_text.h"
#include "cells/cell.h"
#include "common/color_ext.h"
#include "providers/computed_cells.h"
#include "views/proxies/common.h"
#include "widgets/card/common_card.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace proxies {

namespace {

using ColorExtension::opacity80;

const QString kBolt = QStringLiteral("bolt");
const QString kCheck = QStringLiteral("check");

struct Column {
  QRectF name;
  QRectF desc;   // expand: the description line; otherwise the row of type and delay
  QRectF delay;  // the delay element's row (height L)
};

// Stacks the card's lines and centres the stack vertically, so spare height is split evenly above
// and below; content taller than the card sticks out equally at both ends. Min cards reserve one
// name line, the other types two, even when the name fills only one. The width stops at 0 on a
// card narrower than its padding.
Column columnOf(const QRectF& rect, ProxyCardType type) {
  const auto& t = theme();
  const double m = t.lineHeight(TextRole::bodyMedium);
  const double s = t.lineHeight(TextRole::bodySmall);
  const double l = t.lineHeight(TextRole::labelSmall);
  const double nameHeight = type == ProxyCardType::min ? m : 2 * m;
  const double height = nameHeight + kCardNameGap + (type == ProxyCardType::expand ? s + kCardDescGap + l : s);
  const double left = rect.left() + kCardPaddingX;
  const double width = std::max(0.0, rect.width() - 2 * kCardPaddingX);
  double y = rect.top() + (rect.height() - height) / 2;
  Column c;
  c.name = QRectF(left, y, width, nameHeight);
  y += nameHeight + kCardNameGap;
  c.desc = QRectF(left, y, width, s);
  if (type == ProxyCardType::expand) {
    y += s + kCardDescGap;
    c.delay = QRectF(left, y, width, l);
  } else {
    // The delay shares the row of the type text and is centred in it: with s = 16 and l = 12 it
    // starts 2 below the row's top.
    c.delay = QRectF(left, y + (s - l) / 2, width, l);
  }
  return c;
}

// The laid-out text of a measured delay ("Timeout" for every failure), in
// label-small, with its colour: the few distinct texts are laid out once per
// theme, so painting a batch of results measures and shapes nothing.
struct DelayText {
  QStaticText text;
  QSizeF size;
  QColor color;
};

// The returned reference holds until a later call empties the map, so use it before asking for
// another delay. Adding entries does not move the existing ones.
const DelayText& delayTextOf(int value) {
  // Never destroyed: laid-out texts must not outlive the application's fonts at exit.
  static auto& texts = *new std::unordered_map<int, DelayText>();
  static quint64 generation = 0;
  constexpr std::size_t kLimit = 4096;
  const auto& t = theme();
  // The size is tested before the lookup: once 4096 texts are held, the next call starts over even
  // if its key is present.
  if (generation != t.generation() || texts.size() >= kLimit) {
    texts.clear();
    generation = t.generation();
  }
  // All negative delays share one entry: -1 and -5 both become key -1, while 120 keeps its own.
  const int key = std::max(value, -1);
  auto [it, inserted] = texts.try_emplace(key);
  if (inserted) {
    const auto look = delayLook(key);
    QStaticText laidOut(look.text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the label font comes before size() is read, as the measured size depends on
    // that font. Drawing with another font or a scaled painter makes Qt lay the text out again.
    laidOut.prepare(QTransform(), t.font(TextRole::labelSmall));
    it->second = {.text = laidOut, .size = laidOut.size(), .color = look.color};
  }
  return it->second;
}

// An absent delay and 0 are drawn as an icon and a spinner; -1 and 120 both have text.
bool showsText(std::optional<int> delay) { return delay && *delay != 0; }

// The absent value must be ruled out before the number is read; after that 0 means a running test
// and anything below 0 a failure.
DelayLook::Kind delayKind(std::optional<int> delay) {
  if (!delay) return DelayLook::Kind::untested;
  if (*delay == 0) return DelayLook::Kind::testing;
  return *delay < 0 ? DelayLook::Kind::timeout : DelayLook::Kind::value;
}

// Whether two values show the same delay element.
bool sameDelayLook(std::optional<int> a, std::optional<int> b) {
  if (delayKind(a) != delayKind(b)) return false;
  // Outside the value kind the number does not show: -1 and -2 look the same, 80 and 120 do not.
  return delayKind(a) != DelayLook::Kind::value || a == b;
}

}  // namespace

// The delay enters the key only through its width, so two delays of equal width share one layout.
// The width is rounded to whole pixels (30.2 and 30.4 both give 30), which keeps tiny differences
// from filling the cache.
CardTextsKey cardTextsKey(const ProxyCard& card, const ProxyCardLook& look, const QSize& size) {
  CardTextsKey key{.generation = theme().generation(),
                   .size = size,
                   .cardType = card.cardType,
                   .name = card.proxy.name,
                   .type = card.proxy.type,
                   .desc = look.desc};
  if (card.cardType != ProxyCardType::expand)
    key.delayWidth = qRound(delayElementRect(QRectF(QPointF(0, 0), QSizeF(size)), card, look.delay).width());
  return key;
}

// Hashes the same fields that operator== compares. A field added to the key belongs here too, or
// keys differing only in it all collide.
std::size_t CardTextsKeyHash::operator()(const CardTextsKey& key) const noexcept {
  return qHashMulti(key.generation, key.size.width(), key.size.height(), static_cast<int>(key.cardType),
                    key.delayWidth, key.name, key.type, key.desc);
}

// The box is a square of the label's line height for the bolt and the spinner, and as wide as the
// text otherwise, capped at the column. Expand cards keep it at the left edge; the others at the
// right, so with a right edge of 180 a text 30 wide starts at 150.
QRectF delayElementRect(const QRectF& rect, const ProxyCard& card, std::optional<int> delay) {
  const auto column = columnOf(rect, card.cardType);
  const double l = column.delay.height();
  double width = l;
  if (showsText(delay)) width = std::min(column.delay.width(), delayTextOf(*delay).size.width());
  if (card.cardType == ProxyCardType::expand) return {column.delay.left(), column.delay.top(), width, l};
  return {column.delay.right() - width, column.delay.top(), width, l};
}

QString cutTypeText(const QRectF& rect, const ProxyCard& card, std::optional<int> delay) {
  if (card.cardType == ProxyCardType::expand) return {};
  const auto column = columnOf(rect, card.cardType);
  // The same room that layoutCardTexts gives the type text. Change both together, or the tooltip
  // and the visible ellipsis disagree.
  const double room = std::max(0.0, delayElementRect(rect, card, delay).left() - column.desc.left() - kGap);
  const QFontMetricsF metrics(theme().font(TextRole::bodySmall));
  return metrics.horizontalAdvance(card.proxy.type) > room ? card.proxy.type : QString();
}

// `delay` must be the value on screen, since the box that takes the press grows and shrinks with
// its text. While a test runs the spinner takes no press, so the press counts as one on the card.
bool hitsDelayTest(const QRectF& rect, const ProxyCard& card, std::optional<int> delay, const QPointF& pos) {
  const auto kind = delayLook(delay).kind;
  if (kind == DelayLook::Kind::testing) return false;
  return delayElementRect(rect, card, delay).contains(pos);
}

namespace {

CardTexts::Line staticLine(const QString& text, const QFont& font, const QPointF& at) {
  QStaticText laidOut(text);
  // Without this Qt would guess the format, and a name containing tags could be shown as rich
  // text.
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.prepare(QTransform(), font);
  return {.text = std::move(laidOut), .at = at};
}

// The top of a line of `metrics` centred in `box`.
double centredTop(const QRectF& box, const QFontMetricsF& metrics) {
  return box.top() + (box.height() - metrics.height()) / 2;
}

}  // namespace

// Positions are relative to the card's top-left corner, so one result can be drawn wherever a card
// of this size lies. Of the look only the description and the delay matter, and the delay only on
// cards that put it beside the type.
CardTexts layoutCardTexts(const QSizeF& size, const ProxyCard& card, const ProxyCardLook& look) {
  const auto& t = theme();
  const QRectF rect(QPointF(0, 0), size);
  const auto column = columnOf(rect, card.cardType);
  const QFont body = t.font(TextRole::bodyMedium);
  const QFont small = t.font(TextRole::bodySmall);
  CardTexts texts;

  // The name: up to two lines (one on min cards), the last cut with an ellipsis.
  const QRectF box = column.name;
  const QFontMetricsF bodyMetrics(body);
  // A name of any length from the profile: what a card lays out of it at most.
  const QString name = outside_text::cut(card.proxy.name, outside_text::kLongLength);
  if (card.cardType == ProxyCardType::min || bodyMetrics.horizontalAdvance(name) <= box.width()) {
    texts.name.push_back(staticLine(bodyMetrics.elidedText(name, Qt::ElideRight, box.width()), body, box.topLeft()));
  } else {
    // One line is laid out just to learn where Qt breaks the name; the rest is then elided as a
    // single second line.
    QTextLayout layout(name, body);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(box.width());
    layout.endLayout();
    const int split = first.textLength();
    // The line's length counts the space at the break, hence the trim: if "Hong Kong 01" breaks
    // after "Kong ", split is 10, the first line is "Hong Kong" and the second "01".
    texts.name.push_back(staticLine(name.left(split).trimmed(), body, box.topLeft()));
    texts.name.push_back(staticLine(bodyMetrics.elidedText(name.mid(split), Qt::ElideRight, box.width()), body,
                                    QPointF(box.left(), box.top() + bodyMetrics.height())));
  }

  const QFontMetricsF smallMetrics(small);
  const QPointF subAt(column.desc.left(), centredTop(column.desc, smallMetrics));
  if (card.cardType == ProxyCardType::expand) {
    // An expand card without a description, or whose description is still empty, shows the proxy's
    // type in its place.
    const QString& desc = look.desc.isEmpty() ? card.proxy.type : look.desc;
    texts.sub = staticLine(smallMetrics.elidedText(desc, Qt::ElideRight, column.desc.width()), small, subAt);
  } else {
    const double room = std::max(0.0, delayElementRect(rect, card, look.delay).left() - column.desc.left() - kGap);
    texts.sub = staticLine(smallMetrics.elidedText(card.proxy.type, Qt::ElideRight, room), small, subAt);
  }
  return texts;
}

// Gives 0 to 3: selected alone is 1, active alone 2, both 3. Another look field that changes the
// background needs a bit of its own here, or cards would share the wrong picture.
int cardBackgroundState(const ProxyCardLook& look) {
  return (look.selected ? 1 : 0) | (look.active ? 2 : 0);
}

const ColorScheme& ProxyCardLook::colors() const { return scheme ? *scheme : theme().scheme(); }

void paintProxyCardBackground(QPainter& painter, const QRectF& rect, const ProxyCardLook& look) {
  const auto& scheme = look.colors();
  const auto style = CommonCard::styleFor(scheme, CommonCardType::plain, look.selected, look.active);
  fillRoundedRect(painter, rect, parts::kCardRadius, style.background);
  // A stroke is centred on its path, so a one-pixel line drawn on the edge itself would lie half
  // outside the card. An edge from 0 to 200 becomes 0.5 to 199.5.
  if (style.border) strokeRoundedRect(painter, rect.adjusted(0.5, 0.5, -0.5, -0.5), parts::kCardRadius, *style.border);
}

void paintProxyCardLayer(QPainter& painter, const QRectF& rect, const ProxyCardLook& look) {
  // A focused card goes on even at opacity 0, because its ring does not depend on the state layer.
  if (look.layerOpacity <= 0 && !look.focused) return;
  const auto style = CommonCard::styleFor(look.colors(), CommonCardType::plain, look.selected, look.active);
  StateLayer::paintAt(painter, roundedRectPath(rect, parts::kCardRadius), style.foreground, look.layerOpacity);
  if (!look.focused) return;
  // The ring lies a ring's width inside the card's edge, in the colour of the
  // card's name (a plain card's own muted colour would not stand out from its
  // fill): the fill parts it from the page and from a selected card's border.
  const double gap = metrics::kFocusRingWidth;
  // The corner radius shrinks by the same gap as the rectangle, which keeps the ring's corners
  // concentric with the card's.
  StateLayer::paintRing(painter, roundedRectPath(rect.adjusted(gap, gap, -gap, -gap), parts::kCardRadius - gap),
                        look.colors().onSurface);
}

namespace {

void paintNames(QPainter& painter, const QPointF& origin, const CardTexts& texts) {
  for (const auto& line : texts.name) painter.drawStaticText(origin + line.at, line.text);
}

void paintSub(QPainter& painter, const QPointF& origin, const CardTexts& texts) {
  if (texts.sub) painter.drawStaticText(origin + texts.sub->at, texts.sub->text);
}

// Sits in the top-right corner. The circle is the icon plus padding on both sides, and the inset
// below brings the icon back to its own size. The painter is left without a pen, so whatever draws
// text next has to set one.
void paintBadge(QPainter& painter, const QRectF& rect, const ColorScheme& scheme) {
  const double side = kBadgeIconSize + 2 * kBadgePadding;
  const QRectF badge(rect.right() - kBadgeInset - side, rect.top() + kBadgeInset, side, side);
  painter.setPen(Qt::NoPen);
  painter.setBrush(scheme.secondaryContainer);
  painter.drawEllipse(badge);
  paintIcon(painter, badge.adjusted(kBadgePadding, kBadgePadding, -kBadgePadding, -kBadgePadding), kCheck,
            scheme.onSecondaryContainer);
}

void paintDelayElement(QPainter& painter, const QRectF& rect, const ProxyCard& card, std::optional<int> value,
                       double spinnerMs, const ColorScheme& scheme) {
  const auto& t = theme();
  const auto delayBox = delayElementRect(rect, card, value);
  switch (delayKind(value)) {
    case DelayLook::Kind::untested:
      paintIcon(painter, delayBox, kBolt, scheme.onSurfaceVariant);
      break;
    case DelayLook::Kind::testing:
      CircularProgressIndicator::paintAt(painter, delayBox, spinnerMs, scheme.primary, kSpinnerStroke);
      break;
    case DelayLook::Kind::timeout:
    case DelayLook::Kind::value: {
      const auto& text = delayTextOf(*value);
      // The pen is touched only when it differs, which spares state changes across a batch. The
      // style is compared as well because paintBadge leaves Qt::NoPen, and such a pen still
      // reports a colour.
      if (painter.pen().color() != text.color || painter.pen().style() != Qt::SolidLine) painter.setPen(text.color);
      const auto label = t.font(TextRole::labelSmall);
      if (painter.font() != label) painter.setFont(label);
      // The box takes the text's exact width unless the column is narrower, so this fails only for
      // a capped text. A text 40 wide in a column of 30 is elided and drawn the slower way.
      if (text.size.width() <= delayBox.width()) {
        painter.drawStaticText(QPointF(delayBox.left(), delayBox.center().y() - text.size.height() / 2), text.text);
      } else {
        const auto align = card.cardType == ProxyCardType::expand ? Qt::AlignLeft : Qt::AlignRight;
        painter.drawText(delayBox, align | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(label).elidedText(delayLook(value).text, Qt::ElideRight, delayBox.width()));
      }
      break;
    }
  }
}

}  // namespace

void paintProxyCardDelay(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look) {
  // The outer optional says whether a change is running; the inner one is the earlier value, which
  // may itself be empty (untested). Testing `*look.previousDelay` here would skip the fade from
  // the bolt.
  if (!look.previousDelay || look.delaySwitch >= 1) {
    paintDelayElement(painter, rect, card, look.delay, look.spinnerMs, look.colors());
    return;
  }
  const auto out = SwitcherBox::outgoing(SwitcherBox::Kind::fadeThrough, look.delaySwitch);
  const auto in = SwitcherBox::incoming(SwitcherBox::Kind::fadeThrough, look.delaySwitch);
  // Both opacities are multiplied into the caller's, so a card that is itself drawn translucent
  // stays so, and the caller's value is put back at the end.
  const double opacity = painter.opacity();
  if (out.opacity > 0) {
    painter.setOpacity(opacity * out.opacity);
    paintDelayElement(painter, rect, card, *look.previousDelay, look.spinnerMs, look.colors());
  }
  if (in.opacity > 0) {
    // Grows about the centre of its own box.
    const QPointF centre = delayElementRect(rect, card, look.delay).center();
    painter.save();
    painter.setOpacity(opacity * in.opacity);
    // The centre maps to itself: at scale 0.9 a point 10 to its right lands 9 to its right. The
    // order matters, as scaling first would move the element about the painter's origin.
    painter.translate(centre);
    painter.scale(in.scale, in.scale);
    painter.translate(-centre);
    paintDelayElement(painter, rect, card, look.delay, look.spinnerMs, look.colors());
    painter.restore();
  }
  painter.setOpacity(opacity);
}

void paintProxyCard(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look) {
  paintProxyCardBackground(painter, rect, look);
  paintProxyCardLayer(painter, rect, look);
  const CardTexts texts = layoutCardTexts(rect.size(), card, look);
  paintProxyCardContents(painter, {CardPaint{.rect = rect, .card = &card, .look = look, .texts = &texts}});
}

// Names and type lines of the whole batch use the colours of the first card, so cards passed
// together must share a scheme; badges and delays read their own. `card` and `texts` are
// dereferenced unchecked and must outlive the call.
void paintProxyCardContents(QPainter& painter, const std::vector<CardPaint>& cards) {
  if (cards.empty()) return;
  const auto& t = theme();
  const ColorScheme& scheme = cards.front().look.colors();
  painter.setPen(scheme.onSurface);
  painter.setFont(t.font(TextRole::bodyMedium));
  for (const auto& c : cards) paintNames(painter, c.rect.topLeft(), *c.texts);
  painter.setPen(opacity80(scheme.onSurface));
  painter.setFont(t.font(TextRole::bodySmall));
  for (const auto& c : cards) paintSub(painter, c.rect.topLeft(), *c.texts);
  for (const auto& c : cards) {
    if (c.look.fixedChoice) paintBadge(painter, c.rect, c.look.colors());
  }
  painter.setFont(t.font(TextRole::labelSmall));
  for (const auto& c : cards) paintProxyCardDelay(painter, c.rect, *c.card, c.look);
}

// ---- watchers ----

namespace {

// The leading digit separates an absent test URL from an empty one: "A" without a URL gives
// "A\n0", with an empty URL "A\n1".
QString delayKey(const ProxyCard& card) {
  return card.proxy.name + QLatin1Char('\n') + (card.testUrl ? QStringLiteral("1") + *card.testUrl : QStringLiteral("0"));
}

QString descKey(const Proxy& proxy) { return proxy.name + QLatin1Char('\n') + proxy.type; }

// Drops the entries no visible card needs and forgets the cards of the rest.
template <class Map>
void keepNeeded(Map& entries, const std::set<QString>& needed) {
  std::erase_if(entries, [&](const auto& e) { return !needed.contains(e.first); });
  for (auto& [key, entry] : entries) entry.cards.clear();
}

}  // namespace

CardWatchers::CardWatchers(QWidget* target)
    : target_(target),
      repaintTicket_(std::make_unique<cells::Value<quint64>>(QStringLiteral("cardRepaint"))),
      ticketScope_(std::make_unique<cells::Scope>()) {
  spinner_ = new Ticker(target, [this](double) { onFrame(); });
  ticketScope_->watch(*repaintTicket_, [this](quint64) {
    // Emptied before the update, so that the next marked card counts as the first again and raises
    // the ticket.
    const QRect dirty = std::exchange(pendingRepaint_, QRect());
    if (target_ && !dirty.isEmpty()) target_->update(dirty);
  });
}

// Defined here because the header only declares cells::Scope and cells::Value, and unique_ptr
// needs the complete types to delete them.
CardWatchers::~CardWatchers() = default;

// Only the first mark raises the ticket; later ones widen the pending rectangle. That is one
// bounding box: cards at y 0 to 50 and 200 to 250 also repaint what lies between them. Marks made
// during sync are dropped, as sync ends by updating the whole target.
void CardWatchers::repaint(const std::vector<std::size_t>& cards) {
  if (!target_ || syncing_ || cards.empty()) return;
  const bool pending = !pendingRepaint_.isEmpty();
  for (const auto i : cards) pendingRepaint_ |= visible_[i].rect;
  if (!pending) repaintTicket_->set(repaintTicket_->value() + 1);
}

// Runs on each tick and repaints the cards with a spinner or a running fade. It uses a region, so
// distant cards do not drag in the space between them. The ticker stops once no entry needs
// another frame.
void CardWatchers::onFrame() {
  if (!target_) return;
  const double now = frameClock().now();
  bool running = false;
  QRegion dirty;
  for (auto& [key, entry] : delays_) {
    // A switch that ends repaints its cards once more, at rest.
    bool ended = false;
    if (entry.switching && now - entry.startMs >= parts::kSwitcher.count()) {
      entry.switching = false;
      ended = true;
    }
    const bool testing = entry.value == 0;
    running = running || testing || entry.switching;
    // Without the `ended` case the last partly faded frame would stay on screen.
    if (!testing && !entry.switching && !ended) continue;
    for (const auto i : entry.cards) dirty += visible_[i].rect;
  }
  if (!dirty.isEmpty()) target_->update(dirty);
  if (!running) spinner_->stop();
}

// A change that arrives during a fade restarts it: the value just replaced becomes the one fading
// out, and progress returns to 0.
void CardWatchers::startSwitch(DelayEntry& entry, std::optional<int> from) {
  entry.switching = true;
  entry.from = from;
  entry.startMs = frameClock().now();
  if (!spinner_->isActive()) spinner_->start();
}

// Builds the keys, drops the entries no longer needed, then links each card to its entries,
// opening watchers only for new keys. Scrolling by one row thus keeps the values and running fades
// of the cards that stay. An empty list drops all cell watchers.
void CardWatchers::sync(std::vector<Visible> visible) {
  visible_ = std::move(visible);
  std::vector<QString> delayKeys;
  std::vector<QString> descKeys;
  delayKeys.reserve(visible_.size());
  descKeys.reserve(visible_.size());
  std::set<QString> neededDelays, neededGroups, neededDescs;
  for (const auto& v : visible_) {
    delayKeys.push_back(delayKey(v.card));
    neededDelays.insert(delayKeys.back());
    neededGroups.insert(v.card.groupName);
    // Cards of other types get an empty placeholder so that descKeys[i] still belongs to
    // visible_[i].
    descKeys.push_back(v.card.cardType == ProxyCardType::expand ? descKey(v.card.proxy) : QString());
    if (v.card.cardType == ProxyCardType::expand) neededDescs.insert(descKeys.back());
  }
  keepNeeded(delays_, neededDelays);
  keepNeeded(groups_, neededGroups);
  keepNeeded(descs_, neededDescs);
  // These rectangles belong to the old layout; the full update at the end covers them. A ticket
  // already raised then finds nothing to do.
  pendingRepaint_ = QRect();

  // The first values arrive while the watchers are made: one repaint follows.
  syncing_ = true;
  // Slots point straight into the maps. unordered_map keeps its elements in place while it grows,
  // and entries are erased only above, before the slots are rebuilt.
  slots_.assign(visible_.size(), Slot{});
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    const auto& card = visible_[i].card;
    auto [delay, newDelay] = delays_.try_emplace(delayKeys[i]);
    DelayEntry* delayEntry = &delay->second;
    // Cards with the same name and test URL share an entry: if cards 0 and 3 match, card 0 opens
    // the watcher and the list ends as {0, 3}.
    delayEntry->cards.push_back(i);
    slots_[i].delay = delayEntry;
    if (newDelay) {
      delayEntry->scope = std::make_unique<cells::Scope>();
      // The callback captures the entry, not `i`, because indices change with each sync. The scope
      // lives in that entry, so the watcher goes when the entry does.
      delayEntry->scope->watch(getDelayProvider()({.proxyName = card.proxy.name, .testUrl = card.testUrl}),
                               [this, delayEntry](const std::optional<int>& value) {
                                 const auto previous = std::exchange(delayEntry->value, value);
                                 // First values never fade, or cards would flicker as they scroll
                                 // in. The new value is already stored, so the fade runs from
                                 // `previous` to it.
                                 if (!syncing_ && !sameDelayLook(previous, value)) startSwitch(*delayEntry, previous);
                                 // Not limited by syncing_: a card that scrolls in during a test
                                 // needs frames at once for its spinner.
                                 if (value == 0 && !spinner_->isActive()) spinner_->start();
                                 repaint(delayEntry->cards);
                               });
    }
    auto [group, newGroup] = groups_.try_emplace(card.groupName);
    GroupEntry* groupEntry = &group->second;
    groupEntry->cards.push_back(i);
    slots_[i].group = groupEntry;
    if (newGroup) {
      groupEntry->scope = std::make_unique<cells::Scope>();
      groupEntry->scope->watch(getSelectedProxyNameProvider()(card.groupName),
                               [this, groupEntry](const std::optional<QString>& name) {
                                 groupEntry->selected = name;
                                 repaint(groupEntry->cards);
                               });
      // Decided once, by the card that creates the entry, so cards of one group name must agree on
      // the group type.
      if (GroupTypeExt::isComputedSelected(card.groupType)) {
        groupEntry->scope->watch(getProxyNameProvider()(card.groupName),
                                 [this, groupEntry](const std::optional<QString>& name) {
                                   groupEntry->recorded = name;
                                   repaint(groupEntry->cards);
                                 });
      }
    }
    if (card.cardType != ProxyCardType::expand) continue;
    auto [desc, newDesc] = descs_.try_emplace(descKeys[i]);
    DescEntry* descEntry = &desc->second;
    descEntry->cards.push_back(i);
    slots_[i].desc = descEntry;
    if (newDesc) {
      descEntry->scope = std::make_unique<cells::Scope>();
      descEntry->scope->watch(getProxyDescProvider()(card.proxy), [this, descEntry](const QString& text) {
        descEntry->desc = text;
        repaint(descEntry->cards);
      });
    }
  }
  syncing_ = false;
  if (target_) target_->update();
}

// A card that is not on screen gives an empty result, the same as one never tested.
std::optional<int> CardWatchers::delay(const ProxyCard& card) const {
  const auto found = delays_.find(delayKey(card));
  return found == delays_.end() ? std::nullopt : found->second.value;
}

// Fills in what the cells say; active, layerOpacity, focused and scheme keep their defaults for
// the caller to set. An index past the list gives a default look. A group without a selection
// marks no card, since an empty optional equals no name.
ProxyCardLook CardWatchers::look(std::size_t index) const {
  ProxyCardLook look;
  if (index >= visible_.size()) return look;
  const auto& card = visible_[index].card;
  const auto& slot = slots_[index];
  look.delay = slot.delay->value;
  look.selected = slot.group->selected == card.proxy.name;
  if (GroupTypeExt::isComputedSelected(card.groupType)) look.fixedChoice = slot.group->recorded == card.proxy.name;
  if (slot.desc != nullptr) look.desc = slot.desc->desc;
  look.spinnerMs = frameClock().now();
  if (slot.delay->switching) {
    const double progress = (look.spinnerMs - slot.delay->startMs) / static_cast<double>(parts::kSwitcher.count());
    // A fade whose time is up is already treated as at rest, even if onFrame has not yet cleared
    // `switching`. A quarter of the way through, delaySwitch is 0.25.
    if (progress < 1) {
      // emplace: assigning an empty optional<int> would leave this empty.
      look.previousDelay.emplace(slot.delay->from);
      look.delaySwitch = std::max(0.0, progress);
    }
  }
  return look;
}

// Counts the card watchers and leaves out the repaint ticket's own. One expand card gives 3
// (delay, selection, description), or 4 in a group with a computed selection.
std::size_t CardWatchers::watcherCount() const {
  std::size_t n = 0;
  for (const auto& [key, entry] : delays_) n += entry.scope->size();
  for (const auto& [key, entry] : groups_) n += entry.scope->size();
  for (const auto& [key, entry] : descs_) n += entry.scope->size();
  return n;
}

}  // namespace proxies
