/*
 * Holds the proxy groups and their member lists. Copies of a member list share one vector until
 * one of them is edited, which makes copying whole groups cheap. Reading goes through items() and
 * changing through edit(), which first makes sure that the vector has a single owner.
 */
#include "models/group.h"

#include <atomic>

#include "models/text_form.h"

// An empty list allocates nothing and is held as a null pointer, which items() and edit() both
// handle.
ProxyList::ProxyList(std::vector<Proxy> proxies)
    : items_(proxies.empty() ? nullptr : std::make_shared<std::vector<Proxy>>(std::move(proxies))) {}

ProxyList::ProxyList(std::initializer_list<Proxy> proxies) : ProxyList(std::vector<Proxy>(proxies)) {}

const std::vector<Proxy>& ProxyList::items() const {
  // One static empty vector serves all null lists, so the returned reference does not dangle.
  static const std::vector<Proxy> none;
  return items_ ? *items_ : none;
}

std::vector<Proxy>& ProxyList::edit() {
  if (!items_) {
    items_ = std::make_shared<std::vector<Proxy>>();
  } else if (items_.use_count() != 1) {
    // Other lists still use this vector, so it is cloned and they keep the old members. Do not
    // hold the returned reference while copying the list: later writes through it would show in
    // the copy as well.
    items_ = std::make_shared<std::vector<Proxy>>(*items_);
  } else {
    // Sole owner: whatever a worker's copy did with the members happened before its release.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *items_;
}

Proxy Proxy::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Proxy");
  return {jsonio::required<QString>(o, "name"), jsonio::required<QString>(o, "type"),
          jsonio::optional<QString>(o, "now")};
}

Json Proxy::toJson() const {
  return {{"name", jsonio::write(name)}, {"type", jsonio::write(type)}, {"now", jsonio::write(now)}};
}

QString Proxy::toString() const {
  return TextForm(QStringLiteral("Proxy")).add("name", name).add("type", type).add("now", now).str();
}

// With `now` "A" and the proposal "B", a computed group answers "A" and any other group "B". The
// losing name is used only when the preferred one is empty, and the result is empty when both are.
QString Group::getCurrentSelectedName(const QString& proposedProxyName) const {
  const QString current = now.value_or(QString());
  if (GroupTypeExt::isComputedSelected(type)) return current.isEmpty() ? proposedProxyName : current;
  return proposedProxyName.isEmpty() ? current : proposedProxyName;
}

Group Group::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Group");
  Group group;
  group.type = jsonio::required<GroupType>(o, "type");
  group.all = jsonio::field<std::vector<Proxy>>(o, "all");
  group.now = jsonio::optional<QString>(o, "now");
  group.hidden = jsonio::optional<bool>(o, "hidden");
  group.testUrl = jsonio::optional<QString>(o, "testUrl");
  group.icon = jsonio::field<QString>(o, "icon");
  group.name = jsonio::required<QString>(o, "name");
  return group;
}

Json Group::toJson() const {
  // Reads through items(), as edit() could clone a shared vector and is not available in a const
  // method.
  return {{"type", jsonio::write(type)},       {"all", jsonio::write(all.items())},
          {"now", jsonio::write(now)},         {"hidden", jsonio::write(hidden)},
          {"testUrl", jsonio::write(testUrl)}, {"icon", jsonio::write(icon)},
          {"name", jsonio::write(name)}};
}

QString Group::toString() const {
  return TextForm(QStringLiteral("Group"))
      .add("type", type)
      .add("all", all.items())
      .add("now", now)
      .add("hidden", hidden)
      .add("testUrl", testUrl)
      .add("icon", icon)
      .add("name", name)
      .str();
}

// The first group with the name wins. The result is a copy, but its members stay shared with the
// original until either is edited.
std::optional<Group> GroupsExt::getGroup(const std::vector<Group>& groups, const QString& name) {
  for (const auto& group : groups)
    if (group.name == name) return group;
  return std::nullopt;
}
