#pragma once

// What both layouts of the proxies page share: card and header heights, the
// select rule, the delay tests, and the geometry of the list (item extents,
// sticky header, bringing a header into view). The geometry is pure, so it is
// tested as tables.

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/group.h"
#include "models/view_models.h"

class AppController;

namespace proxies {

// The process-wide controller, or null before it exists.
[[nodiscard]] AppController* controller();

// ---- heights ----
// One card: shrink 2×M + S + 28, min M + S + 28, expand 2×M + S + L + 34.
[[nodiscard]] double getItemHeight(ProxyCardType type);
// A list header: T + M + 26.
[[nodiscard]] double listHeaderHeight();
// The offset of row floor(index / columns) of a grid of cells `itemHeight` high:
// r × h + (r − 1) × 8 (−8 for the first row).
[[nodiscard]] double selectedRowOffset(int index, int columns, double itemHeight);
// As above for the group's selected proxy among `proxies` (index 0 when absent).
[[nodiscard]] double getScrollToSelectedOffset(const QString& groupName, const std::vector<Proxy>& proxies);

// ---- delays ----
struct DelayLook {
  enum class Kind { untested, testing, timeout, value };
  Kind kind = Kind::untested;
  QString text;
  QColor color;
  bool operator==(const DelayLook&) const = default;
};
[[nodiscard]] DelayLook delayLook(std::optional<int> delay);

// The text of an empty proxies page, in the current language.
[[nodiscard]] QString emptyProxiesTip();

// Measures one proxy (resolved through nested groups) through the controller
// (AppController::testDelays): it shows as tested at once, then the kernel's
// answer. Nothing when the resolved name is empty.
QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl);
// Measures every distinct name at once, then raises the sort counter once
// (not when the tests were not sent: no kernel came up).
QCoro::Task<> delayTest(std::vector<Proxy> proxies, std::optional<QString> testUrl);

// ---- the select rule ----
// Selector, URLTest, Fallback: records the choice and schedules the kernel
// call; tapping the fixed choice of URLTest/Fallback sends "" (the group picks
// again). Other types show "notSelectedTip".
void changeProxy(const QString& groupName, GroupType groupType, const QString& proxyName);

// ---- the list's geometry ----
struct ListItem {
  enum class Kind { header, row, gap };
  Kind kind = Kind::gap;
  int group = 0;
  int row = 0;  // rows only
  double offset = 0;
  double extent = 0;
};

struct ListLayout {
  std::vector<ListItem> items;
  // Per shown group: its header's offset from the start of the content
  // (the list's top inset not counted).
  std::vector<double> headerOffsets;
  double contentHeight = 0;
};

// Per group: header, gap, and when unfolded one row per `columns` proxies, each
// followed by a gap.
[[nodiscard]] ListLayout buildListLayout(const std::vector<Group>& groups, const std::set<QString>& unfoldSet,
                                         int columns, double headerHeight, double rowHeight);

// The sticky header at scroll position `position`: the index of the last header
// at or above it (−1 before the first) and how far the next one pushes it up.
[[nodiscard]] ProxiesListHeaderSelectorState adjustHeader(const std::vector<double>& headerOffsets, double position,
                                                         double headerHeight);

// Where to jump so that [start, end) shows in a viewport of `viewport` at
// `position`; none when it already shows.
[[nodiscard]] std::optional<double> scrollToMakeVisibleWithPadding(double viewport, double position, double start,
                                                                   double end);

// Cell width of `columns` equal cells with 8 px gaps in `width`.
[[nodiscard]] double cellWidth(double width, int columns);
// The whole-pixel rectangle a card paints in: the cell's corner and size each
// rounded, so that equal cells give equal cards (and share one background
// picture) wherever they lie.
[[nodiscard]] QRect cardRect(const QRectF& cell);

}  // namespace proxies
