/*
 * Works out which member each proxy group is using and how long a name takes to answer, from the
 * configuration and the user's selections. A group's current member can depend on delays, and a
 * group's delay on its current member, so currentVisiting and delayVisiting call each other down
 * to plain proxies. A set of visited group names ends that recursion when groups contain each
 * other. Selections are changed through choose, which selectionsFrom also uses to restore saved
 * ones.
 */
#include "proxies.h"

#include "simulation.h"

#include <algorithm>
#include <set>

namespace lumvik {
namespace {

using Visited = std::set<std::string, std::less<>>;

bool isMember(const GroupEntry& group, std::string_view name) {
  return std::find(group.members.begin(), group.members.end(), name) != group.members.end();
}

// Gives nothing for an unknown name, a proxy without a simulated delay, or a group already in
// `visited`. Declared ahead because currentVisiting needs it.
std::optional<int> delayVisiting(const KernelConfig& config, std::string_view name, const Selections& selections,
                                 Visited& visited);

std::string currentVisiting(const KernelConfig& config, const GroupEntry& group, const Selections& selections,
                            Visited& visited) {
  if (group.members.empty()) return {};
  const auto chosen = selections.find(group.name);
  // A stored choice counts only while the group still lists it; a stale one is ignored and the
  // group falls back to its own rule.
  const bool hasChoice = chosen != selections.end() && isMember(group, chosen->second);
  switch (group.kind) {
    case GroupKind::Selector:
      return hasChoice ? chosen->second : group.members.front();
    case GroupKind::URLTest: {
      if (hasChoice) return chosen->second;
      std::optional<int> best;
      std::string fastest = group.members.front();
      for (const auto& name : group.members) {
        // Each member gets its own copy of the set. With a shared one, two members that both lead
        // to the same subgroup would make the second look like a cycle and lose its delay.
        Visited branch = visited;
        const auto delay = delayVisiting(config, name, selections, branch);
        // The strict comparison lets the earlier member win a tie: delays 80, 50, 50 pick the
        // second member. If none answers, the first member stands.
        if (delay && (!best || *delay < *best)) {
          best = delay;
          fastest = name;
        }
      }
      return fastest;
    }
    case GroupKind::Fallback: {
      if (hasChoice) return chosen->second;
      for (const auto& name : group.members) {
        Visited branch = visited;
        if (delayVisiting(config, name, selections, branch)) return name;
      }
      return group.members.front();
    }
    case GroupKind::LoadBalance:
    case GroupKind::Relay:
      // These kinds have no single current member; callers must expect the empty name.
      return {};
  }
  return {};
}

std::optional<int> delayVisiting(const KernelConfig& config, std::string_view name, const Selections& selections,
                                 Visited& visited) {
  const GroupEntry* group = config.findGroup(name);
  if (!group) {
    if (!config.findProxy(name)) return std::nullopt;
    return simulatedDelay(name);
  }
  // Meeting a group again on the same path means a cycle, which counts as no delay. Plain proxies
  // return above and never enter the set.
  if (!visited.emplace(name).second) return std::nullopt;
  switch (group->kind) {
    case GroupKind::Selector:
    case GroupKind::URLTest:
    case GroupKind::Fallback: {
      const std::string current = currentVisiting(config, *group, selections, visited);
      if (current.empty()) return std::nullopt;
      return delayVisiting(config, current, selections, visited);
    }
    case GroupKind::LoadBalance:
      // Takes the first member in listed order that has a delay, not the smallest delay.
      for (const auto& member : group->members) {
        Visited branch = visited;
        if (auto delay = delayVisiting(config, member, selections, branch)) return delay;
      }
      return std::nullopt;
    case GroupKind::Relay: {
      if (group->members.empty()) return std::nullopt;
      int sum = 0;
      for (const auto& member : group->members) {
        Visited branch = visited;
        const auto delay = delayVisiting(config, member, selections, branch);
        if (!delay) return std::nullopt;
        // A relay passes through all its members, so delays add up: 40 and 60 give 100. One member
        // without a delay leaves the whole relay without one.
        sum += *delay;
      }
      return sum;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string currentOf(const KernelConfig& config, const GroupEntry& group, const Selections& selections) {
  // The group's own name is put in first, since this path does not enter through delayVisiting; a
  // member leading back to the group then yields no delay.
  Visited visited{group.name};
  return currentVisiting(config, group, selections, visited);
}

std::vector<std::string> chainOf(const KernelConfig& config, std::string_view name, const Selections& selections) {
  std::vector<std::string> chain{std::string(name)};
  Visited visited{std::string(name)};
  // Follows current members downwards until a name is not a group. The chain starts with the given
  // name even if the configuration does not know it, and a repeated name ends it before being
  // added twice.
  while (const GroupEntry* group = config.findGroup(chain.back())) {
    std::string next = currentOf(config, *group, selections);
    // Load-balance and relay groups report no current member, so their first member stands in to
    // let the chain go on.
    if (next.empty() && !group->members.empty()) next = group->members.front();
    if (next.empty() || !visited.insert(next).second) break;
    chain.push_back(std::move(next));
  }
  return chain;
}

std::optional<int> delayOf(const KernelConfig& config, std::string_view name, const Selections& selections) {
  // Must start empty: delayVisiting adds the name itself, and a group already present would be
  // taken for a cycle.
  Visited visited;
  return delayVisiting(config, name, selections, visited);
}

// Returns the empty text on success and otherwise the reason for refusal, in which case the
// selections are left untouched.
std::string choose(const KernelConfig& config, Selections& selections, std::string_view groupName,
                   std::string_view proxy) {
  const GroupEntry* group = config.findGroup(groupName);
  if (!group) {
    if (config.findProxy(groupName)) return std::string(groupName) + " is not a proxy group";
    return "proxy group " + std::string(groupName) + " not found";
  }
  if (group->kind == GroupKind::LoadBalance || group->kind == GroupKind::Relay) {
    return "proxy group " + group->name + " does not support selection";
  }
  if (proxy.empty()) {
    if (group->kind == GroupKind::Selector) return "proxy name is empty";
    // An empty proxy name removes the fixed choice, so a URLTest or Fallback group picks by delay
    // again. A Selector has no such automatic mode and refuses it above.
    selections.erase(group->name);
    return {};
  }
  if (!isMember(*group, proxy)) return "proxy " + std::string(proxy) + " not found in group " + group->name;
  selections[group->name] = std::string(proxy);
  return {};
}

// Each entry goes through choose, so those naming a missing group or a proxy outside the group are
// silently left out rather than failing the whole map.
Selections selectionsFrom(const KernelConfig& config, const Json& selectedMap) {
  Selections selections;
  if (!selectedMap.is_object()) return selections;
  for (const auto& [group, proxy] : selectedMap.items()) {
    if (!proxy.is_string() || proxy.get_ref<const std::string&>().empty()) continue;
    (void)choose(config, selections, group, proxy.get<std::string>());
  }
  return selections;
}

Json proxiesSnapshot(const KernelConfig& config, const Selections& selections) {
  Json snapshot = Json::object();
  for (const auto& proxy : config.allProxies()) {
    Json entry = Json::object();
    entry["name"] = proxy.name;
    entry["type"] = proxy.type;
    entry["udp"] = proxy.udp;
    entry["alive"] = simulatedDelay(proxy.name).has_value();
    snapshot[proxy.name] = std::move(entry);
  }
  for (const auto& group : config.groups) {
    Json entry = Json::object();
    entry["name"] = group.name;
    entry["type"] = groupTypeName(group.kind);
    Json all = Json::array();
    for (const auto& member : group.members) all.push_back(member);
    // "GLOBAL" names itself last, so that the client lists it among the groups.
    if (group.name == kGlobalGroup) all.push_back(group.name);
    entry["all"] = std::move(all);
    // "now" is left out for the kinds that have no current member.
    if (group.kind != GroupKind::LoadBalance && group.kind != GroupKind::Relay) {
      entry["now"] = currentOf(config, group, selections);
    }
    entry["hidden"] = group.hidden;
    if (group.testUrl) entry["testUrl"] = *group.testUrl;
    entry["icon"] = group.icon;
    entry["udp"] = true;
    entry["alive"] = delayOf(config, group.name, selections).has_value();
    // Groups are written after proxies, so a group sharing a proxy's name replaces that proxy's
    // entry.
    snapshot[group.name] = std::move(entry);
  }
  return snapshot;
}

}  // namespace lumvik
