/*
 * Turns a proxies snapshot into sorted groups and follows selection chains to rank members by
 * delay. computeGroups indexes the snapshot's entries by name, walks its ordered name list, has
 * buildGroup read each group entry with its members, and hands the result to computeSort. For a
 * delay sort, every member goes through computeProxyDelayState, which asks
 * computeRealSelectedProxyState where its chain ends. toGroupsTask runs the whole on a worker from
 * its own copy of the input, so calls share nothing but the fixed list of group types.
 */
#include "common/proxy_groups.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "common/print.h"
#include "common/worker_result.h"

namespace {

using Index = std::unordered_map<std::string_view, const Json*>;

// A member name as the kernel lists it, turned into text.
std::string nameText(const Json& item) {
  // A name that is not a string is looked up by its JSON text, so the number 12 becomes "12"; the
  // replace handler keeps invalid UTF-8 from throwing.
  return item.is_string() ? item.get<std::string>() : item.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isGroupType(const Json& entry) {
  static const std::vector<std::string> kTypes = [] {
    std::vector<std::string> types;
    for (const auto& name : GroupTypeExt::valueList()) types.push_back(name.toStdString());
    return types;
  }();
  const auto type = entry.find("type");
  if (type == entry.end() || !type->is_string()) return false;
  return std::find(kTypes.begin(), kTypes.end(), type->get_ref<const std::string&>()) != kTypes.end();
}

// The first group of that name wins. The pointer goes into `groups`, so it holds only while that
// vector is unchanged.
const Group* findGroup(const std::vector<Group>& groups, const QString& name) {
  for (const auto& group : groups)
    if (group.name == name) return &group;
  return nullptr;
}

// One group of the snapshot with its member entries, or none.
std::optional<Group> buildGroup(const Json& entry, const Index& index, std::vector<QString>* problems) {
  const QString entryName = [&] {
    const auto name = entry.find("name");
    return name != entry.end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                   : QString();
  }();
  // The entry without its member names (those can be thousands).
  Json shape = Json::object();
  for (const auto& [key, value] : entry.items())
    if (key != "all") shape[key] = value;
  Group group;
  try {
    group = Group::fromJson(shape);
  } catch (const JsonReadError& e) {
    if (problems) problems->push_back(QStringLiteral("Skipped proxy group %1: %2").arg(entryName, QString::fromUtf8(e.what())));
    return std::nullopt;
  }
  const auto members = entry.find("all");
  // A group without a member array is kept and not reported as a problem.
  if (members == entry.end() || !members->is_array()) return group;
  group.all.reserve(members->size());
  for (const auto& item : *members) {
    const auto found = index.find(nameText(item));
    if (found == index.end()) continue;  // a member without an entry is left out
    try {
      // One unreadable member costs only itself; the group goes on with the others.
      group.all.push_back(Proxy::fromJson(*found->second));
    } catch (const JsonReadError& e) {
      if (problems)
        problems->push_back(QStringLiteral("Skipped a member of proxy group %1: %2").arg(group.name, QString::fromUtf8(e.what())));
    }
  }
  return group;
}

}  // namespace

std::vector<Group> computeGroups(const ComputeGroupsState& state, std::vector<QString>* problems) {
  const Json& proxies = state.proxiesData.proxies;
  if (!proxies.is_object() || proxies.empty()) return {};
  Index index;
  index.reserve(proxies.size());
  // The keys and pointers borrow from `state`, so the index must not outlive it.
  for (const auto& [name, entry] : proxies.items()) index.emplace(name, &entry);

  std::vector<Group> groups;
  for (const auto& name : state.proxiesData.all) {
    const auto found = index.find(name.toStdString());
    // Plain proxies are in this list too, so names that lead to no group entry are passed over
    // without a problem being noted.
    if (found == index.end() || !found->second->is_object() || !isGroupType(*found->second)) continue;
    if (auto group = buildGroup(*found->second, index, problems)) groups.push_back(std::move(*group));
  }
  return computeSort(state.defaultTestUrl, state.delayMap, std::move(groups), state.selectedMap,
                     state.sortType);
}

QCoro::Task<std::vector<Group>> toGroupsTask(ComputeGroupsState state) {
  // The lambda is made outside the `co_await` expression (GCC 12 destroys such temporaries twice).
  auto building = takeWorkerResult(QtConcurrent::run([state = std::move(state)] {
    std::vector<QString> found;
    auto built = computeGroups(state, &found);
    return std::pair{std::move(built), std::move(found)};
  }));
  auto [groups, problems] = co_await std::move(building);
  // The worker only gathers the texts; they are logged here, once it has finished.
  for (const auto& problem : problems) commonPrint().log(problem, LogLevel::warning);
  co_return std::move(groups);
}

std::vector<Group> computeSort(const QString& defaultTestUrl, const DelayMap& delayMap, std::vector<Group> groups,
                               const SelectedMap& selectedMap, ProxiesSortType sortType) {
  if (sortType == ProxiesSortType::none) return groups;
  // The selection chains are resolved against the groups as given; they read
  // every field but the members, so the copy leaves those out.
  std::vector<Group> reference;
  if (sortType == ProxiesSortType::delay) {
    reference.reserve(groups.size());
    for (const auto& group : groups) {
      Group head;
      head.type = group.type;
      head.now = group.now;
      head.hidden = group.hidden;
      head.testUrl = group.testUrl;
      head.icon = group.icon;
      head.name = group.name;
      reference.push_back(std::move(head));
    }
  }
  for (auto& group : groups) {
    auto& members = group.all.edit();
    if (sortType == ProxiesSortType::name) {
      // Names compare by character code, not by language rules, so "Zed" comes before "alpha".
      std::stable_sort(members.begin(), members.end(),
                       [](const Proxy& a, const Proxy& b) { return a.name < b.name; });
      continue;
    }
    const QString testUrl = group.testUrl && !group.testUrl->isEmpty() ? *group.testUrl : defaultTestUrl;
    // Each member's key is resolved once; the comparison then uses the keys.
    std::vector<std::pair<DelayState, Proxy>> keyed;
    keyed.reserve(members.size());
    // The key can be read from a member that is being moved: std::move only casts, and the member
    // is emptied inside emplace_back, after the key is computed.
    for (auto& member : members)
      keyed.emplace_back(computeProxyDelayState(delayMap, reference, member.name, selectedMap, testUrl),
                         std::move(member));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compareTo(b.first) < 0; });
    // The count has not changed, so each emptied slot is filled again in sorted order.
    for (std::size_t i = 0; i < keyed.size(); ++i) members[i] = std::move(keyed[i].second);
  }
  return groups;
}

DelayState computeProxyDelayState(const DelayMap& delayMap, const std::vector<Group>& groups,
                                  const QString& proxyName, const SelectedMap& selectedMap,
                                  const QString& testUrl, const DisplayedDelay& displayed) {
  const auto state = computeRealSelectedProxyState(proxyName, groups, selectedMap);
  // The URL decides which table of delays is read. If the chain ended through a group with its own
  // URL, that one counts; a missing or empty one falls back to `testUrl`.
  const QString url = state.testUrl && !state.testUrl->isEmpty() ? *state.testUrl : testUrl;
  std::optional<int> measured;
  if (const auto byUrl = delayMap.find(url); byUrl != delayMap.end()) {
    if (const auto byName = byUrl->second.find(state.proxyName); byName != byUrl->second.end())
      measured = byName->second;
  }
  const auto shown = displayed ? displayed(measured, state.proxyName, url) : measured;
  // A proxy with no delay under this URL gets 0, the same key as a measured 0.
  return DelayState{shown.value_or(0), state.group};
}

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const std::vector<Group>& groups,
                                                 const SelectedMap& selectedMap) {
  SelectedProxyState state{proxyName, false, std::nullopt};
  QSet<QString> passed;
  // Each round replaces a group's name by its choice. If "Pick" has chosen "Auto" and "Auto"
  // answers "n1", the result is "n1" with the test URL of "Auto"; "n1" is no group, so the next
  // round ends the chain.
  while (!state.proxyName.isEmpty()) {
    state.group = true;
    const Group* group = findGroup(groups, state.proxyName);
    // A chain that comes back to a group it passed ends there.
    if (!group || passed.contains(group->name)) break;
    // With A choosing B and B choosing A, the third round finds A here and stops, leaving A with
    // B's test URL.
    passed.insert(group->name);
    const auto selected = selectedMap.find(group->name);
    const QString answer = group->getCurrentSelectedName(selected != selectedMap.end() ? selected->second : QString());
    // A group without an answer stands for itself, and the test URL stays that of the group before
    // it.
    if (answer.isEmpty()) break;
    state.proxyName = answer;
    // Overwritten even when this group has no URL, so an outer group's URL never reaches past an
    // inner one.
    state.testUrl = group->testUrl;
  }
  return state;
}
