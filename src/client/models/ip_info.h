#pragma once

// The public IP address and its country, as an IP lookup service reports it.
// One reader per reply shape; each needs both of its keys with text values and
// otherwise throws JsonReadError("invalid json").

#include <QString>
#include <string_view>

#include "base/json_io.h"

struct IpInfo {
  static constexpr std::string_view kTypeName = "IpInfo";

  QString ip;
  QString countryCode;

  // {"ip", "country"}
  [[nodiscard]] static IpInfo fromIpCountryJson(const Json& json);
  // {"ip", "country_code"}
  [[nodiscard]] static IpInfo fromIpCountryCodeJson(const Json& json);
  // {"query", "countryCode"}
  [[nodiscard]] static IpInfo fromQueryCountryCodeJson(const Json& json);
  // {"ip", "cc"}
  [[nodiscard]] static IpInfo fromIpCcJson(const Json& json);

  bool operator==(const IpInfo&) const = default;
  [[nodiscard]] QString toString() const;
};
