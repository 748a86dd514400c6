#include "views/proxies/proxies_list_view.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "cells/cell.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/selection.h"
#include "l10n/app_localizations.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/card/common_card.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/card/shape.h"
#include "widgets/effects/press_effects.h"
#include "widgets/effects/state_layer.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/image_cache.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/text_cache.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace proxies {

namespace {
const QString kLocate = QStringLiteral("adjust");
const QString kPing = QStringLiteral("network_ping");
const QString kDot = QStringLiteral(" · ");

QRectF squareAtRight(double right, double centerY, double side) {
  return {right - side, centerY - side / 2, side, side};
}

// One line, left-aligned and centred in `box`, cut with an ellipsis when too
// wide; drawn from laid-out text, so that painting it again shapes nothing.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
  const QString shown = cachedTextSize(text, font).width() <= box.width()
                            ? text
                            : QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
  const double height = cachedTextSize(shown, font).height();
  drawCachedText(painter, QPointF(box.left(), box.center().y() - height / 2), shown, font);
}
}  // namespace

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

ProxiesListView::ProxiesListView(QWidget* parent)
    : CardCanvas(parent, true),
      empty_(new NullStatus(emptyProxiesTip(),
                            EmptyIllustration::proxy, this)) {
  empty_->hide();
  enterTicker_ = new Ticker(this, [this](double) {
    const double now = frameClock().now();
    const auto ended =
        std::erase_if(headerEnterStart_, [now](const auto& e) { return now - e.second >= parts::kSwitcher.count(); });
    // Icons of headers at rest are their live widgets again.
    if (ended > 0) placeIcons();
    viewport()->update();
    if (headerEnterStart_.empty()) enterTicker_->stop();
  });
  cells::watch(this, proxiesListStateProvider(), [this](const ProxiesListState& state) { setState(state); });
  cells::watch(this, themeSettingProvider(), [this](const ThemeProps&) { relayout(); });
  // Heights follow the text scale the theme applies.
  QObject::connect(&theme(), &Theme::changed, this, [this] { relayout(); });
  cells::watch(this, proxiesStyleSettingProvider(), [this](const ProxiesStyle& style) {
    iconStyle_ = style.iconStyle;
    placeIcons();
    viewport()->update();
  });
  QPointer<ProxiesListView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->adjustHeader();
  });
}

ProxiesListView::~ProxiesListView() {
  // The watchers go before the state they write into.
  headerScopes_.clear();
  cells::scopeOf(this).clear();
}

void ProxiesListView::setState(const ProxiesListState& state) {
  // Chevrons of headers on screen turn to their group's new state.
  for (const auto& name : builtHeaders_) {
    const bool was = state_.currentUnfoldSet.contains(name);
    const bool now = state.currentUnfoldSet.contains(name);
    if (was == now) continue;
    auto& controller = turning_[name];
    if (controller == nullptr) {
      controller = new AnimationController(this, metrics::kExpandIcon);
      controller->setValue(was ? 1 : 0);
      connect(controller, &AnimationController::valueChanged, viewport(), qOverload<>(&QWidget::update));
      connect(controller, &AnimationController::statusChanged, this,
              [this, name, controller](AnimationController::Status status) {
                if (status != AnimationController::Status::completed &&
                    status != AnimationController::Status::dismissed) {
                  return;
                }
                if (const auto found = turning_.find(name); found != turning_.end() && found->second == controller) {
                  turning_.erase(found);
                }
                controller->deleteLater();
              });
    }
    if (now) {
      controller->forward();
    } else {
      controller->reverse();
    }
  }
  state_ = state;
  relayout();
}

double ProxiesListView::expandTurns(const QString& groupName) const {
  if (const auto found = turning_.find(groupName); found != turning_.end()) {
    return CommonExpandIcon::turnsAt(found->second->value());
  }
  return CommonExpandIcon::turnsAt(state_.currentUnfoldSet.contains(groupName) ? 1 : 0);
}

QString ProxiesListView::headerLayerKey(const QString& groupName, HeaderPart part) {
  return QStringLiteral("header") + QChar(0x1F) + QString::number(static_cast<int>(part)) + QChar(0x1F) + groupName;
}

void ProxiesListView::relayout() {
  headerHeight_ = listHeaderHeight();
  rowHeight_ = getItemHeight(state_.proxyCardType);
  layout_ = buildListLayout(state_.groups, state_.currentUnfoldSet, state_.columns, headerHeight_, rowHeight_);
  setContentHeight(kInset + layout_.contentHeight + kInset);
  empty_->setGeometry(rect());
  empty_->setVisible(state_.groups.empty());
  syncVisible();
  viewport()->update();
}

void ProxiesListView::resizeEvent(QResizeEvent* event) {
  CardCanvas::resizeEvent(event);
  relayout();
}

void ProxiesListView::adjustHeader() {
  const auto next = proxies::adjustHeader(layout_.headerOffsets, position(), headerHeight_);
  if (headerState_ && *headerState_ == next) return;
  headerState_.emplace(ProxiesListHeaderSelectorState{.offset = next.offset, .currentIndex = next.currentIndex});
  placeIcons();
  viewport()->update(QRect(0, 0, viewport()->width(), static_cast<int>(std::ceil(kInset + headerHeight_ + kStickyBottomInset))));
}

QRectF ProxiesListView::headerRect(int group) const {
  if (group < 0 || group >= static_cast<int>(layout_.headerOffsets.size())) return {};
  const double y = kInset + layout_.headerOffsets[static_cast<size_t>(group)] - position();
  return {static_cast<double>(kInset), y, viewport()->width() - 2.0 * kInset, headerHeight_};
}

std::optional<QRectF> ProxiesListView::stickyHeaderRect() const {
  if (!headerState_ || state_.groups.empty()) return std::nullopt;
  if (headerState_->currentIndex < 0) return std::nullopt;
  return QRectF(kInset, kInset - headerState_->offset, viewport()->width() - 2.0 * kInset, headerHeight_);
}

void ProxiesListView::syncVisible() {
  // Cards are watched half a screen ahead on both sides (see ProxyGroupView).
  const double overscan = viewport()->height() / 2.0;
  const double top = position() - overscan;
  const double bottom = position() + viewport()->height() + overscan;
  const double width = viewport()->width() - 2.0 * kInset;
  const int columns = std::max(state_.columns, 1);
  const double cw = cellWidth(width, columns);
  std::vector<CardWatchers::Visible> visible;
  std::set<QString> headerGroups;
  for (const auto& item : layout_.items) {
    const double y = kInset + item.offset;
    if (y + item.extent < top) continue;
    if (y > bottom) break;
    const auto& group = state_.groups[static_cast<size_t>(item.group)];
    if (item.kind == ListItem::Kind::header) headerGroups.insert(group.name);
    if (item.kind != ListItem::Kind::row) continue;
    for (int c = 0; c < columns; ++c) {
      const size_t index = static_cast<size_t>(item.row * columns + c);
      if (index >= group.all.size()) break;
      const QRectF cell(kInset + c * (cw + kGap), y - position(), cw, item.extent);
      visible.push_back({.card = {.groupName = group.name, .proxy = group.all[index], .groupType = group.type,
                                  .cardType = state_.proxyCardType, .testUrl = group.testUrl},
                         .rect = cardRect(cell)});
    }
  }
  for (const auto& name : headerGroups) {
    if (!builtHeaders_.contains(name)) headerEnterStart_[name] = frameClock().now();
  }
  std::erase_if(headerEnterStart_, [&](const auto& e) { return !headerGroups.contains(e.first); });
  builtHeaders_ = headerGroups;
  if (!headerEnterStart_.empty() && !enterTicker_->isActive()) enterTicker_->start();
  adjustHeader();
  if (headerState_ && headerState_->currentIndex >= 0 && !state_.groups.empty()) {
    const int index = headerState_->currentIndex < static_cast<int>(state_.groups.size()) ? headerState_->currentIndex : 0;
    headerGroups.insert(state_.groups[static_cast<size_t>(index)].name);
  }
  watchers_.sync(std::move(visible));
  placeIcons();
  // The selected name shown in each header on screen.
  for (auto it = headerScopes_.begin(); it != headerScopes_.end();) {
    if (headerGroups.contains(it->first)) {
      ++it;
    } else {
      headerSelected_.erase(it->first);
      it = headerScopes_.erase(it);
    }
  }
  for (const auto& name : headerGroups) {
    if (headerScopes_.contains(name)) continue;
    auto scope = std::make_unique<cells::Scope>();
    auto* raw = scope.get();
    headerScopes_.emplace(name, std::move(scope));
    raw->watch(getSelectedProxyNameProvider()(name), [this, name](const std::optional<QString>& selected) {
      headerSelected_[name] = selected;
      viewport()->update();
    });
  }
}

void ProxiesListView::paintHeader(QPainter& painter, const QRectF& rect, const Group& group) {
  // The cards painted next start from the painter as it was.
  painter.save();
  const auto& t = theme();
  const auto& scheme = t.scheme();
  const bool expanded = state_.currentUnfoldSet.contains(group.name);
  const auto style = CommonCard::styleFor(scheme, CommonCardType::filled, false, false);
  const double radius = t.ap(kHeaderRadius);
  fillRoundedRect(painter, rect, radius, style.background);
  const auto layer = [&](HeaderPart part) { return stateLayers()->opacity(headerLayerKey(group.name, part)); };
  StateLayer::paintAt(painter, roundedRectPath(rect, radius), style.foreground, layer(HeaderPart::card));

  const QRectF inside = rect.adjusted(kHeaderPaddingX, kHeaderPaddingY, -kHeaderPaddingX, -kHeaderPaddingY);
  double x = inside.left();
  const double side = inside.height();
  if (iconStyle_ == ProxiesIconStyle::standard) {
    fillRoundedRect(painter, QRectF(x, inside.top(), side, side), kHeaderIconRadius, scheme.secondaryContainer);
  }
  // A group's own icon is an icon widget laid over the card.
  if (iconStyle_ != ProxiesIconStyle::none && group.icon.isEmpty()) {
    paintIcon(painter, iconRect(rect), Icons::defaultTarget,
              iconStyle_ == ProxiesIconStyle::standard ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
  }
  x += headerIconRoom(iconStyle_, headerHeight_);

  const auto buttons = headerButtons(rect, expanded);
  const double textRight = (buttons.locate ? buttons.locate->left() : buttons.unfold.left()) - kButtonGapLarge;
  const double textWidth = std::max(0.0, textRight - x);
  const auto title = t.style(TextRole::titleMedium);
  const auto label = t.style(TextRole::labelMedium).toLight();
  const double titleHeight = t.lineHeight(TextRole::titleMedium);
  const double y = inside.center().y() - (titleHeight + kHeaderTitleGap + t.lineHeight(TextRole::bodyMedium)) / 2;
  painter.setPen(title.color);
  drawLine(painter, QRectF(x, y, textWidth, titleHeight), group.name, title.font);
  QString sub = QString::fromUtf8(enumName(group.type).data(), static_cast<qsizetype>(enumName(group.type).size()));
  if (const auto found = headerSelected_.find(group.name); found != headerSelected_.end() && found->second &&
                                                           !found->second->isEmpty()) {
    sub += kDot + *found->second;
  }
  painter.setPen(label.color);
  drawLine(painter, QRectF(x, y + titleHeight + kHeaderTitleGap, textWidth, t.lineHeight(TextRole::bodyMedium)), sub,
           label.font);

  if (buttons.locate) {
    IconButton::paintAt(painter, *buttons.locate, kLocate, kLocateIconSize, scheme.onSurfaceVariant,
                        layer(HeaderPart::locate));
  }
  if (buttons.test) {
    IconButton::paintAt(painter, *buttons.test, kPing, kTestIconSize, scheme.onSurfaceVariant, layer(HeaderPart::test));
  }
  fillRoundedRect(painter, buttons.unfold, buttons.unfold.height() / 2, scheme.secondaryContainer);
  QPainterPath unfold;
  unfold.addEllipse(buttons.unfold);
  StateLayer::paintAt(painter, unfold, scheme.onSecondaryContainer, layer(HeaderPart::unfold));
  const QRectF chevron(buttons.unfold.center().x() - kExpandIconSize / 2.0,
                       buttons.unfold.center().y() - kExpandIconSize / 2.0, kExpandIconSize, kExpandIconSize);
  CommonExpandIcon::paintAt(painter, chevron, expandTurns(group.name), scheme.onSecondaryContainer);
  painter.restore();
}

void ProxiesListView::paintHeaderPicture(QPainter& painter, const QRectF& rect, const Group& group) {
  const QRect target = rect.toAlignedRect();
  const auto selected = headerSelected_.find(group.name);
  const QChar sep(0x1F);
  const QString key = QStringLiteral("proxiesHeader") + QString::number(theme().generation()) + sep +
                      QString::number(target.width()) + sep + QString::number(target.height()) + sep +
                      QString::number(static_cast<int>(iconStyle_)) + sep +
                      QString::number(static_cast<int>(group.type)) + sep +
                      (state_.currentUnfoldSet.contains(group.name) ? QStringLiteral("1") : QStringLiteral("0")) +
                      (group.icon.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")) + sep +
                      group.name + sep +
                      (selected != headerSelected_.end() ? selected->second.value_or(QString()) : QString());
  const QPixmap& picture = pictures_.get(key, target.size(), viewport()->devicePixelRatioF(), [&](QPainter& p) {
    paintHeader(p, QRectF(QPointF(rect.left() - target.left(), rect.top() - target.top()), rect.size()), group);
  });
  painter.drawPixmap(target.topLeft(), picture);
}

void ProxiesListView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  fillSurface(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  const double top = position();
  const double bottom = top + viewport()->height();
  std::size_t entering = 0;
  for (const auto& item : layout_.items) {
    const double y = kInset + item.offset;
    if (y + item.extent < top) continue;
    if (y > bottom) break;
    if (item.kind != ListItem::Kind::header) continue;
    const auto& group = state_.groups[static_cast<size_t>(item.group)];
    const QRectF rect = headerRect(item.group);
    const auto enter = headerEnter(group.name);
    // The group's icon widget waits out of sight while its header enters: it
    // is painted with the header, with the header's fade and scale.
    const auto paintWaitingIcon = [&] {
      if (!enteringIcons_.contains(group.name)) return;
      if (const auto icon = icons_.find(group.name); icon != icons_.end())
        icon->second->render(&painter, iconRect(rect).toAlignedRect().topLeft(), QRegion(), QWidget::DrawChildren);
    };
    if (!enter) {
      paintHeader(painter, rect, group);
      paintWaitingIcon();
      continue;
    }
    const auto shown = FadeScaleEnterBox::transformAt(Curves::easeInOut.transform(*enter));
    if (shown.opacity <= 0) continue;
    ++entering;
    painter.save();
    painter.setOpacity(shown.opacity);
    painter.translate(rect.center());
    painter.scale(shown.scale, shown.scale);
    painter.translate(-rect.center());
    paintHeaderPicture(painter, rect, group);
    paintWaitingIcon();
    painter.restore();
  }
  paintCards(painter);
  if (const auto sticky = stickyHeaderRect()) {
    const int index = headerState_->currentIndex < static_cast<int>(state_.groups.size()) ? headerState_->currentIndex : 0;
    // Whole pixels: the box must not cover the antialiased edge of the row below.
    const double boxHeight = std::floor(kInset + headerHeight_ + kStickyBottomInset);
    painter.fillRect(QRectF(0, -headerState_->offset, viewport()->width(), boxHeight), theme().scheme(this).surface);
    paintHeader(painter, *sticky, state_.groups[static_cast<size_t>(index)]);
  }
  // Pictures serve only the headers entering now; at rest none is kept.
  if (entering == 0) {
    pictures_.clear();
  } else {
    pictures_.trim(entering);
  }
}

QRectF ProxiesListView::iconRect(const QRectF& card) const {
  const QRectF inside = card.adjusted(kHeaderPaddingX, kHeaderPaddingY, -kHeaderPaddingX, -kHeaderPaddingY);
  const double side = inside.height();
  switch (iconStyle_) {
    case ProxiesIconStyle::none:
      return {};
    case ProxiesIconStyle::standard: {
      const double pad = theme().ap(kHeaderIconInside);
      return QRectF(inside.left(), inside.top(), side, side).adjusted(pad, pad, -pad, -pad);
    }
    case ProxiesIconStyle::icon:
      break;
  }
  const double iconSide = side - kHeaderIconOnlyShrink;
  return {inside.left(), inside.center().y() - iconSide / 2, iconSide, iconSide};
}

void ProxiesListView::placeIcons() {
  // Per group: where its icon goes, and whether on a header that is entering.
  std::map<QString, std::pair<QRect, bool>> wanted;
  const auto sticky = stickyHeaderRect();
  const double boxBottom = sticky ? kInset + headerHeight_ + kStickyBottomInset - headerState_->offset : 0;
  const auto want = [&](const Group& group, const QRectF& card, bool pinned) {
    if (group.icon.isEmpty() || iconStyle_ == ProxiesIconStyle::none) return;
    const QRect rect = iconRect(card).toAlignedRect();
    // Headers passing under the pinned one keep their icon out of its box.
    if (!pinned && sticky && rect.top() < boxBottom) return;
    if (!rect.intersects(viewport()->rect())) return;
    // The pinned header (met last) plays no enter animation.
    wanted[group.name] = {rect, !pinned && headerEnter(group.name).has_value()};
  };
  const double top = position();
  const double bottom = top + viewport()->height();
  for (size_t g = 0; g < layout_.headerOffsets.size(); ++g) {
    const double y = kInset + layout_.headerOffsets[g];
    if (y + headerHeight_ < top || y > bottom) continue;
    want(state_.groups[g], headerRect(static_cast<int>(g)), false);
  }
  if (sticky) {
    const int index = headerState_->currentIndex < static_cast<int>(state_.groups.size()) ? headerState_->currentIndex : 0;
    want(state_.groups[static_cast<size_t>(index)], *sticky, true);
  }
  std::erase_if(enteringIcons_, [&](const QString& name) { return !wanted.contains(name); });
  for (auto it = icons_.begin(); it != icons_.end();) {
    const auto found = wanted.find(it->first);
    if (found == wanted.end() || it->second->width() != found->second.first.width()) {
      delete it->second;
      it = icons_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [name, place] : wanted) {
    const auto& [rect, entering] = place;
    auto& icon = icons_[name];
    const auto group = std::find_if(state_.groups.begin(), state_.groups.end(), [&](const Group& g) { return g.name == name; });
    if (icon == nullptr) {
      icon = new CommonTargetIcon(group->icon, rect.width(), viewport());
      icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
      icon->setSource(group->icon);
    }
    // A widget cannot be painted into its header while hidden: it waits
    // outside the viewport instead.
    icon->move(entering ? QPoint(-rect.width() - 1, -rect.height() - 1) : rect.topLeft());
    icon->show();
    if (entering) {
      enteringIcons_.insert(name);
    } else {
      enteringIcons_.erase(name);
    }
  }
}

std::optional<std::pair<int, QRectF>> ProxiesListView::headerAt(const QPoint& point) const {
  if (const auto sticky = stickyHeaderRect()) {
    const double boxBottom = kInset + headerHeight_ + kStickyBottomInset - headerState_->offset;
    if (point.y() < boxBottom) {
      if (!sticky->contains(point)) return std::nullopt;
      const int index = headerState_->currentIndex < static_cast<int>(state_.groups.size()) ? headerState_->currentIndex : 0;
      return std::pair(index, *sticky);
    }
  }
  for (int g = 0; g < static_cast<int>(layout_.headerOffsets.size()); ++g) {
    const auto rect = headerRect(g);
    if (rect.contains(point)) return std::pair(g, rect);
  }
  return std::nullopt;
}

std::optional<QString> ProxiesListView::headerLayerAt(const QPoint& point) const {
  const auto hit = headerAt(point);
  if (!hit || hit->first < 0 || hit->first >= static_cast<int>(state_.groups.size())) return std::nullopt;
  const QString& name = state_.groups[static_cast<size_t>(hit->first)].name;
  const auto buttons = headerButtons(hit->second, state_.currentUnfoldSet.contains(name));
  HeaderPart part = HeaderPart::card;
  if (buttons.locate && buttons.locate->contains(point)) {
    part = HeaderPart::locate;
  } else if (buttons.test && buttons.test->contains(point)) {
    part = HeaderPart::test;
  } else if (buttons.unfold.contains(point)) {
    part = HeaderPart::unfold;
  }
  return headerLayerKey(name, part);
}

void ProxiesListView::layerChanged(const QString& key) {
  if (key.startsWith(QStringLiteral("header"))) {
    viewport()->update();
  } else {
    CardCanvas::layerChanged(key);
  }
}

void ProxiesListView::mouseMoveEvent(QMouseEvent* event) {
  if (const auto key = headerLayerAt(event->position().toPoint())) {
    stateLayers()->setHovered(key);
    return;
  }
  CardCanvas::mouseMoveEvent(event);
}

void ProxiesListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (const auto hit = headerAt(event->position().toPoint())) {
      pressedHeader_ = hit->first;
      stateLayers()->setPressed(headerLayerAt(event->position().toPoint()));
      return;
    }
    // Presses on the pinned box's margin go nowhere.
    if (stickyHeaderRect() && event->position().y() < kInset + headerHeight_ + kStickyBottomInset - headerState_->offset) return;
  }
  CardCanvas::mousePressEvent(event);
}

void ProxiesListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressedHeader_) {
    stateLayers()->setPressed(std::nullopt);
    const int pressed = *std::exchange(pressedHeader_, std::nullopt);
    const auto hit = headerAt(event->position().toPoint());
    if (hit && hit->first == pressed) pressHeader(hit->first, hit->second, event->position());
    return;
  }
  CardCanvas::mouseReleaseEvent(event);
}

bool ProxiesListView::pressHeader(int group, const QRectF& card, const QPointF& point) {
  if (group < 0 || group >= static_cast<int>(state_.groups.size())) return false;
  const QString name = state_.groups[static_cast<size_t>(group)].name;
  const auto buttons = headerButtons(card, state_.currentUnfoldSet.contains(name));
  if (buttons.locate && buttons.locate->contains(point)) {
    scrollToGroupSelected(name);
  } else if (buttons.test && buttons.test->contains(point)) {
    headerDelayTest(name);
  } else {
    handleChange(name);
  }
  return true;
}

double ProxiesListView::groupOffset(const QString& groupName) const {
  if (maxScrollExtent() <= 0 || layout_.headerOffsets.empty()) return 0;
  for (size_t g = 0; g < state_.groups.size(); ++g) {
    if (state_.groups[g].name == groupName) return layout_.headerOffsets[g];
  }
  return layout_.headerOffsets.front();
}

void ProxiesListView::handleChange(const QString& groupName) {
  const double offset = groupOffset(groupName);
  if (const auto target =
          scrollToMakeVisibleWithPadding(viewport()->height(), position(), offset, offset + headerHeight_)) {
    jumpTo(*target);
  }
  auto unfold = state_.currentUnfoldSet;
  if (!unfold.erase(groupName)) unfold.insert(groupName);
  if (auto* c = controller()) SelectionOperations(*c).updateCurrentUnfoldSet(unfold);
  QPointer<ProxiesListView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->adjustHeader();
  });
}

void ProxiesListView::scrollToGroupSelected(const QString& groupName) {
  const auto found = std::find_if(state_.groups.begin(), state_.groups.end(),
                                  [&](const Group& g) { return g.name == groupName; });
  const ProxyList shown = found == state_.groups.end() ? ProxyList{} : found->all;
  animateTo(groupOffset(groupName) + kGap + getScrollToSelectedOffset(groupName, shown));
}

void ProxiesListView::headerDelayTest(const QString& groupName) {
  if (testing_.contains(groupName)) return;
  const auto found = std::find_if(state_.groups.begin(), state_.groups.end(),
                                  [&](const Group& g) { return g.name == groupName; });
  if (found == state_.groups.end()) return;
  testing_.insert(groupName);
  QPointer<ProxiesListView> self(this);
  runDetached(
      [](QPointer<ProxiesListView> view, QString name, std::vector<Proxy> proxies,
         std::optional<QString> url) -> QCoro::Task<> {
        auto test = delayTest(std::move(proxies), std::move(url));
        co_await std::move(test);
        if (view) view->testing_.erase(name);
      }(self, groupName, found->all, found->testUrl),
      QStringLiteral("Testing the group's delays"));
}

std::optional<double> ProxiesListView::headerEnter(const QString& groupName) const {
  const auto found = headerEnterStart_.find(groupName);
  if (found == headerEnterStart_.end()) return std::nullopt;
  const double progress = (frameClock().now() - found->second) / static_cast<double>(parts::kSwitcher.count());
  if (progress >= 1) return std::nullopt;
  return std::max(0.0, progress);
}

void ProxiesListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) empty_->label()->setText(emptyProxiesTip());
  CardCanvas::changeEvent(event);
}

}  // namespace proxies
