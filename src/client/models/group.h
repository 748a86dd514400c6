#pragma once

// Proxy groups as the kernel reports them, with their member proxies.

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <memory>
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

// A group's members, shared by every copy of the group: copying a Group (as
// state records, computed cells and views do) copies a pointer, and the first
// change made through a copy that shares its members copies them for it.
// Read it as a const std::vector<Proxy>; change it through push_back,
// reserve or edit().
class ProxyList {
 public:
  using value_type = Proxy;
  using size_type = std::size_t;
  using const_iterator = std::vector<Proxy>::const_iterator;
  using iterator = const_iterator;

  ProxyList() = default;
  ProxyList(std::vector<Proxy> proxies);  // NOLINT(google-explicit-constructor): a list is its members
  ProxyList(std::initializer_list<Proxy> proxies);

  [[nodiscard]] const std::vector<Proxy>& items() const;
  operator const std::vector<Proxy>&() const { return items(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] std::size_t size() const { return items().size(); }
  [[nodiscard]] bool empty() const { return items().empty(); }
  [[nodiscard]] const_iterator begin() const { return items().begin(); }
  [[nodiscard]] const_iterator end() const { return items().end(); }
  [[nodiscard]] const Proxy& operator[](std::size_t index) const { return items()[index]; }
  [[nodiscard]] const Proxy& front() const { return items().front(); }
  [[nodiscard]] const Proxy& back() const { return items().back(); }

  // The members to change in place; shared members are copied first.
  [[nodiscard]] std::vector<Proxy>& edit();
  void push_back(Proxy proxy) { edit().push_back(std::move(proxy)); }
  void reserve(std::size_t count) { edit().reserve(count); }
  // Whether both lists are the same members in memory (not only equal ones).
  [[nodiscard]] bool sharesWith(const ProxyList& other) const { return items_ == other.items_; }

  bool operator==(const ProxyList& other) const { return sharesWith(other) || items() == other.items(); }

 private:
  // Null while empty, so that an empty list allocates nothing.
  std::shared_ptr<std::vector<Proxy>> items_;
};

struct Group {
  GroupType type = GroupType::Selector;
  ProxyList all;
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
