#pragma once

// The size and modification time of a file.

#include <QString>
#include <cstdint>

#include "base/date_time.h"

class QFileInfo;

struct FileInfo {
  std::int64_t size = 0;  // bytes
  DateTime lastModified;

  // From a file's length and modification time.
  [[nodiscard]] static FileInfo fromFile(const QFileInfo& file);

  // The size in its display unit, "  ·  " and the localised age of the last
  // change: "1.5KB  ·  2 days ago".
  [[nodiscard]] QString desc(const DateTime& now = DateTime::now()) const;

  bool operator==(const FileInfo&) const = default;
  [[nodiscard]] QString toString() const;
};
