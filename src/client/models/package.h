#pragma once

// Element of the application state's package list, which stays empty on this
// platform; it carries no fields.

#include <QString>

struct Package {
  bool operator==(const Package&) const = default;
  [[nodiscard]] QString toString() const { return QStringLiteral("Package()"); }
};
