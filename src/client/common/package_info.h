#pragma once

#include <QString>

// The client's own product user agent.
struct PackageInfoExtension {
  // "lumvik/v<version> karvo-verge Platform/windows"
  [[nodiscard]] static QString ua(const QString& version);
  // The same for the running application's version.
  [[nodiscard]] static QString ua();
};
