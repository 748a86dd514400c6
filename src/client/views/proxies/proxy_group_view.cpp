/*
 * Lays out one group's proxies as a scrolling grid and tells the card watchers which cells lie
 * near the viewport. GridGeometry is plain arithmetic on width, columns and item height, and is
 * computed afresh for each use, so it cannot go stale. A new group, a resize and a theme change
 * all lead to relayout(), which sets the content height, restores the scroll position and then
 * syncs the visible cards.
 */
#include "views/proxies/proxy_group_view.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "cells/cell.h"
#include "providers/computed_cells.h"
#include "views/proxies/common.h"
#include "views/proxies/page_storage.h"
#include "widgets/effects/state_layer.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/theme/theme.h"

namespace proxies {

double GridGeometry::cellWidth() const { return proxies::cellWidth(width - 2 * kInset, columns); }

// Cells fill row by row: with 3 columns, index 7 lies in row 7 / 3 = 2 and column 7 % 3 = 1, both
// counted from 0.
QRectF GridGeometry::cellRect(int index) const {
  const int n = std::max(columns, 1);
  const int row = index / n;
  const int column = index % n;
  const double w = cellWidth();
  return {kInset + column * (w + kGap), kInset + row * (itemHeight + kGap), w, itemHeight};
}

double GridGeometry::contentHeight(int count) const {
  const int n = std::max(columns, 1);
  // Rounds up, so a partly filled last row counts in full: 7 cards in 3 columns give (7 + 2) / 3 =
  // 3 rows with 2 gaps between them. No cards give 0 rows and leave just the insets.
  const int rows = (count + n - 1) / n;
  const double grid = rows > 0 ? rows * itemHeight + (rows - 1) * kGap : 0;
  return kInset + grid + kGridBottomInset;
}

std::pair<int, int> GridGeometry::visibleRange(double top, double bottom, int count) const {
  const int n = std::max(columns, 1);
  const double pitch = itemHeight + kGap;
  // A row's pitch includes the gap below it. With a pitch of 50, a top 120 past the inset gives
  // row 2, which starts at index 6 in 3 columns. The maximum with 0 covers a top above the first
  // row, as the overscan produces.
  const int firstRow = std::max(0, static_cast<int>(std::floor((top - kInset) / pitch)));
  const int lastRow = std::max(0, static_cast<int>(std::floor((bottom - kInset) / pitch)));
  const int first = std::min(count, firstRow * n);
  // Both ends are capped at count, so a span past the last card gives an empty range and not an
  // index out of bounds.
  const int end = std::min(count, (lastRow + 1) * n);
  return {first, end};
}

ProxyGroupView::ProxyGroupView(Group group, int columns, ProxyCardType cardType, QString storageKey, QWidget* parent)
    : CardCanvas(parent), group_(std::move(group)), columns_(columns), cardType_(cardType), storageKey_(std::move(storageKey)) {
  connect(this, &CardCanvas::scrolled, this, [this](double position) {
    // Position changes caused by relayout() are not stored; otherwise a changed content height
    // could overwrite the position that is about to be restored.
    if (!restoring_ && !storageKey_.isEmpty()) pageStorage()[storageKey_] = position;
  });
  // Cell heights follow the text scale the theme applies.
  connect(&theme(), &Theme::changed, this, [this] { relayout(); });
  relayout();
}

void ProxyGroupView::setGroup(Group group, int columns, ProxyCardType cardType, QString storageKey) {
  // Compared before storageKey_ is replaced below. The same key means the same page with new data,
  // which keeps its layers and keyboard item.
  const bool samePage = storageKey == storageKey_;
  group_ = std::move(group);
  columns_ = columns;
  cardType_ = cardType;
  storageKey_ = std::move(storageKey);
  if (!samePage) layers_->clear();
  relayout();
  // Another group: the keyboard starts on its selected proxy.
  if (!samePage) resetKeyItem();
}

QRectF ProxyGroupView::keyItemRect(int index) const { return QRectF(cardRect(geometry().cellRect(index))); }

QString ProxyGroupView::keyItemKey(int index) const {
  return layerKey({.groupName = group_.name, .proxy = group_.all[static_cast<std::size_t>(index)]});
}

void ProxyGroupView::pressKeyItem(int index) {
  changeProxy(group_.name, group_.type, group_.all[static_cast<std::size_t>(index)].name);
}

int ProxyGroupView::keyItemStart() const {
  const auto selected = cells::read(getSelectedProxyNameProvider()(group_.name));
  if (!selected) return 0;
  const auto& proxies = group_.all.items();
  const auto found = std::find_if(proxies.begin(), proxies.end(), [&](const Proxy& p) { return p.name == *selected; });
  // Falls back to the first card when the selected name is not in this group.
  return found == proxies.end() ? 0 : static_cast<int>(found - proxies.begin());
}

GridGeometry ProxyGroupView::geometry() const {
  return {.width = static_cast<double>(viewport()->width()), .columns = std::max(columns_, 1),
          .itemHeight = getItemHeight(cardType_)};
}

void ProxyGroupView::relayout() {
  restoring_ = true;
  // The height comes before the jump, because the scroll range depends on it. A page without a
  // stored position starts at the top.
  setContentHeight(geometry().contentHeight(static_cast<int>(group_.all.size())));
  const auto stored = pageStorage().find(storageKey_);
  jumpTo(stored == pageStorage().end() ? 0.0 : stored->second);
  restoring_ = false;
  syncVisible();
  viewport()->update();
}

void ProxyGroupView::resizeEvent(QResizeEvent* event) {
  CardCanvas::resizeEvent(event);
  relayout();
}

void ProxyGroupView::syncVisible() {
  const auto g = geometry();
  const double top = position();
  // Watched half a screen ahead on both sides, so that a scroll of up to that
  // finds its cards' cells ready.
  const double overscan = viewport()->height() / 2.0;
  // With a position of 1000 and a viewport 600 high, the overscan is 300 and the range covers 700
  // to 1900.
  const auto [first, end] =
      g.visibleRange(top - overscan, top + viewport()->height() + overscan, static_cast<int>(group_.all.size()));
  std::vector<CardWatchers::Visible> visible;
  visible.reserve(static_cast<size_t>(end - first));
  for (int i = first; i < end; ++i) {
    // Moves the cell from content to viewport coordinates.
    const QRectF cell = g.cellRect(i).translated(0, -top);
    visible.push_back({.card = {.groupName = group_.name, .proxy = group_.all[static_cast<size_t>(i)],
                                .groupType = group_.type, .cardType = cardType_, .testUrl = group_.testUrl},
                       .rect = cardRect(cell)});
  }
  watchers_.sync(std::move(visible));
}

void ProxyGroupView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  fillSurface(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  paintCards(painter);
}

void ProxyGroupView::scrollToSelected() {
  const double extent = maxScrollExtent();
  if (extent <= 0) return;
  const double target = getScrollToSelectedOffset(group_.name, group_.all) + kInset;
  // A selected card near the end cannot reach the top: a target of 900 with an extent of 700 stops
  // at 700.
  animateTo(std::min(target, extent));
}

}  // namespace proxies
