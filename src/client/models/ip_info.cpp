/*
 * Turns replies of four IP lookup shapes into one record; the public readers differ only in the
 * two key names they pass to readIpInfo.
 */
#include "models/ip_info.h"

#include "models/text_form.h"

namespace {

IpInfo readIpInfo(const Json& json, std::string_view ipKey, std::string_view countryKey) {
  if (!json.is_object()) throw JsonReadError("invalid json");
  const auto ip = json.find(ipKey);
  const auto country = json.find(countryKey);
  // The end() tests must come first, as an end iterator cannot be dereferenced. An ip beside a
  // null country fails as a whole, so no half-filled record is returned.
  if (ip == json.end() || country == json.end() || !ip->is_string() || !country->is_string())
    throw JsonReadError("invalid json");
  return {jsonio::read<QString>(*ip), jsonio::read<QString>(*country)};
}

}  // namespace

IpInfo IpInfo::fromIpCountryJson(const Json& json) { return readIpInfo(json, "ip", "country"); }

IpInfo IpInfo::fromIpCountryCodeJson(const Json& json) { return readIpInfo(json, "ip", "country_code"); }

IpInfo IpInfo::fromQueryCountryCodeJson(const Json& json) { return readIpInfo(json, "query", "countryCode"); }

IpInfo IpInfo::fromIpCcJson(const Json& json) { return readIpInfo(json, "ip", "cc"); }

QString IpInfo::toString() const {
  return TextForm(QStringLiteral("IpInfo")).add("ip", ip).add("countryCode", countryCode).str();
}
