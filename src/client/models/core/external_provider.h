#pragma once

#include <QString>
#include <optional>

#include "base/date_time.h"
#include "base/json_io.h"
#include "models/subscription_info.h"

// The kernel's subscription map ({"Upload", "Download", "Total", "Expire"}, each a
// number or missing) as subscription information; no map gives none.
[[nodiscard]] std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json* map);

// The state of one proxy or rule provider of the kernel.
struct ExternalProvider {
  QString name;
  QString type;
  std::optional<QString> path;
  int count = 0;
  std::optional<SubscriptionInfo> subscriptionInfo;
  bool isUpdating = false;
  QString vehicleType;
  DateTime updateAt;

  bool operator==(const ExternalProvider&) const = default;

  // "name", "type", "count", "vehicle-type" and "update-at" (a date-time text)
  // are required; "isUpdating" reads false when missing.
  static ExternalProvider fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
