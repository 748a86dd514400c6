#pragma once

// Scroll positions of the proxies pages, kept for the life of the process
// under a key per (profile, group) or per list.

#include <QString>
#include <map>

namespace proxies {

[[nodiscard]] std::map<QString, double>& pageStorage();
// "<profile id>_proxiesTabList_<group name>".
[[nodiscard]] QString tabPageKey(const QString& profileId, const QString& groupName);

}  // namespace proxies
