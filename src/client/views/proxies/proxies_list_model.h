#pragma once

// The proxies list's model: the shown groups, the unfold set, the card size
// and the columns, laid out as one column of header cards and rows of cards,
// and what lies where at a scroll position (the pinned header, the headers
// and cards in a band of the content). It holds no widget: the list view
// asks it and paints what it says.
//
//   model.setState(state);                          // lays the list out
//   model.pinAt(position);                          // the pinned header follows
//   const auto band = model.band(top, bottom, position, width);

#include <QPoint>
#include <QRectF>
#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "models/view_models.h"
#include "views/proxies/card.h"
#include "views/proxies/common.h"

namespace proxies {

class ProxiesListModel {
 public:
  // Takes the state and lays the list out with the heights the theme gives now.
  void setState(ProxiesListState state);
  // Lays the list out again (the text scale changed).
  void relayout();

  [[nodiscard]] const ProxiesListState& state() const { return state_; }
  [[nodiscard]] const ListLayout& layout() const { return layout_; }
  [[nodiscard]] double headerHeight() const { return headerHeight_; }
  // The content's height, the top and bottom insets included.
  [[nodiscard]] double contentHeight() const;
  [[nodiscard]] bool isEmpty() const { return state_.groups.empty(); }
  [[nodiscard]] bool isUnfolded(const QString& groupName) const { return state_.currentUnfoldSet.contains(groupName); }
  // The shown group of that name, or null.
  [[nodiscard]] const Group* group(const QString& groupName) const;
  // The offset of a shown group's header; the first header's for a group not shown.
  [[nodiscard]] double headerOffset(const QString& groupName) const;

  // ---- the pinned header ----
  // Pins the header for scroll position `position`; true when it changed.
  bool pinAt(double position);
  [[nodiscard]] const std::optional<ProxiesListHeaderSelectorState>& headerState() const { return headerState_; }
  // The group the pinned header shows; none when no header is pinned.
  [[nodiscard]] std::optional<int> pinnedGroup() const;
  // The bottom of the box that the pinned header covers (its card and the
  // margins around it), in viewport coordinates.
  [[nodiscard]] double pinnedBoxBottom() const;

  // ---- geometry, in viewport coordinates at `position` for a viewport `width` wide ----
  [[nodiscard]] QRectF headerRect(int group, double position, double width) const;
  // The pinned header card's rectangle, or none.
  [[nodiscard]] std::optional<QRectF> stickyHeaderRect(double width) const;
  // The header card under a point: (group index, card rectangle). The pinned
  // header covers what passes under its box.
  [[nodiscard]] std::optional<std::pair<int, QRectF>> headerAt(const QPoint& point, double position,
                                                               double width) const;
  // The groups whose header cards meet the content between `top` and `bottom`, in order.
  [[nodiscard]] std::vector<int> headersIn(double top, double bottom) const;

  // What the content between `top` and `bottom` holds: its cards (with their
  // rectangles at `position`) and the groups whose headers it meets.
  struct Band {
    std::vector<CardWatchers::Visible> cards;
    std::set<QString> headers;
  };
  [[nodiscard]] Band band(double top, double bottom, double position, double width) const;

 private:
  ProxiesListState state_;
  ListLayout layout_;
  double headerHeight_ = 0;
  double rowHeight_ = 0;
  std::optional<ProxiesListHeaderSelectorState> headerState_;
};

}  // namespace proxies
