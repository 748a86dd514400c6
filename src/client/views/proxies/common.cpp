/*
 * Works out what the proxies page shows and does apart from its widgets: card and header sizes,
 * scroll offsets, delay texts, delay tests and the choice of a proxy. The actions read the current
 * cells and go through AppController and SelectionOperations, so they first fetch a controller
 * that may be null. The list geometry keeps no state: buildListLayout turns groups into items and
 * header offsets, and adjustHeader takes such offsets to place the sticky header. Heights come
 * from the theme's line heights, so they must be asked for again when the theme changes.
 */
#include "views/proxies/common.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "cells/cell.h"
#include "common/proxy_groups.h"
#include "controller/app_controller.h"
#include "controller/selection.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "widgets/theme/material_colors.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/theme/theme.h"

namespace proxies {

QString emptyProxiesTip() {
  const auto l10n = AppLocalizations::current();
  return l10n.nullTip(l10n.proxies());
}

// qobject_cast gives null for a missing object and for one of another class alike, so callers need
// just one null check.
AppController* controller() { return qobject_cast<AppController*>(globalState().appController()); }

double getItemHeight(ProxyCardType type) {
  const auto& t = theme();
  const double m = t.lineHeight(TextRole::bodyMedium);
  const double s = t.lineHeight(TextRole::bodySmall);
  const double l = t.lineHeight(TextRole::labelSmall);
  switch (type) {
    case ProxyCardType::min:
      return m + s + kCardExtra;
    case ProxyCardType::shrink:
      return 2 * m + s + kCardExtra;
    case ProxyCardType::expand:
      break;
  }
  return 2 * m + s + l + kCardExtra + kExpandExtra;
}

// Uses the two text roles whose line heights paintListHeader stacks inside the card, so a change
// of role there has to be made here too.
double listHeaderHeight() {
  return theme().lineHeight(TextRole::titleMedium) + theme().lineHeight(TextRole::bodyMedium) + kHeaderExtra;
}

// The result lies one gap above the row's own top, so some space stays over the selected card.
// Index 5 in 2 columns is row 2: with height 60 and gap 8 that gives 2 × 60 + 8 = 128, while the
// row itself starts at 136. A negative index counts as 0, and a column count of 0 or less gives
// row 0.
double selectedRowOffset(int index, int columns, double itemHeight) {
  const int row = columns > 0 ? std::max(index, 0) / columns : 0;
  return row * itemHeight + (row - 1) * kGap;
}

// `proxies` must be in the order shown on the page, since the position found in it is turned into
// a row.
double getScrollToSelectedOffset(const QString& groupName, const std::vector<Proxy>& proxies) {
  const auto selected = cells::read(getSelectedProxyNameProvider()(groupName));
  int index = 0;
  if (selected) {
    const auto found = std::find_if(proxies.begin(), proxies.end(), [&](const Proxy& p) { return p.name == *selected; });
    if (found != proxies.end()) index = static_cast<int>(found - proxies.begin());
  }
  const int columns = cells::read(getProxiesColumnsProvider());
  const auto cardType = proxiesStyleSettingProvider().value().cardType;
  return selectedRowOffset(index, columns, getItemHeight(cardType));
}

DelayLook delayLook(std::optional<int> delay) {
  if (!delay) return {};
  // Zero marks a running test and a negative number a failed one, so both are sorted out before
  // the number is shown as milliseconds.
  if (*delay == 0) return {.kind = DelayLook::Kind::testing};
  if (*delay < 0) return {.kind = DelayLook::Kind::timeout, .text = QStringLiteral("Timeout"), .color = materialColors().bad};
  return {.kind = DelayLook::Kind::value,
          .text = QString::number(*delay) + QStringLiteral(" ms"),
          .color = *delay < kDelayWarnFrom ? materialColors().good : materialColors().fair};
}

namespace {

// The proxy a card's test measures (resolved through nested groups) and its
// test URL; none when the resolved name is empty.
std::optional<AppController::DelayTarget> delayTarget(AppController& controller, const Proxy& proxy,
                                                      const std::optional<QString>& testUrl) {
  const auto profile = cells::read(currentProfileProvider());
  // Without a current profile there are no recorded choices, and the name is resolved against an
  // empty map.
  const SelectedMap selectedMap = profile ? profile->selectedMap : SelectedMap{};
  const auto state = computeRealSelectedProxyState(proxy.name, globalState().appState.groups, selectedMap);
  if (state.proxyName.isEmpty()) return std::nullopt;
  // A non-empty test URL that came with the resolved proxy wins over the caller's.
  const QString url = state.testUrl && !state.testUrl->isEmpty()
                          ? *state.testUrl
                          : SelectionOperations(controller).getRealTestUrl(testUrl);
  return AppController::DelayTarget{state.proxyName, url};
}

}  // namespace

// The parameters are taken by value because a reference could dangle while the coroutine is
// suspended.
QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl) {
  QPointer<AppController> c = controller();
  if (!c) co_return;
  auto target = delayTarget(*c, proxy, testUrl);
  if (!target) co_return;
  auto test = c->testDelays({std::move(*target)});
  co_await std::move(test);
}

QCoro::Task<> delayTest(std::vector<Proxy> proxies, std::optional<QString> testUrl) {
  QPointer<AppController> c = controller();
  if (!c) co_return;
  std::set<QString> seen;
  std::vector<AppController::DelayTarget> targets;
  for (const auto& proxy : proxies) {
    // Duplicates are dropped by listed name, before resolving, so two groups that lead to the same
    // proxy still give two targets.
    if (!seen.insert(proxy.name).second) continue;
    if (auto target = delayTarget(*c, proxy, testUrl)) targets.push_back(std::move(*target));
  }
  auto test = c->testDelays(std::move(targets));
  // The controller may be destroyed during this wait. The QPointer then becomes null, so it has to
  // be checked again before use.
  const bool sent = co_await std::move(test);
  // Tests that were not sent changed no delay: there is nothing to sort again.
  if (c && sent) SelectionOperations(*c).addSortNum();
}

void changeProxy(const QString& groupName, GroupType groupType, const QString& proxyName) {
  const bool selectable = groupType == GroupType::Selector || GroupTypeExt::isComputedSelected(groupType);
  if (!selectable) {
    globalState().showNotifier(AppLocalizations::current().notSelectedTip());
    return;
  }
  auto* c = controller();
  if (!c) return;
  SelectionOperations selection(*c);
  const auto recorded = cells::read(getProxyNameProvider()(groupName));
  // An empty name clears a fixed choice: if "A" is recorded for a URLTest group and "A" is tapped,
  // "" is stored and sent. A Selector has no automatic choice to return to, so tapping "A" again
  // sends "A".
  const QString name = GroupTypeExt::isComputedSelected(groupType) && recorded == proxyName ? QString() : proxyName;
  selection.updateCurrentSelectedMap(groupName, name);
  selection.changeProxyDebounce(groupName, name);
}

ListLayout buildListLayout(const std::vector<Group>& groups, const std::set<QString>& unfoldSet, int columns,
                           double headerHeight, double rowHeight) {
  ListLayout layout;
  const int perRow = std::max(columns, 1);
  const auto rowsOf = [perRow](const Group& group) {
    // Rounds up, so 5 proxies in 2 columns take (5 + 1) / 2 = 3 rows and an empty group takes
    // none.
    return (static_cast<int>(group.all.size()) + perRow - 1) / perRow;
  };
  // Sized once: the list keeps these for every row of every group.
  std::size_t count = 2 * groups.size();
  for (const auto& group : groups) {
    if (unfoldSet.contains(group.name)) count += 2 * static_cast<std::size_t>(rowsOf(group));
  }
  layout.items.reserve(count);
  layout.headerOffsets.reserve(groups.size());
  double offset = 0;
  // Each item starts where the one before it ended, so the order of the calls is the order on
  // screen and the items leave no holes.
  const auto add = [&](ListItem::Kind kind, int group, int row, double extent) {
    layout.items.push_back({.kind = kind, .group = group, .row = row, .offset = offset, .extent = extent});
    offset += extent;
  };
  for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
    layout.headerOffsets.push_back(offset);
    add(ListItem::Kind::header, g, 0, headerHeight);
    add(ListItem::Kind::gap, g, 0, kGap);
    // A folded group ends after its header and gap. With header 60, gap 8 and row 50, an unfolded
    // group of 3 rows takes 68 + 3 × 58 = 242, which is where the next header starts.
    if (!unfoldSet.contains(groups[g].name)) continue;
    const int rows = rowsOf(groups[g]);
    for (int r = 0; r < rows; ++r) {
      add(ListItem::Kind::row, g, r, rowHeight);
      add(ListItem::Kind::gap, g, r, kGap);
    }
  }
  layout.contentHeight = offset;
  return layout;
}

// `headerOffsets` must be ascending, as buildListLayout makes them, because the lookup is a binary
// search.
ProxiesListHeaderSelectorState adjustHeader(const std::vector<double>& headerOffsets, double position,
                                            double headerHeight) {
  // The last header whose offset is at most the position.
  const auto upper = std::upper_bound(headerOffsets.begin(), headerOffsets.end(), position);
  const int index = static_cast<int>(upper - headerOffsets.begin()) - 1;
  double push = 0;
  if (index + 1 < static_cast<int>(headerOffsets.size())) {
    const double next = headerOffsets[static_cast<size_t>(index + 1)];
    // The push begins once the sticky header and its gap reach the next header. With the next
    // header at 200, height 60 and gap 8 it starts at 132, so position 150 pushes by 18. At 200
    // the next header becomes the current one and the push is 0 again.
    const double start = next - headerHeight - kGap;
    if (start < position && position < next) push = position - start;
  }
  return {.offset = std::max(push, 0.0), .currentIndex = index};
}

std::optional<double> scrollToMakeVisibleWithPadding(double viewport, double position, double start, double end) {
  if (start >= position && end <= position + viewport) return std::nullopt;
  const double below = end - viewport + kRevealPadding;
  if (end <= position) return start;
  if (start >= position + viewport) return below;
  // The range is cut by an edge, and the nearer way to show it is taken. With viewport 400 at
  // position 100, the range 480 to 540 compares 440 with 20 and is lifted from below; 80 to 140
  // compares 40 with 420 and goes to its start, 80.
  return std::abs(end - position) >= std::abs(position + viewport - start) ? below : start;
}

// Only the gaps between cells count: 3 columns in 316 with gap 8 give (316 − 16) / 3 = 100. A
// width too small for the gaps gives 0, not a negative size.
double cellWidth(double width, int columns) {
  const int n = std::max(columns, 1);
  return std::max(0.0, (width - (n - 1) * kGap) / n);
}

// Rounding the edges instead would let equal cells differ: at width 100.3, a cell from 10.4 would
// become 101 wide and one from 118.7 would become 100. Rounding the width itself gives 100 for
// both.
QRect cardRect(const QRectF& cell) {
  return {QPoint(static_cast<int>(std::lround(cell.x())), static_cast<int>(std::lround(cell.y()))),
          QSize(static_cast<int>(std::lround(cell.width())), static_cast<int>(std::lround(cell.height())))};
}

}  // namespace proxies
