/*
 * Reads, writes and prints the client-controlled kernel settings, and makes and checks the control
 * API secret. KarvoConfig::fromJson drives the reading: it takes plain values from the top-level
 * object and hands tun, dns and geox-url to readers that fall back to a default record. Proxy
 * groups have no such fallback, so one bad group fails the whole read. The toJson methods write
 * the same keys that the fromJson methods read, so a key changed on one side must be changed on
 * the other.
 */
#include "models/karvo_config.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "models/text_form.h"

namespace {

using Texts = std::vector<QString>;

// A text that is not a FindProcessMode name reads as `always`.
FindProcessMode readFindProcessMode(const Json& object) {
  // Reads the text first and looks up the name second, so the two failures differ: an unknown name
  // falls back to always, while a value that is not text still throws.
  const Json* value = jsonio::find(object, "find-process-mode");
  if (!value) return FindProcessMode::always;
  const auto text = jsonio::readKey<std::string>("find-process-mode", *value);
  return enumFromJson<FindProcessMode>(text).value_or(FindProcessMode::always);
}

// A nested record: default when missing or null, an error when not an object,
// otherwise the record's own fault-tolerant reader.
template <class T, class SafeRead>
T nested(const Json& object, std::string_view key, SafeRead safeRead) {
  const Json* value = jsonio::find(object, key);
  if (!value) return T{};
  // This test sits outside safeRead because safeRead turns errors into defaults: without it,
  // "tun": 5 would quietly become a default Tun instead of failing the read.
  if (!value->is_object()) {
    try {
      jsonio::throwKind("object", *value);
    } catch (const JsonReadError& e) {
      // The error is caught only to put the key in front of its message, so that a wrong "dns"
      // gives a text starting with "dns: ".
      throw JsonReadError(std::string(key) + ": " + e.what());
    }
  }
  return safeRead(*value);
}

}  // namespace

// The returned braces fill Tun by position, so the reads must stay in the order in which the
// fields are declared; enable and autoRoute are both bool and could be swapped without a compile
// error.
Tun Tun::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Tun");
  // A default-built record supplies the fallbacks, so the defaults live only in the struct's
  // declaration: {"enable": true} gives enable true and the other fields as declared.
  const Tun d;
  return {
      jsonio::field<bool>(o, "enable", d.enable),
      jsonio::field<QString>(o, "device", d.device),
      jsonio::field<bool>(o, "auto-route", d.autoRoute),
      jsonio::field<TunStack>(o, "stack", d.stack),
      jsonio::field<Texts>(o, "dns-hijack", d.dnsHijack),
      jsonio::field<Texts>(o, "route-address", d.routeAddress),
  };
}

Tun Tun::safeFormJson(const Json* json) {
  if (!json || json->is_null()) return {};
  try {
    return fromJson(*json);
  } catch (const std::exception&) {
    // One bad value drops the good ones too: {"enable": true, "dns-hijack": 5} comes back with
    // enable false, since nothing of the failed read is kept.
    return {};
  }
}

Json Tun::toJson() const {
  return {
      {"enable", enable},
      {"device", jsonio::write(device)},
      {"auto-route", autoRoute},
      {"stack", jsonio::write(stack)},
      {"dns-hijack", jsonio::write(dnsHijack)},
      {"route-address", jsonio::write(routeAddress)},
  };
}

QString Tun::toString() const {
  return TextForm(QStringLiteral("Tun"))
      .add("enable", enable)
      .add("device", device)
      .add("autoRoute", autoRoute)
      .add("stack", stack)
      .add("dnsHijack", dnsHijack)
      .add("routeAddress", routeAddress)
      .str();
}

Tun TunExt::getRealTun(const Tun& tun, RouteMode /*routeMode*/) {
  // Works on a copy, so the stored settings keep the user's autoRoute and routeAddress; enable,
  // device, stack and dnsHijack pass through unchanged.
  Tun real = tun;
  real.autoRoute = true;
  real.routeAddress = {};
  return real;
}

// Each address falls back on its own: a document holding just "asn" keeps the declared defaults
// for the other three. The fields share one type and are filled by position, so their order
// matters here as well.
GeoXUrl GeoXUrl::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "GeoXUrl");
  const GeoXUrl d;
  return {
      jsonio::field<QString>(o, "mmdb", d.mmdb),
      jsonio::field<QString>(o, "asn", d.asn),
      jsonio::field<QString>(o, "geoip", d.geoip),
      jsonio::field<QString>(o, "geosite", d.geosite),
  };
}

GeoXUrl GeoXUrl::safeFormJson(const Json* json) {
  if (!json || json->is_null()) return {};
  try {
    return fromJson(*json);
  } catch (const std::exception&) {
    // A number under "mmdb" also resets a custom "geoip", because the caught error discards the
    // whole record.
    return {};
  }
}

Json GeoXUrl::toJson() const {
  return {
      {"mmdb", jsonio::write(mmdb)},
      {"asn", jsonio::write(asn)},
      {"geoip", jsonio::write(geoip)},
      {"geosite", jsonio::write(geosite)},
  };
}

QString GeoXUrl::toString() const {
  return TextForm(QStringLiteral("GeoXUrl"))
      .add("mmdb", mmdb)
      .add("asn", asn)
      .add("geoip", geoip)
      .add("geosite", geosite)
      .str();
}

// Name and type must be present; the other fields stay none when their key is missing, which keeps
// "not configured" apart from a configured false, 0 or empty list.
ProxyGroup ProxyGroup::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ProxyGroup");
  ProxyGroup group;
  group.name = jsonio::required<QString>(o, "name");
  // Read as plain text and then mapped, because documents hold configuration keywords such as
  // "url-test"; toJson turns the type back through keyword().
  group.type = GroupTypeExt::parseProfileType(jsonio::required<std::string>(o, "type"));
  group.proxies = jsonio::optional<Texts>(o, "proxies");
  group.use = jsonio::optional<Texts>(o, "use");
  group.interval = jsonio::optional<std::int64_t>(o, "interval");
  group.lazy = jsonio::optional<bool>(o, "lazy");
  group.url = jsonio::optional<QString>(o, "url");
  group.timeout = jsonio::optional<std::int64_t>(o, "timeout");
  group.maxFailedTimes = jsonio::optional<std::int64_t>(o, "max-failed-times");
  group.filter = jsonio::optional<QString>(o, "filter");
  group.excludeFilter = jsonio::optional<QString>(o, "expected-filter");
  group.excludeType = jsonio::optional<QString>(o, "exclude-type");
  // Copied without conversion, so the number 204 and the text "204" stay different and are written
  // back as they were read.
  if (const Json* status = jsonio::find(o, "expected-status")) group.expectedStatus = *status;
  group.hidden = jsonio::optional<bool>(o, "hidden");
  group.icon = jsonio::optional<QString>(o, "icon");
  return group;
}

Json ProxyGroup::toJson() const {
  // A group without an expected status still gets that key, with null as its value.
  return {
      {"name", jsonio::write(name)},
      {"type", std::string(GroupTypeExt::keyword(type))},
      {"proxies", jsonio::write(proxies)},
      {"use", jsonio::write(use)},
      {"interval", jsonio::write(interval)},
      {"lazy", jsonio::write(lazy)},
      {"url", jsonio::write(url)},
      {"timeout", jsonio::write(timeout)},
      {"max-failed-times", jsonio::write(maxFailedTimes)},
      {"filter", jsonio::write(filter)},
      {"expected-filter", jsonio::write(excludeFilter)},
      {"exclude-type", jsonio::write(excludeType)},
      {"expected-status", expectedStatus ? *expectedStatus : Json(nullptr)},
      {"hidden", jsonio::write(hidden)},
      {"icon", jsonio::write(icon)},
  };
}

QString ProxyGroup::toString() const {
  std::optional<QString> status;
  // The kept value can be of any JSON kind, so dump() makes the text: the number 204 prints as
  // 204, while the text "204" keeps its quotes.
  if (expectedStatus) status = QString::fromStdString(expectedStatus->dump());
  return TextForm(QStringLiteral("ProxyGroup"))
      .add("name", name)
      .add("type", type)
      .add("proxies", proxies)
      .add("use", use)
      .add("interval", interval)
      .add("lazy", lazy)
      .add("url", url)
      .add("timeout", timeout)
      .add("maxFailedTimes", maxFailedTimes)
      .add("filter", filter)
      .add("excludeFilter", excludeFilter)
      .add("excludeType", excludeType)
      .add("expectedStatus", status)
      .add("hidden", hidden)
      .add("icon", icon)
      .str();
}

KarvoConfig KarvoConfig::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "KarvoConfig");
  const KarvoConfig d;
  // Filled by field name, not by position, so the order of the reads below does not affect the
  // result; it only decides which of several errors is reported first.
  KarvoConfig c;
  c.mixedPort = jsonio::field<std::int64_t>(o, "mixed-port", d.mixedPort);
  c.socksPort = jsonio::field<std::int64_t>(o, "socks-port", d.socksPort);
  c.port = jsonio::field<std::int64_t>(o, "port", d.port);
  c.redirPort = jsonio::field<std::int64_t>(o, "redir-port", d.redirPort);
  c.tproxyPort = jsonio::field<std::int64_t>(o, "tproxy-port", d.tproxyPort);
  c.mode = jsonio::field<Mode>(o, "mode", d.mode);
  c.allowLan = jsonio::field<bool>(o, "allow-lan", d.allowLan);
  c.logLevel = jsonio::field<LogLevel>(o, "log-level", d.logLevel);
  c.ipv6 = jsonio::field<bool>(o, "ipv6", d.ipv6);
  c.findProcessMode = readFindProcessMode(o);
  c.keepAliveInterval = jsonio::field<std::int64_t>(o, "keep-alive-interval", d.keepAliveInterval);
  c.unifiedDelay = jsonio::field<bool>(o, "unified-delay", d.unifiedDelay);
  c.tcpConcurrent = jsonio::field<bool>(o, "tcp-concurrent", d.tcpConcurrent);
  // Inside these three records a bad value costs only that record: {"port": 7891, "tun": {"stack":
  // 5}} keeps port 7891 and gets a default Tun. A bad "port" throws, and no config is returned.
  c.tun = nested<Tun>(o, "tun", [](const Json& v) { return Tun::safeFormJson(&v); });
  c.dns = nested<Dns>(o, "dns", [](const Json& v) { return Dns::safeDnsFromJson(v); });
  c.geoXUrl = nested<GeoXUrl>(o, "geox-url", [](const Json& v) { return GeoXUrl::safeFormJson(&v); });
  c.geodataLoader = jsonio::field<GeodataLoader>(o, "geodata-loader", d.geodataLoader);
  c.proxyGroups = jsonio::field<std::vector<ProxyGroup>>(o, "proxy-groups");
  c.rule = jsonio::field<Texts>(o, "rule");
  c.globalUa = jsonio::optional<QString>(o, "global-ua");
  c.externalController = jsonio::field<ExternalControllerStatus>(o, "external-controller", d.externalController);
  // Stays none when missing. No secret is made while reading; that is left to the caller, through
  // hasSecret and newSecret.
  c.secret = jsonio::optional<QString>(o, "secret");
  c.hosts = jsonio::field<TextMap>(o, "hosts");
  return c;
}

// Carries the secret in full, where toString puts a placeholder, so this JSON must not be used for
// log lines.
Json KarvoConfig::toJson() const {
  return {
      {"mixed-port", mixedPort},
      {"socks-port", socksPort},
      {"port", port},
      {"redir-port", redirPort},
      {"tproxy-port", tproxyPort},
      {"mode", jsonio::write(mode)},
      {"allow-lan", allowLan},
      {"log-level", jsonio::write(logLevel)},
      {"ipv6", ipv6},
      {"find-process-mode", jsonio::write(findProcessMode)},
      {"keep-alive-interval", keepAliveInterval},
      {"unified-delay", unifiedDelay},
      {"tcp-concurrent", tcpConcurrent},
      {"tun", tun.toJson()},
      {"dns", dns.toJson()},
      {"geox-url", geoXUrl.toJson()},
      {"geodata-loader", jsonio::write(geodataLoader)},
      {"proxy-groups", jsonio::write(proxyGroups)},
      {"rule", jsonio::write(rule)},
      {"global-ua", jsonio::write(globalUa)},
      {"external-controller", jsonio::write(externalController)},
      {"secret", jsonio::write(secret)},
      {"hosts", hosts.toJson()},
  };
}

QString KarvoConfig::toString() const {
  return TextForm(QStringLiteral("KarvoConfig"))
      .add("mixedPort", mixedPort)
      .add("socksPort", socksPort)
      .add("port", port)
      .add("redirPort", redirPort)
      .add("tproxyPort", tproxyPort)
      .add("mode", mode)
      .add("allowLan", allowLan)
      .add("logLevel", logLevel)
      .add("ipv6", ipv6)
      .add("findProcessMode", findProcessMode)
      .add("keepAliveInterval", keepAliveInterval)
      .add("unifiedDelay", unifiedDelay)
      .add("tcpConcurrent", tcpConcurrent)
      .add("tun", tun)
      .add("dns", dns)
      .add("geoXUrl", geoXUrl)
      .add("geodataLoader", geodataLoader)
      .add("proxyGroups", proxyGroups)
      .add("rule", rule)
      .add("globalUa", globalUa)
      .add("externalController", externalController)
      // The secret itself never reaches a text form (log lines are made of them).
      .add("secret", secret ? QStringLiteral("<set>") : QString())
      .add("hosts", hosts)
      .str();
}

QString KarvoConfig::newSecret() {
  std::array<quint32, 4> words{};
  // Fills the four 32-bit words from the operating system's generator, which needs no seeding.
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  QString text;
  // The padding to 8 digits matters: the word 0x1f becomes "0000001f". Without it a small word
  // would leave the text shorter than 32 digits, and hasSecret would reject it.
  for (const auto word : words) text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
  return text;
}

bool KarvoConfig::hasSecret() const {
  // Stops on none before secret is dereferenced below. A text of 31 characters is too short, 32 is
  // enough, and there is no upper limit.
  if (!secret || secret->size() < 32) return false;
  // A single other character, such as a dash between digit groups, makes the answer false. Both
  // letter cases pass, though newSecret writes lower case.
  return std::all_of(secret->begin(), secret->end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); });
}
