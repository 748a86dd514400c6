/*
 * Reads and writes the kernel's DNS settings and their nested fallback filter. Reading starts from
 * a default record, which supplies the value for each missing key, so a partial object is enough.
 * The strict reader reports bad entries by throwing, and the safe reader wraps it and falls back
 * to the defaults. Writing puts out every field, including those still at their default.
 */
#include "models/dns.h"

#include "models/text_form.h"

using Texts = std::vector<QString>;

FallbackFilter FallbackFilter::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "FallbackFilter");
  // Supplies the fallback for each key: {"geoip": false} turns geoip off and keeps the default
  // code and lists.
  const FallbackFilter d;
  // The values are matched to the fields by position, not by name. The three lists share a type,
  // so swapping two of them, here or in the struct, would still compile and mix them up.
  return {
      jsonio::field<bool>(o, "geoip", d.geoip),
      jsonio::field<QString>(o, "geoip-code", d.geoipCode),
      jsonio::field<Texts>(o, "geosite", d.geosite),
      jsonio::field<Texts>(o, "ipcidr", d.ipcidr),
      jsonio::field<Texts>(o, "domain", d.domain),
  };
}

Json FallbackFilter::toJson() const {
  return {
      {"geoip", geoip},
      {"geoip-code", jsonio::write(geoipCode)},
      {"geosite", jsonio::write(geosite)},
      {"ipcidr", jsonio::write(ipcidr)},
      {"domain", jsonio::write(domain)},
  };
}

QString FallbackFilter::toString() const {
  return TextForm(QStringLiteral("FallbackFilter"))
      .add("geoip", geoip)
      .add("geoipCode", geoipCode)
      .add("geosite", geosite)
      .add("ipcidr", ipcidr)
      .add("domain", domain)
      .str();
}

Dns Dns::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Dns");
  const Dns d;
  // This list must also follow the declaration order of the struct. Neighbouring bools and lists
  // are the risk, as the compiler cannot notice an exchange between them.
  return {
      jsonio::field<bool>(o, "enable", d.enable),
      jsonio::field<QString>(o, "listen", d.listen),
      jsonio::field<bool>(o, "prefer-h3", d.preferH3),
      jsonio::field<bool>(o, "use-hosts", d.useHosts),
      jsonio::field<bool>(o, "use-system-hosts", d.useSystemHosts),
      jsonio::field<bool>(o, "respect-rules", d.respectRules),
      jsonio::field<bool>(o, "ipv6", d.ipv6),
      jsonio::field<Texts>(o, "default-nameserver", d.defaultNameserver),
      jsonio::field<DnsMode>(o, "enhanced-mode", d.enhancedMode),
      jsonio::field<QString>(o, "fake-ip-range", d.fakeIpRange),
      jsonio::field<Texts>(o, "fake-ip-filter", d.fakeIpFilter),
      jsonio::field<TextMap>(o, "nameserver-policy", d.nameserverPolicy),
      jsonio::field<Texts>(o, "nameserver", d.nameserver),
      jsonio::field<Texts>(o, "fallback", d.fallback),
      jsonio::field<Texts>(o, "proxy-server-nameserver", d.proxyServerNameserver),
      jsonio::field<FallbackFilter>(o, "fallback-filter", d.fallbackFilter),
  };
}

// The fallback is all or nothing. With a valid "listen" and a text under "enable", the strict read
// throws and the valid "listen" is dropped too. Callers that need to know about bad input should
// use fromJson, since nothing is reported here.
Dns Dns::safeDnsFromJson(const Json& json) {
  try {
    return fromJson(json);
  } catch (const std::exception&) {
    return {};
  }
}

// The keys must stay the same as those in fromJson. A key that differs would be taken as missing
// on the next read and silently give the default.
Json Dns::toJson() const {
  return {
      {"enable", enable},
      {"listen", jsonio::write(listen)},
      {"prefer-h3", preferH3},
      {"use-hosts", useHosts},
      {"use-system-hosts", useSystemHosts},
      {"respect-rules", respectRules},
      {"ipv6", ipv6},
      {"default-nameserver", jsonio::write(defaultNameserver)},
      {"enhanced-mode", jsonio::write(enhancedMode)},
      {"fake-ip-range", jsonio::write(fakeIpRange)},
      {"fake-ip-filter", jsonio::write(fakeIpFilter)},
      {"nameserver-policy", nameserverPolicy.toJson()},
      {"nameserver", jsonio::write(nameserver)},
      {"fallback", jsonio::write(fallback)},
      {"proxy-server-nameserver", jsonio::write(proxyServerNameserver)},
      {"fallback-filter", fallbackFilter.toJson()},
  };
}

// Uses the field names rather than the kernel's keys, so this text is not input for fromJson.
QString Dns::toString() const {
  return TextForm(QStringLiteral("Dns"))
      .add("enable", enable)
      .add("listen", listen)
      .add("preferH3", preferH3)
      .add("useHosts", useHosts)
      .add("useSystemHosts", useSystemHosts)
      .add("respectRules", respectRules)
      .add("ipv6", ipv6)
      .add("defaultNameserver", defaultNameserver)
      .add("enhancedMode", enhancedMode)
      .add("fakeIpRange", fakeIpRange)
      .add("fakeIpFilter", fakeIpFilter)
      .add("nameserverPolicy", nameserverPolicy)
      .add("nameserver", nameserver)
      .add("fallback", fallback)
      .add("proxyServerNameserver", proxyServerNameserver)
      .add("fallbackFilter", fallbackFilter)
      .str();
}
