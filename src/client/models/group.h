#pragma once

// Proxy groups as the kernel reports them, with their member proxies.

#include <QString>
#include <optional>
#include <vector>

#include "base/json_io.h"
#include "enum/enums.h"

// One member of a group; a member that is itself a group carries a group type
// name as `type` and its own selection as `now`.
struct Proxy {
  QString name;
  QString type;
  std::optional<QString> now;

  bool operator==(const Proxy&) const = default;

  // {"name", "type", "now"}; name and type are required.
  [[nodiscard]] static Proxy fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct Group {
  GroupType type = GroupType::Selector;
  std::vector<Proxy> all;
  std::optional<QString> now;      // the proxy the kernel currently uses
  std::optional<bool> hidden;      // the configuration hides the group
  std::optional<QString> testUrl;  // the group's own delay-test URL
  QString icon;
  QString name;

  // The proxy in effect, given the user's proposed selection ("" for none):
  // groups whose kernel picks the proxy prefer `now`, the others the proposal.
  [[nodiscard]] QString getCurrentSelectedName(const QString& proposedProxyName) const;

  bool operator==(const Group&) const = default;

  // {"type", "all", "now", "hidden", "testUrl", "icon", "name"}; type and name are required.
  [[nodiscard]] static Group fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace GroupsExt {
// The first group named `name`, or none.
[[nodiscard]] std::optional<Group> getGroup(const std::vector<Group>& groups, const QString& name);
}  // namespace GroupsExt
