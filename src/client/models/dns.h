#pragma once

// The kernel's DNS settings inside the settings patch, in the kernel's own
// kebab-case JSON form.

#include <QString>
#include <vector>

#include "base/json_io.h"
#include "enum/enums.h"
#include "models/text_map.h"

struct FallbackFilter {
  bool geoip = true;
  QString geoipCode = QStringLiteral("CN");
  std::vector<QString> geosite{QStringLiteral("gfw")};
  std::vector<QString> ipcidr{QStringLiteral("240.0.0.0/4")};
  std::vector<QString> domain{QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"),
                              QStringLiteral("+.youtube.com")};

  bool operator==(const FallbackFilter&) const = default;

  static FallbackFilter fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct Dns {
  static constexpr std::string_view kTypeName = "Dns";

  bool enable = true;
  QString listen = QStringLiteral("0.0.0.0:1053");
  bool preferH3 = false;
  bool useHosts = true;
  bool useSystemHosts = true;
  bool respectRules = false;
  bool ipv6 = true;
  std::vector<QString> defaultNameserver{QStringLiteral("223.5.5.5")};
  DnsMode enhancedMode = DnsMode::fakeIp;
  QString fakeIpRange = QStringLiteral("198.18.0.1/16");
  std::vector<QString> fakeIpFilter{QStringLiteral("*.lan"), QStringLiteral("localhost.ptlogin2.qq.com")};
  TextMap nameserverPolicy{
      {QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
      {QStringLiteral("+.internal.crop.com"), QStringLiteral("10.0.0.1")},
      {QStringLiteral("geosite:cn"), QStringLiteral("https://doh.pub/dns-query")},
  };
  std::vector<QString> nameserver{QStringLiteral("https://doh.pub/dns-query"),
                                  QStringLiteral("https://dns.alidns.com/dns-query")};
  std::vector<QString> fallback{QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
  std::vector<QString> proxyServerNameserver{QStringLiteral("https://doh.pub/dns-query")};
  FallbackFilter fallbackFilter;

  bool operator==(const Dns&) const = default;

  // Strict reader: a wrongly typed entry or an unknown enhanced mode is an error.
  static Dns fromJson(const Json& json);
  // The record read by fromJson, or the whole default when that read fails
  // (a null or non-object value included).
  static Dns safeDnsFromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
