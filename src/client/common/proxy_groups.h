#pragma once

// Turns the kernel's proxies snapshot into the client's proxy groups, sorts
// their members, and resolves which proxy a group really uses.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/core/delay.h"
#include "models/core/proxies_data.h"
#include "models/delay_state.h"
#include "models/group.h"
#include "models/view_models.h"

// Group name to the proxy name the user picked in it.
using SelectedMap = std::map<QString, QString>;

// The delay as the screens show it, given the measured delay, the proxy name and
// the test URL. Without one, measured delays are taken as they are.
using DisplayedDelay =
    std::function<std::optional<int>(std::optional<int> delay, const QString& proxyName, const QString& testUrl)>;

// The input of the groups task, copied to the worker.
struct ComputeGroupsState {
  ProxiesData proxiesData;
  ProxiesSortType sortType = ProxiesSortType::none;
  DelayMap delayMap;
  SelectedMap selectedMap;
  QString defaultTestUrl;
};

// The groups of the snapshot, in the order of the "GLOBAL" member list, each
// sorted by `sortType`. Group entries that do not read as a group are left out
// and described in `problems` when given.
[[nodiscard]] std::vector<Group> computeGroups(const ComputeGroupsState& state,
                                               std::vector<QString>* problems = nullptr);

// `computeGroups` on a worker thread; problems are logged.
[[nodiscard]] QCoro::Task<std::vector<Group>> toGroupsTask(ComputeGroupsState state);

// Each group with its members ordered by the sort type (the order of equal
// members is kept).
[[nodiscard]] std::vector<Group> computeSort(const QString& defaultTestUrl, const DelayMap& delayMap,
                                             std::vector<Group> groups, const SelectedMap& selectedMap,
                                             ProxiesSortType sortType);

// The delay sort key of a proxy: the delay of the proxy it finally resolves to,
// under the innermost group's test URL or else `testUrl`.
[[nodiscard]] DelayState computeProxyDelayState(const DelayMap& delayMap, const std::vector<Group>& groups,
                                                const QString& proxyName, const SelectedMap& selectedMap,
                                                const QString& testUrl,
                                                const DisplayedDelay& displayed = {});

// Follows the chain of selections from a proxy or group name to the proxy in
// use. A chain that comes back to a name it has passed stops there.
[[nodiscard]] SelectedProxyState computeRealSelectedProxyState(const QString& proxyName,
                                                              const std::vector<Group>& groups,
                                                              const SelectedMap& selectedMap);
