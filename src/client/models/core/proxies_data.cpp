/*
 * Builds the proxy snapshot in stages, so a missing or malformed "GLOBAL" list leaves the order
 * empty but keeps the entries.
 */
#include "models/core/proxies_data.h"

#include "models/core/action.h"

ProxiesData ProxiesData::fromRaw(Json raw) {
  ProxiesData data;
  if (!raw.is_object()) return data;
  data.proxies = std::move(raw);
  // Searches the stored copy, as `raw` has been moved from.
  const auto global = data.proxies.find("GLOBAL");
  if (global == data.proxies.end() || !global->is_object()) return data;
  const auto all = global->find("all");
  if (all == global->end() || !all->is_array()) return data;
  data.all.reserve(all->size());
  for (const auto& item : *all) data.all.push_back(kernelwire::show(item));
  return data;
}
