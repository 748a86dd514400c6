#pragma once

// Settings of a backup server reached over WebDAV. The record and its JSON carry
// the clear password; the settings store protects it at rest, and the text form
// masks it.

#include <QString>

#include "base/json_io.h"

struct DAV {
  static constexpr auto kDefaultFileName = "backup.zip";

  QString uri;
  QString user;
  QString password;
  QString fileName = QString::fromLatin1(kDefaultFileName);

  bool operator==(const DAV&) const = default;

  // {"uri", "user", "password", "fileName"}; the first three are required.
  [[nodiscard]] static DAV fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  // The password reads as a fixed mask; the URI loses user info, query and fragment.
  [[nodiscard]] QString toString() const;
};
