/*
 * Shows proxy groups as header cards with their unfolded proxies beneath, and turns mouse and
 * keyboard input into group actions. New state, theme changes and resizes lead to showLayout(),
 * which sets the scroll range and calls syncVisible() to start enter animations, choose the
 * watched cards and selected names, and place the icon widgets. Painting then reads the model, the
 * scroll position and the animation maps kept up to date there. Toggling a group does not fold it
 * locally: handleChange() stores a new unfold set, and the view changes when the state comes back
 * through setState().
 */
#include "views/proxies/proxies_list_view.h"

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
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/effects/press_effects.h"
#include "widgets/effects/state_layer.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/image_cache.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace proxies {

ProxiesListView::ProxiesListView(QWidget* parent)
    : CardCanvas(parent, true),
      empty_(new NullStatus(emptyProxiesTip(),
                            EmptyIllustration::proxy, this)) {
  empty_->hide();
  // Each tick drops the enter animations that have run their full length and repaints the rest.
  // The ticker stops itself once none is left, and syncVisible() starts it again when a new header
  // comes into range.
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
  // The state's first value laid the list out with the theme as it is.
  cells::listen(this, themeSettingProvider(), [this](const ThemeProps&, const ThemeProps&) { relayout(); });
  // Heights follow the text scale the theme applies.
  QObject::connect(&theme(), &Theme::changed, this, [this] { relayout(); });
  // The icon style changes no height, so the layout is kept: the icon widgets are placed anew and
  // the headers repainted. placeIcons() replaces widgets whose width differs under the new style
  // and removes all of them for the style none.
  cells::watch(this, proxiesStyleSettingProvider(), [this](const ProxiesStyle& style) {
    iconStyle_ = style.iconStyle;
    placeIcons();
    viewport()->update();
  });
  // Runs once the event loop is reached, so the pin is checked again after the constructor's
  // caller has finished its own setup.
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

// ---- state ----

void ProxiesListView::setState(const ProxiesListState& state) {
  // Must come before model_.setState(): the chevrons compare the unfold set still in the model
  // with the one in the new state. In the other order the two would be equal and no chevron would
  // turn.
  turnChevrons(state);
  model_.setState(state);
  showLayout();
}

void ProxiesListView::turnChevrons(const ProxiesListState& next) {
  // Only headers in the built range animate. A header further away takes its new chevron position
  // directly from the model when it is next painted.
  for (const auto& name : builtHeaders_) {
    const bool was = model_.isUnfolded(name);
    const bool now = next.currentUnfoldSet.contains(name);
    if (was == now) continue;
    auto& controller = turning_[name];
    // A new controller starts at the old state, 1 for unfolded and 0 for folded, and then runs to
    // the other end. If the group is toggled again during the turn, the controller already in the
    // map is reused and only its direction changes.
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
                // The entry goes only if it still holds this controller. Once it is gone,
                // expandTurns() reads the resting value from the model.
                if (const auto found = turning_.find(name); found != turning_.end() && found->second == controller) {
                  turning_.erase(found);
                }
                // The controller is still emitting its signal here, so its deletion has to wait
                // for the event loop.
                controller->deleteLater();
              });
    }
    if (now) {
      controller->forward();
    } else {
      controller->reverse();
    }
  }
}

// Uses the running controller's value while the chevron turns, otherwise 1 or 0 from the unfold
// set, so a header without a controller needs no animation state.
double ProxiesListView::expandTurns(const QString& groupName) const {
  if (const auto found = turning_.find(groupName); found != turning_.end()) {
    return CommonExpandIcon::turnsAt(found->second->value());
  }
  return CommonExpandIcon::turnsAt(model_.isUnfolded(groupName) ? 1 : 0);
}

// The part's number stands before the name, so two different pairs never give the same key, even
// if a group name contains the separator. layerChanged() recognises these keys by their leading
// "header", which must stay in step with it.
QString ProxiesListView::headerLayerKey(const QString& groupName, HeaderPart part) {
  return QStringLiteral("header") + QChar(0x1F) + QString::number(static_cast<int>(part)) + QChar(0x1F) + groupName;
}

// ---- layout ----

void ProxiesListView::relayout() {
  model_.relayout();
  showLayout();
}

void ProxiesListView::showLayout() {
  // The keyboard items depend on the layout and on the viewport width. State, theme and resize
  // changes all pass through here, so this one flag is enough to have keyItems() rebuild them.
  keyItemsStale_ = true;
  setContentHeight(model_.contentHeight());
  empty_->setGeometry(rect());
  empty_->setVisible(model_.isEmpty());
  syncVisible();
  viewport()->update();
}

void ProxiesListView::resizeEvent(QResizeEvent* event) {
  CardCanvas::resizeEvent(event);
  // The list's extents do not depend on its width: only the scroll range and
  // what is on screen follow.
  showLayout();
}

// Has the model work out the pinned header for the current scroll position, and stops there when
// pinAt() returns false. Otherwise the icons are placed again, because the pinned box hides those
// beneath it, and only the strip at the top that the box can cover is repainted.
void ProxiesListView::adjustHeader() {
  if (!model_.pinAt(position())) return;
  placeIcons();
  viewport()->update(QRect(0, 0, viewport()->width(),
                           static_cast<int>(std::ceil(kInset + model_.headerHeight() + kStickyBottomInset))));
}

QRectF ProxiesListView::headerRect(int group) const { return model_.headerRect(group, position(), viewport()->width()); }

std::optional<QRectF> ProxiesListView::stickyHeaderRect() const { return model_.stickyHeaderRect(viewport()->width()); }

// Brings everything that depends on the scroll position in line with it. The pin is settled before
// pinnedGroup() is read, and the watches and icons follow from the result.
void ProxiesListView::syncVisible() {
  // Cards are watched half a screen ahead on both sides (see ProxyGroupView).
  const double overscan = viewport()->height() / 2.0;
  auto band = model_.band(position() - overscan, position() + viewport()->height() + overscan, position(),
                          viewport()->width());
  auto& headerGroups = band.headers;
  for (const auto& name : headerGroups) {
    // Only a header that was not in the previous band gets a start time, so scrolling within the
    // band does not restart an animation.
    if (!builtHeaders_.contains(name)) headerEnterStart_[name] = frameClock().now();
  }
  // A header that leaves the band loses its start time, and plays the animation from the beginning
  // if it comes back.
  std::erase_if(headerEnterStart_, [&](const auto& e) { return !headerGroups.contains(e.first); });
  builtHeaders_ = headerGroups;
  if (!headerEnterStart_.empty() && !enterTicker_->isActive()) enterTicker_->start();
  adjustHeader();
  // The pinned header can belong to a group whose own place lies far above the band, yet its
  // selected name must still be watched. It is added after builtHeaders_ is stored, so being
  // pinned does not count as being built.
  if (const auto pinned = model_.pinnedGroup()) {
    headerGroups.insert(model_.state().groups[static_cast<std::size_t>(*pinned)].name);
  }
  watchers_.sync(std::move(band.cards));
  // adjustHeader() returns early when pinAt() is false, but headers may have moved or entered all
  // the same, so the icons are placed here in any case.
  placeIcons();
  watchHeaders(headerGroups);
}

// Keeps one scope for each group in `groups`. Scopes of groups no longer listed are dropped
// together with their remembered name, existing ones are left running, and missing ones are
// created.
void ProxiesListView::watchHeaders(const std::set<QString>& groups) {
  // The selected name shown in each header on screen.
  for (auto it = headerScopes_.begin(); it != headerScopes_.end();) {
    if (groups.contains(it->first)) {
      ++it;
    } else {
      headerSelected_.erase(it->first);
      it = headerScopes_.erase(it);
    }
  }
  for (const auto& name : groups) {
    if (headerScopes_.contains(name)) continue;
    auto scope = std::make_unique<cells::Scope>();
    auto* raw = scope.get();
    // The scope is stored before the watch begins. Moving the unique_ptr leaves the Scope at its
    // address, so `raw` stays usable.
    headerScopes_.emplace(name, std::move(scope));
    raw->watch(getSelectedProxyNameProvider()(name), [this, name](const std::optional<QString>& selected) {
      headerSelected_[name] = selected;
      viewport()->update();
    });
  }
}

// ---- painting ----

HeaderLook ProxiesListView::headerLook(const Group& group) const {
  HeaderLook look{.name = group.name,
                  .type = group.type,
                  .ownIcon = !group.icon.isEmpty(),
                  .expanded = model_.isUnfolded(group.name),
                  .turns = expandTurns(group.name),
                  .iconStyle = iconStyle_};
  // There is an entry only after the group's watch has delivered a value; until then look.selected
  // keeps its default.
  if (const auto found = headerSelected_.find(group.name); found != headerSelected_.end()) {
    look.selected = found->second;
  }
  const auto ringed = ringedKey();
  for (const auto part : {HeaderPart::card, HeaderPart::locate, HeaderPart::test, HeaderPart::unfold}) {
    const QString key = headerLayerKey(group.name, part);
    // The part's enum value is the index into look.layers, so the array needs a slot for each part
    // named in this loop.
    look.layers[static_cast<std::size_t>(part)] = stateLayers()->opacity(key);
    if (ringed == key) look.ring = part;
  }
  return look;
}

// ---- keyboard ----

const std::vector<ProxiesListView::KeyItem>& ProxiesListView::keyItems() const {
  if (!keyItemsStale_) return keyItems_;
  keyItemsStale_ = false;
  keyItems_.clear();
  const double width = viewport()->width();
  // At least one column, so that neither the cell width nor the row loop below works with zero.
  const int columns = std::max(model_.state().columns, 1);
  const double cw = cellWidth(width - 2.0 * kInset, columns);
  const auto& groups = model_.state().groups;
  for (const auto& item : model_.layout().items) {
    const double y = kInset + item.offset;
    const auto& group = groups[static_cast<std::size_t>(item.group)];
    if (item.kind == ListItem::Kind::header) {
      const QRectF card(kInset, y, width - 2.0 * kInset, model_.headerHeight());
      const auto buttons = headerButtons(card, model_.isUnfolded(group.name));
      // The card (it toggles, as its unfold button does), then its buttons, as one row.
      const double cardRight = buttons.locate ? buttons.locate->left() : buttons.unfold.left();
      keyItems_.push_back({.key = headerLayerKey(group.name, HeaderPart::card),
                           .rect = QRectF(card.left(), card.top(), cardRight - card.left(), card.height()),
                           .group = item.group,
                           .part = HeaderPart::card});
      for (const auto& [part, button] : {std::pair{HeaderPart::locate, buttons.locate}, std::pair{HeaderPart::test, buttons.test}}) {
        if (!button) continue;
        keyItems_.push_back({.key = headerLayerKey(group.name, part),
                             .rect = QRectF(button->left(), card.top(), button->width(), card.height()),
                             .group = item.group,
                             .part = part});
      }
      continue;
    }
    if (item.kind != ListItem::Kind::row) continue;
    for (int c = 0; c < columns; ++c) {
      // Rows are filled from left to right. With 3 columns, row 2 covers indices 6 to 8; in a
      // group of 8 proxies the loop ends at 8, leaving two cards in that row.
      const auto index = static_cast<std::size_t>(item.row * columns + c);
      if (index >= group.all.size()) break;
      const QRectF cell(kInset + c * (cw + kGap), y, cw, item.extent);
      keyItems_.push_back({.key = layerKey({.groupName = group.name, .proxy = group.all[index]}),
                           .rect = QRectF(cardRect(cell)),
                           .group = item.group,
                           .proxy = index});
    }
  }
  return keyItems_;
}

QRectF ProxiesListView::keyItemRect(int index) const { return keyItems()[static_cast<std::size_t>(index)].rect; }

QString ProxiesListView::keyItemKey(int index) const { return keyItems()[static_cast<std::size_t>(index)].key; }

void ProxiesListView::pressKeyItem(int index) {
  // Taken as a copy, because the action may change the state, after which the cached list can be
  // rebuilt.
  const KeyItem item = keyItems()[static_cast<std::size_t>(index)];
  const auto& group = model_.state().groups[static_cast<std::size_t>(item.group)];
  if (!item.part) {
    changeProxy(group.name, group.type, group.all[item.proxy].name);
    return;
  }
  switch (*item.part) {
    case HeaderPart::locate:
      scrollToGroupSelected(group.name);
      break;
    case HeaderPart::test:
      headerDelayTest(group.name);
      break;
    case HeaderPart::card:
    case HeaderPart::unfold:
      handleChange(group.name);
      break;
  }
}

double ProxiesListView::keyViewTop() const {
  // The pinned header's box covers the top of the list.
  return kInset + model_.headerHeight() + kStickyBottomInset;
}

void ProxiesListView::paintHeader(QPainter& painter, const QRectF& rect, const Group& group) {
  paintListHeader(painter, rect, headerLook(group));
}

void ProxiesListView::paintHeaderPicture(QPainter& painter, const QRectF& rect, const Group& group) {
  // The pixmap covers whole pixels while the header may start between them, so it is drawn inside
  // the picture at the remaining fraction. A header from 10.25 to 66.25 gets a picture from 10 to
  // 67, painted 0.25 below its top.
  const QRect target = rect.toAlignedRect();
  const auto look = headerLook(group);
  const QPixmap& picture =
      pictures_.get(headerPictureKey(look, target.size()), target.size(), viewport()->devicePixelRatioF(),
                    [&](QPainter& p) {
                      paintListHeader(p, QRectF(QPointF(rect.left() - target.left(), rect.top() - target.top()),
                                                rect.size()),
                                      look);
                    });
  painter.drawPixmap(target.topLeft(), picture);
}

// Paints from back to front: surface, headers in their places, cards, then the pinned box with its
// header, which has to come last to cover what scrolls beneath it. Headers at rest are drawn
// directly; entering ones go through a cached picture.
void ProxiesListView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  fillSurface(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  const double top = position();
  const double bottom = top + viewport()->height();
  std::size_t entering = 0;
  for (const int index : model_.headersIn(top, bottom)) {
    const auto& group = model_.state().groups[static_cast<std::size_t>(index)];
    const QRectF rect = headerRect(index);
    const auto enter = headerEnter(group.name);
    // The group's icon widget waits out of sight while its header enters: it
    // is painted with the header, with the header's fade and scale.
    const auto paintWaitingIcon = [&] {
      if (!enteringIcons_.contains(group.name)) return;
      if (const auto icon = icons_.find(group.name); icon != icons_.end())
        icon->second->render(&painter, headerIconRect(rect, iconStyle_).toAlignedRect().topLeft(), QRegion(),
                             QWidget::DrawChildren);
    };
    if (!enter) {
      paintHeader(painter, rect, group);
      paintWaitingIcon();
      continue;
    }
    const auto shown = FadeScaleEnterBox::transformAt(Curves::easeInOut.transform(*enter));
    // A header that is still fully transparent is neither drawn nor counted, so no picture is made
    // for it yet.
    if (shown.opacity <= 0) continue;
    ++entering;
    painter.save();
    painter.setOpacity(shown.opacity);
    // Moving the origin to the header's centre and back makes the scale grow from the centre
    // instead of from the viewport's corner.
    painter.translate(rect.center());
    painter.scale(shown.scale, shown.scale);
    painter.translate(-rect.center());
    paintHeaderPicture(painter, rect, group);
    paintWaitingIcon();
    painter.restore();
  }
  paintCards(painter);
  if (const auto sticky = stickyHeaderRect()) {
    const int index = *model_.pinnedGroup();
    // Whole pixels: the box must not cover the antialiased edge of the row below.
    const double boxHeight = std::floor(kInset + model_.headerHeight() + kStickyBottomInset);
    // The offset moves the box up while the next header pushes the pinned one out, so box and
    // header leave together.
    painter.fillRect(QRectF(0, -model_.headerState()->offset, viewport()->width(), boxHeight),
                     theme().scheme(this).surface);
    paintHeader(painter, *sticky, model_.state().groups[static_cast<std::size_t>(index)]);
  }
  // Pictures serve only the headers entering now; at rest none is kept.
  if (entering == 0) {
    pictures_.clear();
  } else {
    pictures_.trim(entering);
  }
}

// Works in two steps: it first collects the icons that belong on screen, then makes the widgets
// match. Widgets that are no longer wanted are deleted, the others are moved, and missing ones are
// created. It can be called at any time, and has to be after a change to the scroll position, pin,
// icon style or set of entering headers.
void ProxiesListView::placeIcons() {
  // Per group: where its icon goes, and whether on a header that is entering.
  std::map<QString, std::pair<QRect, bool>> wanted;
  const auto sticky = stickyHeaderRect();
  const double boxBottom = sticky ? model_.pinnedBoxBottom() : 0;
  const auto want = [&](const Group& group, const QRectF& card, bool pinned) {
    if (group.icon.isEmpty() || iconStyle_ == ProxiesIconStyle::none) return;
    const QRect rect = headerIconRect(card, iconStyle_).toAlignedRect();
    // Headers passing under the pinned one keep their icon out of its box.
    if (!pinned && sticky && rect.top() < boxBottom) return;
    if (!rect.intersects(viewport()->rect())) return;
    // The pinned header (met last) plays no enter animation.
    wanted[group.name] = {rect, !pinned && headerEnter(group.name).has_value()};
  };
  const auto& groups = model_.state().groups;
  const double top = position();
  for (const int index : model_.headersIn(top, top + viewport()->height())) {
    want(groups[static_cast<std::size_t>(index)], headerRect(index), false);
  }
  if (sticky) want(groups[static_cast<std::size_t>(*model_.pinnedGroup())], *sticky, true);
  std::erase_if(enteringIcons_, [&](const QString& name) { return !wanted.contains(name); });
  for (auto it = icons_.begin(); it != icons_.end();) {
    const auto found = wanted.find(it->first);
    // The icon's size is given to its constructor, so a different width calls for a new widget,
    // which the loop below creates.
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
    const Group* group = model_.group(name);
    if (icon == nullptr) {
      icon = new CommonTargetIcon(group->icon, rect.width(), viewport());
      // Lets clicks and hovering reach the viewport, where the header under the icon handles them.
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

// ---- input ----

std::optional<std::pair<int, QRectF>> ProxiesListView::headerAt(const QPoint& point) const {
  return model_.headerAt(point, position(), viewport()->width());
}

// The group index is checked against the current groups before it is used. The part under the
// point depends on whether the group is unfolded, so the lookup needs the unfold state as well as
// the card's rectangle.
std::optional<QString> ProxiesListView::headerLayerAt(const QPoint& point) const {
  const auto hit = headerAt(point);
  const auto& groups = model_.state().groups;
  if (!hit || hit->first < 0 || hit->first >= static_cast<int>(groups.size())) return std::nullopt;
  const QString& name = groups[static_cast<std::size_t>(hit->first)].name;
  return headerLayerKey(name, headerPartAt(hit->second, model_.isUnfolded(name), point));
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
      // Remembers which header was pressed; the action waits for the release in
      // mouseReleaseEvent().
      pressedHeader_ = hit->first;
      stateLayers()->setPressed(headerLayerAt(event->position().toPoint()));
      return;
    }
    // Presses on the pinned box's margin go nowhere.
    if (stickyHeaderRect() && event->position().y() < model_.pinnedBoxBottom()) return;
  }
  CardCanvas::mousePressEvent(event);
}

void ProxiesListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressedHeader_) {
    stateLayers()->setPressed(std::nullopt);
    // The pressed header is cleared before the action runs. The action follows only if the release
    // lands on the same header, and the release point decides which part is meant. A release
    // elsewhere does nothing, but is still kept from the card handling.
    const int pressed = *std::exchange(pressedHeader_, std::nullopt);
    const auto hit = headerAt(event->position().toPoint());
    if (hit && hit->first == pressed) pressHeader(hit->first, hit->second, event->position());
    return;
  }
  CardCanvas::mouseReleaseEvent(event);
}

bool ProxiesListView::pressHeader(int group, const QRectF& card, const QPointF& point) {
  const auto& groups = model_.state().groups;
  if (group < 0 || group >= static_cast<int>(groups.size())) return false;
  // Copied, since the action may replace the state that holds the group.
  const QString name = groups[static_cast<std::size_t>(group)].name;
  switch (headerPartAt(card, model_.isUnfolded(name), point)) {
    case HeaderPart::locate:
      scrollToGroupSelected(name);
      break;
    case HeaderPart::test:
      headerDelayTest(name);
      break;
    case HeaderPart::card:
    case HeaderPart::unfold:
      handleChange(name);
      break;
  }
  return true;
}

// ---- group actions ----

double ProxiesListView::groupOffset(const QString& groupName) const {
  if (maxScrollExtent() <= 0) return 0;
  return model_.headerOffset(groupName);
}

void ProxiesListView::handleChange(const QString& groupName) {
  const double offset = groupOffset(groupName);
  // Gives a target only when a scroll is needed to show the header. The jump comes before the
  // toggle, while the offsets still match the layout on screen.
  if (const auto target = scrollToMakeVisibleWithPadding(viewport()->height(), position(), offset,
                                                         offset + model_.headerHeight())) {
    jumpTo(*target);
  }
  auto unfold = model_.state().currentUnfoldSet;
  // erase() returns how many entries it removed, so one line covers both directions: with A and B
  // unfolded, toggling B leaves A, while toggling C gives A, B and C.
  if (!unfold.erase(groupName)) unfold.insert(groupName);
  // Without a controller nothing is stored, and the group stays as it was.
  if (auto* c = controller()) SelectionOperations(*c).updateCurrentUnfoldSet(unfold);
  QPointer<ProxiesListView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->adjustHeader();
  });
}

// For an unknown group the selected offset is worked out from an empty proxy list. With a group
// offset of 400, a gap of 8 and a selected offset of 120, the list would animate to 528.
void ProxiesListView::scrollToGroupSelected(const QString& groupName) {
  const Group* group = model_.group(groupName);
  const ProxyList shown = group == nullptr ? ProxyList{} : group->all;
  animateTo(groupOffset(groupName) + kGap + getScrollToSelectedOffset(groupName, shown));
}

void ProxiesListView::headerDelayTest(const QString& groupName) {
  if (testing_.contains(groupName)) return;
  const Group* group = model_.group(groupName);
  if (group == nullptr) return;
  // Marked only after the group was found, so an unknown name never stays behind as being tested.
  testing_.insert(groupName);
  QPointer<ProxiesListView> self(this);
  // The coroutine gets all it needs as parameters, which are copied into its frame. Captures would
  // be lost with the temporary lambda at the first suspension. The proxies are copied too, so a
  // state change during the test does not affect them, and the view is checked afterwards because
  // it may have been destroyed.
  runDetached(
      [](QPointer<ProxiesListView> view, QString name, std::vector<Proxy> proxies,
         std::optional<QString> url) -> QCoro::Task<> {
        auto test = delayTest(std::move(proxies), std::move(url));
        co_await std::move(test);
        if (view) view->testing_.erase(name);
      }(self, groupName, group->all, group->testUrl),
      QStringLiteral("Testing the group's delays"));
}

// Progress is the elapsed time over the animation's length: 50 ms into a 200 ms animation gives
// 0.25. From 1 on it returns none, even if the ticker has not yet removed the entry, and a start
// time ahead of the clock counts as 0.
std::optional<double> ProxiesListView::headerEnter(const QString& groupName) const {
  const auto found = headerEnterStart_.find(groupName);
  if (found == headerEnterStart_.end()) return std::nullopt;
  const double progress = (frameClock().now() - found->second) / static_cast<double>(parts::kSwitcher.count());
  if (progress >= 1) return std::nullopt;
  return std::max(0.0, progress);
}

void ProxiesListView::changeEvent(QEvent* event) {
  // The tip was translated when it was set, so it has to be fetched again for the new language.
  if (event->type() == QEvent::LanguageChange) empty_->label()->setText(emptyProxiesTip());
  CardCanvas::changeEvent(event);
}

}  // namespace proxies
