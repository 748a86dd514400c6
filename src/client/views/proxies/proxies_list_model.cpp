/*
 * Answers where headers and cards lie in a scrolling list by arithmetic on a layout computed once
 * per state. setState and relayout fill layout_ with offsets that leave out the top inset; the
 * queries add kInset, and subtract the scroll position where viewport coordinates are wanted. The
 * pinned header is kept apart in headerState_: pinAt derives it from the header offsets, and a
 * relayout leaves it as it was, so pinAt has to run again afterwards.
 */
#include "views/proxies/proxies_list_model.h"

#include <algorithm>

#include "widgets/theme/proxies_metrics.h"

namespace proxies {

void ProxiesListModel::setState(ProxiesListState state) {
  state_ = std::move(state);
  relayout();
}

void ProxiesListModel::relayout() {
  // Both heights are refreshed before the layout is built from them, and are kept because later
  // rectangles must match that layout.
  headerHeight_ = listHeaderHeight();
  rowHeight_ = getItemHeight(state_.proxyCardType);
  layout_ = buildListLayout(state_.groups, state_.currentUnfoldSet, state_.columns, headerHeight_, rowHeight_);
}

double ProxiesListModel::contentHeight() const { return kInset + layout_.contentHeight + kInset; }

const Group* ProxiesListModel::group(const QString& groupName) const {
  const auto found = std::find_if(state_.groups.begin(), state_.groups.end(),
                                  [&](const Group& g) { return g.name == groupName; });
  // The pointer leads into state_ and is good until the next setState.
  return found == state_.groups.end() ? nullptr : &*found;
}

double ProxiesListModel::headerOffset(const QString& groupName) const {
  if (layout_.headerOffsets.empty()) return 0;
  for (std::size_t g = 0; g < state_.groups.size(); ++g) {
    // Relies on layout_ holding one header offset per group, in the groups' order.
    if (state_.groups[g].name == groupName) return layout_.headerOffsets[g];
  }
  return layout_.headerOffsets.front();
}

bool ProxiesListModel::pinAt(double position) {
  const auto next = adjustHeader(layout_.headerOffsets, position, headerHeight_);
  // The first call reports a change whatever the position, since no header state exists yet.
  if (headerState_ && *headerState_ == next) return false;
  headerState_.emplace(ProxiesListHeaderSelectorState{.offset = next.offset, .currentIndex = next.currentIndex});
  return true;
}

std::optional<int> ProxiesListModel::pinnedGroup() const {
  if (!headerState_ || headerState_->currentIndex < 0 || state_.groups.empty()) return std::nullopt;
  // The state may be older than the groups: index 4 after the list shrank to 3 groups falls back
  // to group 0 instead of running past the end.
  return headerState_->currentIndex < static_cast<int>(state_.groups.size()) ? headerState_->currentIndex : 0;
}

double ProxiesListModel::pinnedBoxBottom() const {
  // An offset of 10 lifts the box's bottom by 10, in step with stickyHeaderRect, which moves the
  // card up by the same amount.
  return kInset + headerHeight_ + kStickyBottomInset - (headerState_ ? headerState_->offset : 0);
}

QRectF ProxiesListModel::headerRect(int group, double position, double width) const {
  if (group < 0 || group >= static_cast<int>(layout_.headerOffsets.size())) return {};
  // A header at offset 300 with the list scrolled to 250 lies 50 below the top inset.
  const double y = kInset + layout_.headerOffsets[static_cast<std::size_t>(group)] - position;
  return {static_cast<double>(kInset), y, width - 2.0 * kInset, headerHeight_};
}

std::optional<QRectF> ProxiesListModel::stickyHeaderRect(double width) const {
  if (!pinnedGroup()) return std::nullopt;
  return QRectF(kInset, kInset - headerState_->offset, width - 2.0 * kInset, headerHeight_);
}

std::optional<std::pair<int, QRectF>> ProxiesListModel::headerAt(const QPoint& point, double position,
                                                                 double width) const {
  if (const auto sticky = stickyHeaderRect(width)) {
    if (point.y() < pinnedBoxBottom()) {
      // Inside the box but beside the card, the answer is none rather than a header scrolled
      // beneath it, so a covered header can't be hit.
      if (!sticky->contains(point)) return std::nullopt;
      return std::pair(*pinnedGroup(), *sticky);
    }
  }
  for (int g = 0; g < static_cast<int>(layout_.headerOffsets.size()); ++g) {
    const auto rect = headerRect(g, position, width);
    if (rect.contains(point)) return std::pair(g, rect);
  }
  return std::nullopt;
}

std::vector<int> ProxiesListModel::headersIn(double top, double bottom) const {
  std::vector<int> headers;
  for (const auto& item : layout_.items) {
    const double y = kInset + item.offset;
    // Items that just touch the band count: one ending at 100 is kept for top 100. The break below
    // relies on items being ordered by offset.
    if (y + item.extent < top) continue;
    if (y > bottom) break;
    if (item.kind == ListItem::Kind::header) headers.push_back(item.group);
  }
  return headers;
}

ProxiesListModel::Band ProxiesListModel::band(double top, double bottom, double position, double width) const {
  const double inner = width - 2.0 * kInset;
  // At least one column, so that the cell width and the card indexes aren't worked out from zero
  // columns.
  const int columns = std::max(state_.columns, 1);
  const double cw = cellWidth(inner, columns);
  Band band;
  for (const auto& item : layout_.items) {
    const double y = kInset + item.offset;
    if (y + item.extent < top) continue;
    if (y > bottom) break;
    const auto& group = state_.groups[static_cast<std::size_t>(item.group)];
    if (item.kind == ListItem::Kind::header) band.headers.insert(group.name);
    if (item.kind != ListItem::Kind::row) continue;
    for (int c = 0; c < columns; ++c) {
      const auto index = static_cast<std::size_t>(item.row * columns + c);
      // The last row may be partly filled: with 7 proxies in 3 columns, row 2 begins at index 6,
      // and its second cell would be index 7, so the row ends there.
      if (index >= group.all.size()) break;
      // The band is chosen in content coordinates, but the card is placed in the viewport, so
      // position is subtracted here. With 2 columns, the second cell starts one cell width and one
      // gap after the first.
      const QRectF cell(kInset + c * (cw + kGap), y - position, cw, item.extent);
      band.cards.push_back({.card = {.groupName = group.name, .proxy = group.all[index], .groupType = group.type,
                                     .cardType = state_.proxyCardType, .testUrl = group.testUrl},
                            .rect = cardRect(cell)});
    }
  }
  return band;
}

}  // namespace proxies
