/*
 * Holds the process-wide map of scroll positions and builds the keys for tab pages.
 */
#include "views/proxies/page_storage.h"

namespace proxies {

std::map<QString, double>& pageStorage() {
  static std::map<QString, double> storage;
  return storage;
}

QString tabPageKey(const QString& profileId, const QString& groupName) {
  return profileId + QStringLiteral("_proxiesTabList_") + groupName;
}

}  // namespace proxies
