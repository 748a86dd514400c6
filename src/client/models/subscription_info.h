#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "base/json_io.h"

// Traffic quota and expiry reported by a subscription server. Byte counts, and
// the end of the subscription in seconds since the epoch (0: no end given).
struct SubscriptionInfo {
  std::int64_t upload = 0;
  std::int64_t download = 0;
  std::int64_t total = 0;
  std::int64_t expire = 0;

  bool operator==(const SubscriptionInfo&) const = default;

  // From the value of a "subscription-userinfo" header, e.g.
  // "upload=1; download=2; total=3; expire=4"; all zeros for no text.
  static SubscriptionInfo formHString(const std::optional<QString>& text);

  static SubscriptionInfo fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
