#include "views/proxies/card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <set>

#include "cells/cell.h"
#include "common/color_ext.h"
#include "providers/computed_cells.h"
#include "views/proxies/common.h"
#include "views/proxies/proxies_metrics.h"
#include "widgets/card/common_card.h"
#include "widgets/card/parts_metrics.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/text_cache.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace proxies {

namespace {

using ColorExtension::opacity80;

QColor withAlphaOf(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

const QString kBolt = QStringLiteral("bolt");
const QString kCheck = QStringLiteral("check");

struct Column {
  QRectF name;
  QRectF desc;   // expand: the description line; otherwise the row of type and delay
  QRectF delay;  // the delay element's row (height L)
};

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
    c.delay = QRectF(left, y + (s - l) / 2, width, l);
  }
  return c;
}

void paintSpinner(QPainter& painter, const QRectF& box, const QColor& color, double ms) {
  const double side = std::min(box.width(), box.height()) - kSpinnerStroke;
  const QRectF ring(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  QPen pen(color, kSpinnerStroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  constexpr int kSixteenths = 16;
  constexpr int kFullTurn = 360;
  constexpr int kArc = 270;
  const int start = -static_cast<int>(std::fmod(ms / kSpinnerTurnMs, 1.0) * kFullTurn) * kSixteenths;
  painter.drawArc(ring, start, kArc * kSixteenths);
}

}  // namespace

QString cardTextsKey(const ProxyCard& card, const ProxyCardLook& look, const QSize& size) {
  const QChar sep(0x1F);
  QString key;
  key.reserve(card.proxy.name.size() + card.proxy.type.size() + look.desc.size() + 40);
  key += QString::number(theme().generation()) + sep + QString::number(size.width()) + sep +
         QString::number(size.height()) + sep + QString::number(static_cast<int>(card.cardType)) + sep +
         // Small cards cut their type text at the delay element.
         (card.cardType == ProxyCardType::expand
              ? QString()
              : QString::number(qRound(delayElementRect(QRectF(QPointF(0, 0), QSizeF(size)), card, look.delay).width())));
  key += sep + card.proxy.name + sep + card.proxy.type + sep + look.desc;
  return key;
}

QRectF delayElementRect(const QRectF& rect, const ProxyCard& card, std::optional<int> delay) {
  const auto column = columnOf(rect, card.cardType);
  const double l = column.delay.height();
  const auto look = delayLook(delay);
  double width = l;
  if (look.kind == DelayLook::Kind::timeout || look.kind == DelayLook::Kind::value) {
    width = std::min(column.delay.width(), cachedTextSize(look.text, theme().font(TextRole::labelSmall)).width());
  }
  if (card.cardType == ProxyCardType::expand) return {column.delay.left(), column.delay.top(), width, l};
  return {column.delay.right() - width, column.delay.top(), width, l};
}

QString cutTypeText(const QRectF& rect, const ProxyCard& card, std::optional<int> delay) {
  if (card.cardType == ProxyCardType::expand) return {};
  const auto column = columnOf(rect, card.cardType);
  const double room = std::max(0.0, delayElementRect(rect, card, delay).left() - column.desc.left() - kGap);
  const QFontMetricsF metrics(theme().font(TextRole::bodySmall));
  return metrics.horizontalAdvance(card.proxy.type) > room ? card.proxy.type : QString();
}

bool hitsDelayTest(const QRectF& rect, const ProxyCard& card, std::optional<int> delay, const QPointF& pos) {
  const auto kind = delayLook(delay).kind;
  if (kind == DelayLook::Kind::testing) return false;
  return delayElementRect(rect, card, delay).contains(pos);
}

namespace {

CardTexts::Line staticLine(const QString& text, const QFont& font, const QPointF& at) {
  QStaticText laidOut(text);
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.prepare(QTransform(), font);
  return {.text = std::move(laidOut), .at = at};
}

// The top of a line of `metrics` centred in `box`.
double centredTop(const QRectF& box, const QFontMetricsF& metrics) {
  return box.top() + (box.height() - metrics.height()) / 2;
}

}  // namespace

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
  const QString& name = card.proxy.name;
  if (card.cardType == ProxyCardType::min || bodyMetrics.horizontalAdvance(name) <= box.width()) {
    texts.name.push_back(staticLine(bodyMetrics.elidedText(name, Qt::ElideRight, box.width()), body, box.topLeft()));
  } else {
    QTextLayout layout(name, body);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(box.width());
    layout.endLayout();
    const int split = first.textLength();
    texts.name.push_back(staticLine(name.left(split).trimmed(), body, box.topLeft()));
    texts.name.push_back(staticLine(bodyMetrics.elidedText(name.mid(split), Qt::ElideRight, box.width()), body,
                                    QPointF(box.left(), box.top() + bodyMetrics.height())));
  }

  const QFontMetricsF smallMetrics(small);
  const QPointF subAt(column.desc.left(), centredTop(column.desc, smallMetrics));
  if (card.cardType == ProxyCardType::expand) {
    const QString& desc = look.desc.isEmpty() ? card.proxy.type : look.desc;
    texts.sub = staticLine(smallMetrics.elidedText(desc, Qt::ElideRight, column.desc.width()), small, subAt);
  } else {
    const double room = std::max(0.0, delayElementRect(rect, card, look.delay).left() - column.desc.left() - kGap);
    texts.sub = staticLine(smallMetrics.elidedText(card.proxy.type, Qt::ElideRight, room), small, subAt);
  }
  return texts;
}

QString cardBackgroundKey(const ProxyCardLook& look, const QSize& size) {
  const QChar sep(0x1F);
  return QStringLiteral("proxyCard") + QString::number(theme().generation()) + sep + QString::number(size.width()) +
         sep + QString::number(size.height()) + sep +
         QString::number((look.selected ? 1 : 0) | (look.hovered ? 2 : 0) | (look.pressed ? 4 : 0));
}

void paintProxyCardBackground(QPainter& painter, const QRectF& rect, const ProxyCardLook& look) {
  const auto& scheme = theme().scheme();
  const auto style = CommonCard::styleFor(scheme, CommonCardType::plain, look.selected, look.hovered || look.pressed);
  fillRoundedRect(painter, rect, parts::kCardRadius, style.background);
  if (style.border) strokeRoundedRect(painter, rect.adjusted(0.5, 0.5, -0.5, -0.5), parts::kCardRadius, *style.border);
  if (look.pressed) fillRoundedRect(painter, rect, parts::kCardRadius, withAlphaOf(scheme.onSurface, metrics::kPressedAlpha));
}

void paintProxyCardContent(QPainter& painter, const QRectF& rect, const ProxyCardLook& look, const CardTexts& texts) {
  const auto& t = theme();
  const auto& scheme = t.scheme();
  const QPointF origin = rect.topLeft();
  painter.setPen(t.style(TextRole::bodyMedium).color);
  painter.setFont(t.font(TextRole::bodyMedium));
  for (const auto& line : texts.name) painter.drawStaticText(origin + line.at, line.text);
  if (texts.sub) {
    painter.setPen(opacity80(t.style(TextRole::bodySmall).color));
    painter.setFont(t.font(TextRole::bodySmall));
    painter.drawStaticText(origin + texts.sub->at, texts.sub->text);
  }

  if (look.fixedChoice) {
    const double side = kBadgeIconSize + 2 * kBadgePadding;
    const QRectF badge(rect.right() - kBadgeInset - side, rect.top() + kBadgeInset, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.secondaryContainer);
    painter.drawEllipse(badge);
    paintIcon(painter, badge.adjusted(kBadgePadding, kBadgePadding, -kBadgePadding, -kBadgePadding), kCheck,
              scheme.onSecondaryContainer);
  }
}

namespace {

void paintDelayElement(QPainter& painter, const QRectF& rect, const ProxyCard& card, std::optional<int> value,
                       double spinnerMs) {
  const auto& t = theme();
  const auto& scheme = t.scheme();
  const auto delayBox = delayElementRect(rect, card, value);
  const auto delay = delayLook(value);
  switch (delay.kind) {
    case DelayLook::Kind::untested:
      paintIcon(painter, delayBox, kBolt, scheme.onSurfaceVariant);
      break;
    case DelayLook::Kind::testing:
      paintSpinner(painter, delayBox, scheme.primary, spinnerMs);
      break;
    case DelayLook::Kind::timeout:
    case DelayLook::Kind::value: {
      const auto label = t.font(TextRole::labelSmall);
      painter.setPen(delay.color);
      const QSizeF size = cachedTextSize(delay.text, label);
      if (size.width() <= delayBox.width()) {
        // The few texts of delays are laid out once.
        drawCachedText(painter, QPointF(delayBox.left(), delayBox.center().y() - size.height() / 2), delay.text, label);
      } else {
        painter.setFont(label);
        const auto align = card.cardType == ProxyCardType::expand ? Qt::AlignLeft : Qt::AlignRight;
        painter.drawText(delayBox, align | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(label).elidedText(delay.text, Qt::ElideRight, delayBox.width()));
      }
      break;
    }
  }
}

}  // namespace

void paintProxyCardDelay(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look) {
  if (!look.previousDelay || look.delaySwitch >= 1) {
    paintDelayElement(painter, rect, card, look.delay, look.spinnerMs);
    return;
  }
  const auto out = SwitcherBox::outgoing(SwitcherBox::Kind::fadeThrough, look.delaySwitch);
  const auto in = SwitcherBox::incoming(SwitcherBox::Kind::fadeThrough, look.delaySwitch);
  const double opacity = painter.opacity();
  if (out.opacity > 0) {
    painter.setOpacity(opacity * out.opacity);
    paintDelayElement(painter, rect, card, *look.previousDelay, look.spinnerMs);
  }
  if (in.opacity > 0) {
    // Grows about the centre of its own box.
    const QPointF centre = delayElementRect(rect, card, look.delay).center();
    painter.save();
    painter.setOpacity(opacity * in.opacity);
    painter.translate(centre);
    painter.scale(in.scale, in.scale);
    painter.translate(-centre);
    paintDelayElement(painter, rect, card, look.delay, look.spinnerMs);
    painter.restore();
  }
  painter.setOpacity(opacity);
}

void paintProxyCard(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look) {
  paintProxyCardBackground(painter, rect, look);
  paintProxyCardContent(painter, rect, look, layoutCardTexts(rect.size(), card, look));
  paintProxyCardDelay(painter, rect, card, look);
}

// ---- watchers ----

namespace {

QString delayKey(const ProxyCard& card) {
  return card.proxy.name + QLatin1Char('\n') + (card.testUrl ? QStringLiteral("1") + *card.testUrl : QStringLiteral("0"));
}

QString descKey(const Proxy& proxy) { return proxy.name + QLatin1Char('\n') + proxy.type; }

template <class Map>
void dropUnneeded(Map& scopes, const std::set<QString>& needed) {
  for (auto it = scopes.begin(); it != scopes.end();) {
    it = needed.contains(it->first) ? std::next(it) : scopes.erase(it);
  }
}

}  // namespace

CardWatchers::CardWatchers(QWidget* target) : target_(target) {
  spinner_ = new Ticker(target, [this](double) { onFrame(); });
}

CardWatchers::~CardWatchers() = default;

void CardWatchers::repaintWhere(const QString CardKeys::*field, const QString& key) {
  if (!target_ || syncing_) return;
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    if (keys_[i].*field == key) target_->update(visible_[i].rect);
  }
}

void CardWatchers::repaintGroup(const QString& group) {
  if (!target_ || syncing_) return;
  for (const auto& v : visible_) {
    if (v.card.groupName == group) target_->update(v.rect);
  }
}

void CardWatchers::onFrame() {
  if (!target_) return;
  const double now = frameClock().now();
  // A switch that ends repaints its card once more, at rest.
  std::set<QString> ended;
  for (auto it = switches_.begin(); it != switches_.end();) {
    if (now - it->second.startMs < parts::kSwitcher.count()) {
      ++it;
      continue;
    }
    ended.insert(it->first);
    it = switches_.erase(it);
  }
  bool running = !switches_.empty();
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    const auto& key = keys_[i].delay;
    const auto found = delays_.find(key);
    const bool testing = found != delays_.end() && found->second == 0;
    running = running || testing;
    if (testing || switches_.contains(key) || ended.contains(key)) target_->update(visible_[i].rect);
  }
  if (!running) spinner_->stop();
}

void CardWatchers::startSwitch(const QString& key, std::optional<int> from) {
  switches_[key] = {.from = from, .startMs = frameClock().now()};
  if (!spinner_->isActive()) spinner_->start();
}

void CardWatchers::sync(std::vector<Visible> visible) {
  visible_ = std::move(visible);
  keys_.clear();
  keys_.reserve(visible_.size());
  std::set<QString> delayKeys, groupKeys, descKeys;
  for (const auto& v : visible_) {
    keys_.push_back({.delay = delayKey(v.card), .desc = descKey(v.card.proxy)});
    delayKeys.insert(keys_.back().delay);
    groupKeys.insert(v.card.groupName);
    if (v.card.cardType == ProxyCardType::expand) descKeys.insert(keys_.back().desc);
  }
  dropUnneeded(delayScopes_, delayKeys);
  dropUnneeded(groupScopes_, groupKeys);
  dropUnneeded(descScopes_, descKeys);
  std::erase_if(delays_, [&](const auto& e) { return !delayKeys.contains(e.first); });
  std::erase_if(switches_, [&](const auto& e) { return !delayKeys.contains(e.first); });
  std::erase_if(selected_, [&](const auto& e) { return !groupKeys.contains(e.first); });
  std::erase_if(recorded_, [&](const auto& e) { return !groupKeys.contains(e.first); });
  std::erase_if(descs_, [&](const auto& e) { return !descKeys.contains(e.first); });

  // The first values arrive while the watchers are made: one repaint follows.
  syncing_ = true;
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    const auto& card = visible_[i].card;
    if (const auto& key = keys_[i].delay; !delayScopes_.contains(key)) {
      auto scope = std::make_unique<cells::Scope>();
      auto* raw = scope.get();
      delayScopes_.emplace(key, std::move(scope));
      raw->watch(getDelayProvider()({.proxyName = card.proxy.name, .testUrl = card.testUrl}),
                 [this, key](const std::optional<int>& value) {
                   auto& stored = delays_[key];
                   const auto previous = std::exchange(stored, value);
                   if (!syncing_ && delayLook(previous) != delayLook(value)) startSwitch(key, previous);
                   if (value == 0 && !spinner_->isActive()) spinner_->start();
                   repaintWhere(&CardKeys::delay, key);
                 });
    }
    if (!groupScopes_.contains(card.groupName)) {
      auto scope = std::make_unique<cells::Scope>();
      auto* raw = scope.get();
      const QString group = card.groupName;
      groupScopes_.emplace(group, std::move(scope));
      raw->watch(getSelectedProxyNameProvider()(group), [this, group](const std::optional<QString>& name) {
        selected_[group] = name;
        repaintGroup(group);
      });
      if (GroupTypeExt::isComputedSelected(card.groupType)) {
        raw->watch(getProxyNameProvider()(group), [this, group](const std::optional<QString>& name) {
          recorded_[group] = name;
          repaintGroup(group);
        });
      }
    }
    if (card.cardType == ProxyCardType::expand) {
      if (const auto& key = keys_[i].desc; !descScopes_.contains(key)) {
        auto scope = std::make_unique<cells::Scope>();
        auto* raw = scope.get();
        descScopes_.emplace(key, std::move(scope));
        raw->watch(getProxyDescProvider()(card.proxy), [this, key](const QString& desc) {
          descs_[key] = desc;
          repaintWhere(&CardKeys::desc, key);
        });
      }
    }
  }
  syncing_ = false;
  if (target_) target_->update();
}

std::optional<int> CardWatchers::delay(const ProxyCard& card) const {
  const auto found = delays_.find(delayKey(card));
  return found == delays_.end() ? std::nullopt : found->second;
}

ProxyCardLook CardWatchers::look(std::size_t index) const {
  ProxyCardLook look;
  if (index >= visible_.size()) return look;
  const auto& card = visible_[index].card;
  const auto& keys = keys_[index];
  if (const auto d = delays_.find(keys.delay); d != delays_.end()) look.delay = d->second;
  if (const auto s = selected_.find(card.groupName); s != selected_.end()) look.selected = s->second == card.proxy.name;
  if (GroupTypeExt::isComputedSelected(card.groupType)) {
    if (const auto r = recorded_.find(card.groupName); r != recorded_.end()) look.fixedChoice = r->second == card.proxy.name;
  }
  if (const auto d = descs_.find(keys.desc); d != descs_.end()) look.desc = d->second;
  look.spinnerMs = frameClock().now();
  if (const auto w = switches_.find(keys.delay); w != switches_.end()) {
    const double progress = (look.spinnerMs - w->second.startMs) / static_cast<double>(parts::kSwitcher.count());
    if (progress < 1) {
      // emplace: assigning an empty optional<int> would leave this empty.
      look.previousDelay.emplace(w->second.from);
      look.delaySwitch = std::max(0.0, progress);
    }
  }
  return look;
}

std::size_t CardWatchers::watcherCount() const {
  std::size_t n = 0;
  for (const auto& [key, scope] : delayScopes_) n += scope->size();
  for (const auto& [key, scope] : groupScopes_) n += scope->size();
  for (const auto& [key, scope] : descScopes_) n += scope->size();
  return n;
}

}  // namespace proxies
