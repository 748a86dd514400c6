#pragma once

// A user's configuration script.

#include <QString>
#include <optional>
#include <vector>

#include "base/json_io.h"

struct Script {
  QString id;
  QString label;
  QString content;  // the script's source

  // A new script with a fresh random version-4 UUID as id.
  [[nodiscard]] static Script create(QString label, QString content);

  bool operator==(const Script&) const = default;

  // {"id", "label", "content"}, all required.
  [[nodiscard]] static Script fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace ScriptsExt {
// The first script with `id`; none when `id` is none or no script has it.
[[nodiscard]] std::optional<Script> get(const std::vector<Script>& scripts, const std::optional<QString>& id);
}  // namespace ScriptsExt
