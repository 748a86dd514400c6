#pragma once

// One hot-key binding of the settings. A removed binding keeps its action with
// no key and no modifiers.

#include <QString>
#include <cstdint>
#include <optional>
#include <set>

#include "base/json_io.h"
#include "enum/enums.h"

struct HotKeyAction {
  HotAction action = HotAction::start;
  std::optional<std::int64_t> key;  // USB HID usage code; none when no key is bound
  std::set<KeyboardModifier> modifiers;

  bool operator==(const HotKeyAction&) const = default;

  // {"action", "key", "modifiers"}; "action" is required.
  [[nodiscard]] static HotKeyAction fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
