#pragma once

// The part of the kernel's configuration that the user controls from the client
// (the settings patch laid over every profile), in the kernel's kebab-case keys.

#include <QString>
#include <optional>
#include <vector>

#include "base/json_io.h"
#include "enum/enums.h"
#include "models/dns.h"
#include "models/text_map.h"

struct Tun {
  bool enable = false;
  QString device = QStringLiteral("lumvik");
  bool autoRoute = false;
  TunStack stack = TunStack::mixed;
  std::vector<QString> dnsHijack{QStringLiteral("any:53")};
  std::vector<QString> routeAddress;

  bool operator==(const Tun&) const = default;

  static Tun fromJson(const Json& json);
  // The record read by fromJson, or the whole default when absent or when that read fails.
  static Tun safeFormJson(const Json* json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace TunExt {
// The TUN settings sent to the kernel: automatic routing and no route addresses,
// whatever the route mode and the stored values.
[[nodiscard]] Tun getRealTun(const Tun& tun, RouteMode routeMode);
}  // namespace TunExt

struct GeoXUrl {
  QString mmdb = QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geoip.metadb");
  QString asn = QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/GeoLite2-ASN.mmdb");
  QString geoip = QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geoip.dat");
  QString geosite = QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/geosite.dat");

  bool operator==(const GeoXUrl&) const = default;

  static GeoXUrl fromJson(const Json& json);
  static GeoXUrl safeFormJson(const Json* json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct ProxyGroup {
  QString name;
  GroupType type = GroupType::Selector;
  std::optional<std::vector<QString>> proxies;
  std::optional<std::vector<QString>> use;
  std::optional<std::int64_t> interval;
  std::optional<bool> lazy;
  std::optional<QString> url;
  std::optional<std::int64_t> timeout;
  std::optional<std::int64_t> maxFailedTimes;
  std::optional<QString> filter;
  // Read and written under "expected-filter".
  std::optional<QString> excludeFilter;
  std::optional<QString> excludeType;
  // Any JSON value, kept as read.
  std::optional<Json> expectedStatus;
  std::optional<bool> hidden;
  std::optional<QString> icon;

  bool operator==(const ProxyGroup&) const = default;

  // "type" takes the configuration keywords "select", "url-test", "fallback",
  // "load-balance" and "relay", and is written the same way.
  static ProxyGroup fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

// Whole numbers are 64-bit, as the stored document allows; a stored number
// beyond a field's range reads as the nearest bound.
struct KarvoConfig {
  std::int64_t mixedPort = 7890;
  std::int64_t socksPort = 0;
  std::int64_t port = 0;
  std::int64_t redirPort = 0;
  std::int64_t tproxyPort = 0;
  Mode mode = Mode::rule;
  bool allowLan = false;
  LogLevel logLevel = LogLevel::error;
  bool ipv6 = true;
  FindProcessMode findProcessMode = FindProcessMode::always;
  std::int64_t keepAliveInterval = 30;
  bool unifiedDelay = true;
  bool tcpConcurrent = true;
  Tun tun;
  Dns dns;
  GeoXUrl geoXUrl;
  GeodataLoader geodataLoader = GeodataLoader::memconservative;
  // Only a stored document fills these two; the client never changes them.
  std::vector<ProxyGroup> proxyGroups;
  std::vector<QString> rule;
  std::optional<QString> globalUa;
  ExternalControllerStatus externalController = ExternalControllerStatus::close;
  // The control API's secret, made once and kept (the kernel's "secret").
  std::optional<QString> secret;
  TextMap hosts;

  bool operator==(const KarvoConfig&) const = default;

  // A new random secret for the control API: 128 bits as 32 hexadecimal digits.
  [[nodiscard]] static QString newSecret();
  // True when `secret` holds at least 128 bits (32 hexadecimal digits or more).
  [[nodiscard]] bool hasSecret() const;

  // Fails on a wrongly typed top-level value, a non-object "tun", "dns" or
  // "geox-url", a bad proxy group or an unknown mode, log level, loader or
  // controller text; a failure inside "tun", "dns" or "geox-url" gives that
  // record's whole default.
  static KarvoConfig fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
