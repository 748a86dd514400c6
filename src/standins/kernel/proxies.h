#pragma once

// Choices inside proxy groups and what follows from them: the proxy each group uses now,
// the chain from a group to its proxy, delays by name, and the "getProxies" snapshot.

#include "config_model.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik {

// Group name to the chosen proxy: the choice of a selector group, or the proxy fixed in
// a url-test or fallback group.
using Selections = std::map<std::string, std::string, std::less<>>;

// The member a group uses now: the choice or the first member for selector groups; the
// fixed member, else the fastest (url-test) or the first answering one (fallback); empty for
// load-balance and relay groups, which have no single current member.
[[nodiscard]] std::string currentOf(const KernelConfig& config, const GroupEntry& group, const Selections& selections);

// The names from `name` through the current members of nested groups to the one finally
// used, `name` first. A name met twice ends the chain.
[[nodiscard]] std::vector<std::string> chainOf(const KernelConfig& config, std::string_view name,
                                               const Selections& selections);

// The simulated delay of a proxy or a group (through its current member); nothing when the
// test fails or the name is unknown.
[[nodiscard]] std::optional<int> delayOf(const KernelConfig& config, std::string_view name, const Selections& selections);

// Changes a choice. The empty proxy name clears the fixed member of a url-test or fallback
// group. Returns the empty text on success, else the message.
[[nodiscard]] std::string choose(const KernelConfig& config, Selections& selections, std::string_view group,
                                 std::string_view proxy);

// The valid choices of a selected map (group name to proxy name); others are dropped.
[[nodiscard]] Selections selectionsFrom(const KernelConfig& config, const Json& selectedMap);

// Every proxy and group by name; the "GLOBAL" entry lists the groups in their order.
[[nodiscard]] Json proxiesSnapshot(const KernelConfig& config, const Selections& selections);

}  // namespace lumvik
