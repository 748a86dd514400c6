#pragma once

#include <QString>
#include <vector>

#include "base/json_io.h"

// The kernel's snapshot of all proxies and groups ("getProxies"): the entries by
// name, and the member names of the "GLOBAL" group, the order of the groups.
struct ProxiesData {
  Json proxies = Json::object();
  std::vector<QString> all;

  bool operator==(const ProxiesData&) const = default;

  // From the reply object; anything but an object reads as an empty snapshot.
  // The "GLOBAL" entry's "all" items become texts (a number 1 becomes "1").
  static ProxiesData fromRaw(Json raw);
};
