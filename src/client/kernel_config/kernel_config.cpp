/*
 * Builds the configuration the kernel runs with from a profile and the app's settings, writes it
 * to config.yaml and has the kernel load it. setupConfig drives the path: makeRealConfig fetches
 * the profile through getProfileConfig, runs the overwrite script when there is one and lets
 * mergeConfig lay the settings over the result on a worker thread. The merged map is then encoded
 * and written atomically on another worker before the kernel is told. The inputs travel by value,
 * so a set-up works on a snapshot of the settings. Once the file is replaced, a newer request, an
 * exception or a non-empty reply from the kernel has the former content put back.
 */
#include "kernel_config/kernel_config.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iterator>
#include <array>
#include <exception>
#include <set>

#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/file_reasons.h"
#include "common/package_info.h"
#include "common/worker_result.h"
#include "base/string_ext.h"
#include "base/url_safety.h"
#include "common/yaml.h"
#include "core/controller.h"
#include "l10n/reason_texts.h"
#include "platform/atomic_file.h"

namespace {

// Added and searched for as exact text in mergeDns, so both places have to share this one
// spelling.
constexpr auto kSystemDns = "system://";
constexpr auto kLoopback = "127.0.0.1";

// Console-only progress lines, with URLs redacted.
void debugLine(const QString& text) { qDebug().noquote() << redactUrls(text); }

// toStdString gives UTF-8, which Json needs: invalid bytes in a string would make a plain dump
// throw.
std::string str(const QString& text) { return text.toStdString(); }

// Starting from Json::array() makes an empty list come out as [] and not as null.
Json texts(const std::vector<QString>& values) {
  Json list = Json::array();
  for (const auto& value : values) list.push_back(str(value));
  return list;
}

template <class E>
std::string nameOf(E value) {
  return std::string(enumName(value));
}

// The text form of a scalar: a number 443 becomes "443".
std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Compact output without indentation. Invalid UTF-8 inside a nested value is replaced instead of
  // throwing, and true or null become "true" and "null".
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A list read as texts; an absent (or null) list is empty.
std::vector<std::string> textList(const Json& map, const char* key, const char* where) {
  std::vector<std::string> values;
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return values;
  // Anything but a list is refused rather than guessed at. `where` is the path shown to the user,
  // so a text under the DNS name servers is reported as "dns.nameserver must be a list".
  if (!it->is_array()) throw KernelConfigError(KernelConfigError::Cause::needsList, where);
  values.reserve(it->size());
  for (const auto& item : *it) values.push_back(textOf(item));
  return values;
}

// The map under `key`, made an empty map first when missing or not a map. A
// key that exists keeps its place.
Json& mapAt(Json& map, const char* key) {
  // A missing key comes out of operator[] as null, so the one test below covers both a missing and
  // a wrongly typed value. The reference points into `map`: finish with it before adding other
  // keys there, as an insertion may move the elements.
  Json& value = map[key];
  if (!value.is_object()) value = Json::object();
  return value;
}

// Settings stored by versions whose fields took line breaks reach the kernel
// one line per text: a list's entry of several lines stands for its lines
// (StringExtension::entriesByLine), a map value's lines are more of its
// addresses; a single text of several lines names nothing the kernel could
// use, so a map entry under such a key is left out and a setting falls back to
// its default. A text of one line with a break at its end is that line.
std::optional<QString> oneLine(const QString& text) {
  if (!StringExtension::hasLineBreak(text)) return text;
  const QStringList lines = StringExtension::linesOf(text);
  // No line at all is refused just like several, so front() is reached with exactly one element.
  if (lines.size() != 1) return std::nullopt;
  return lines.front();
}

// An empty text has no line break, so it is kept as it is and does not turn into the fallback.
QString oneLineOr(const QString& text, const QString& fallback) { return oneLine(text).value_or(fallback); }

// Hosts and name-server policy values: several addresses separated by commas,
// blanks, semicolons or line breaks become a list; one address stays the text
// as written.
Json splitValue(QString value) {
  if (StringExtension::hasLineBreak(value)) value = StringExtension::linesOf(value).join(QLatin1Char(' '));
  const QStringList parts = StringExtension::splitByMultipleSeparators(value);
  if (parts.size() <= 1) return str(value);
  Json list = Json::array();
  for (const auto& part : parts) list.push_back(str(part));
  return list;
}

// A map of names to addresses (hosts, name-server policy) as the kernel reads it.
Json addressMap(const TextMap& map) {
  Json written = Json::object();
  for (const auto& [key, value] : map) {
    // Two keys that differ by a break at the end become the same name, and the one iterated last
    // wins.
    if (const auto name = oneLine(key)) written[str(*name)] = splitValue(value);
  }
  return written;
}

// Works on its own copy and leaves nameserverPolicy alone: mergeDns writes that map through
// addressMap.
Dns oneLineDns(Dns dns) {
  const Dns defaults;
  dns.listen = oneLineOr(dns.listen, defaults.listen);
  dns.fakeIpRange = oneLineOr(dns.fakeIpRange, defaults.fakeIpRange);
  dns.fallbackFilter.geoipCode = oneLineOr(dns.fallbackFilter.geoipCode, defaults.fallbackFilter.geoipCode);
  // Pointers let the loop rewrite the members in place. A new list of texts in Dns has to be named
  // here as well, or its entries of several lines reach the kernel unsplit.
  for (auto* list : {&dns.defaultNameserver, &dns.fakeIpFilter, &dns.nameserver, &dns.fallback,
                     &dns.proxyServerNameserver, &dns.fallbackFilter.geosite, &dns.fallbackFilter.ipcidr,
                     &dns.fallbackFilter.domain})
    *list = StringExtension::entriesByLine(*list);
  return dns;
}

// Each address falls back by itself, so one unusable entry does not reset the other three.
GeoXUrl oneLineGeoXUrl(GeoXUrl urls) {
  const GeoXUrl defaults;
  urls.mmdb = oneLineOr(urls.mmdb, defaults.mmdb);
  urls.asn = oneLineOr(urls.asn, defaults.asn);
  urls.geoip = oneLineOr(urls.geoip, defaults.geoip);
  urls.geosite = oneLineOr(urls.geosite, defaults.geosite);
  return urls;
}

// Whether a listen address's host stands for every interface: the any-address
// of IPv4 or IPv6 in any spelling ("0.0.0.0", "::", "[0:0::0]", the IPv4-mapped
// "::ffff:0.0.0.0"), an empty host (":1053") or "*".
bool everyInterface(QString host) {
  host = host.trimmed();
  if (host.isEmpty() || host == QLatin1String("*")) return true;
  // QHostAddress parses the bare address, so the brackets that set an IPv6 host apart from its
  // port are taken off first.
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  QHostAddress address;
  // A host name such as "localhost" does not parse as an address and so does not count as every
  // interface.
  if (!address.setAddress(host)) return false;
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped) return v4 == 0;
  return address.protocol() == QAbstractSocket::IPv6Protocol && address.isEqual(QHostAddress::AnyIPv6);
}

// A listen address on every interface moved to loopback with its port; none
// for any other address.
std::optional<std::string> loopbackListen(const std::string& listen) {
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  if (!everyInterface(QString::fromStdString(listen.substr(0, colon)))) return std::nullopt;
  return std::string(kLoopback) + listen.substr(colon);
}

// Gives each http provider a file of its own under the profile's directory, replacing a path the
// profile chose. The name is the MD5 of the URL, so a changed URL gets a new file, and two
// providers of one kind with the same URL share one. `kind` keeps proxy and rule files apart.
void setProviderPaths(Json& map, const char* key, const char* kind, const MergeInputs& in) {
  const auto providers = map.find(key);
  if (providers == map.end() || !providers->is_object()) return;
  for (auto& [name, provider] : providers->items()) {
    if (!provider.is_object()) continue;
    const auto type = provider.find("type");
    const auto url = provider.find("url");
    // Providers of another type keep their path. A type that is not a text compares unequal to
    // "http" and is skipped too.
    if (type == provider.end() || *type != "http" || url == provider.end() || url->is_null()) continue;
    const QString md5 = StringExtension::toMd5(QString::fromStdString(textOf(*url)));
    // Comes after the last use of `url`, because adding "path" may invalidate iterators into the
    // provider.
    provider["path"] = str(QDir::toNativeSeparators(
        in.profilesPath + QStringLiteral("/providers/") + in.profileId + QLatin1Char('/') +
        QLatin1String(kind) + QLatin1Char('/') + md5));
  }
}

// Decides whose DNS section counts. The settings replace the profile's section as a whole when the
// override is on or the profile does not enable DNS itself; otherwise the profile's section stays,
// and the two steps after that still apply to it.
void mergeDns(Json& map, const MergeInputs& in) {
  const KarvoConfig& patch = in.patch;
  Json& profileDns = mapAt(map, "dns");
  const auto enable = profileDns.find("enable");
  // Needs a real boolean true: a missing key, false or a text such as "yes" counts as not enabled.
  const bool profileEnabled = enable != profileDns.end() && enable->is_boolean() && enable->get<bool>();
  if (in.overrideDns || !profileEnabled) {
    Dns dns = oneLineDns(patch.dns);
    // Added even when appendSystemDns is off. With it on, the search further down finds this entry
    // and adds no second one.
    if (!profileEnabled) dns.nameserver.emplace_back(QString::fromLatin1(kSystemDns));
    Json written = dns.toJson();
    // Replaces whatever toJson wrote for the policy, so that values with several addresses become
    // lists.
    written["nameserver-policy"] = addressMap(dns.nameserverPolicy);
    profileDns = std::move(written);
  }
  if (in.appendSystemDns) {
    // Throws when the profile holds a single text here instead of a list.
    auto nameservers = textList(profileDns, "nameserver", "dns.nameserver");
    if (std::find(nameservers.begin(), nameservers.end(), kSystemDns) == nameservers.end()) {
      nameservers.emplace_back(kSystemDns);
      profileDns["nameserver"] = nameservers;
    }
  }
  // The DNS listener stays on this machine unless the LAN may reach the proxy.
  if (!patch.allowLan) {
    const auto listen = profileDns.find("listen");
    if (listen != profileDns.end() && listen->is_string())
      if (const auto local = loopbackListen(listen->get<std::string>())) *listen = *local;
  }
}

// As a target, MATCH is a placeholder for the target of the profile's own MATCH rule, which
// mergeRules looks up.
bool isMatchTarget(const std::optional<QString>& target) {
  return target && target->compare(QStringLiteral("MATCH"), Qt::CaseInsensitive) == 0;
}

// Puts the added rules before the profile's, so that a catch-all MATCH rule of the profile does
// not come ahead of them.
void mergeRules(Json& map, const MergeInputs& in) {
  // The lines are copied out before the key is erased. A "rules" value that is not a list throws
  // here.
  std::vector<std::string> profileRules = textList(map, "rules", "rules");
  map.erase("rules");

  // A rule stored with a line break (the rule dialog of older versions took
  // one) names no rule the kernel could read: it is left out.
  std::vector<Rule> added;
  added.reserve(in.addedRules.size());
  std::copy_if(in.addedRules.begin(), in.addedRules.end(), std::back_inserter(added),
               [](const Rule& rule) { return !StringExtension::hasLineBreak(rule.value); });

  Json rules = Json::array();
  if (!added.empty()) {
    // Runs parallel to `added`: parsed[i] belongs to added[i], so nothing may be dropped from one
    // of them alone.
    std::vector<ParsedRule> parsed;
    parsed.reserve(added.size());
    for (const auto& rule : added) parsed.push_back(ParsedRule::parseString(rule.value));

    std::optional<QString> matchTarget;
    // The profile's rules, which can be many, are parsed only when an added rule uses the
    // placeholder.
    if (std::any_of(parsed.begin(), parsed.end(), [](const ParsedRule& r) { return isMatchTarget(r.ruleTarget); })) {
      // Searched from the end, so the last MATCH rule with a target decides. If that target is
      // "Proxy", an added rule whose target is MATCH is written with the target "Proxy".
      for (auto line = profileRules.rbegin(); line != profileRules.rend(); ++line) {
        const ParsedRule rule = ParsedRule::parseString(QString::fromStdString(*line));
        if (rule.ruleAction == RuleAction::MATCH && rule.ruleTarget && !rule.ruleTarget->isEmpty()) {
          matchTarget = rule.ruleTarget;
          break;
        }
      }
    }
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      if (matchTarget && isMatchTarget(parsed[i].ruleTarget)) {
        ParsedRule retargeted = parsed[i];
        retargeted.ruleTarget = matchTarget;
        rules.push_back(str(retargeted.value()));
      } else {
        // Written as stored, not rebuilt from the parsed form, so the user's text reaches the
        // kernel unchanged.
        rules.push_back(str(added[i].value));
      }
    }
  }
  for (auto& line : profileRules) rules.push_back(std::move(line));
  // Set even without any rule, which turns the null that getProfileConfig may leave into an empty
  // list.
  map["rules"] = std::move(rules);
}

// Names the keys and leaves out the values, so that proxies and secrets stay out of the progress
// lines.
QString keysText(const Json& map) {
  QStringList keys;
  for (const auto& [key, value] : map.items()) keys << QString::fromStdString(key);
  return QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Carries a worker's result or its exception back as a plain value; the coroutine that awaited it
// rethrows. `value` means something only while `error` is null.
template <class T>
struct Outcome {
  T value{};
  std::exception_ptr error;
};

struct WriteOutcome {
  // Why the text could not be made (the YAML writer's own fault).
  QString encodeError;
  // Keeps its initial state when encoding failed, so encodeError has to be checked first.
  platform::FileWriteResult write;
  // True with no `previous` means there was a file that could not be read; restoreConfigFile then
  // neither removes nor rewrites it.
  bool existed = false;
  // The former content, when it could be read.
  std::optional<QByteArray> previous;
  // What this set-up wrote.
  QByteArray written;
};

// Puts the former `config.yaml` back (or removes a new one that had none before),
// but only while the file still holds what this set-up wrote: a file written or
// removed since then is newer than the one to put back.
void restoreConfigFile(const QString& path, const WriteOutcome& outcome) {
  // A file that no longer opens counts as changed and is left alone. The handle is closed before
  // the file is removed or replaced, since Windows refuses that for an open file.
  QFile current(path);
  if (!current.open(QIODevice::ReadOnly) || current.readAll() != outcome.written) return;
  current.close();
  if (!outcome.existed) {
    QFile::remove(path);
    return;
  }
  if (!outcome.previous) return;
  // A failure here is logged and not thrown, because the caller is already about to report why the
  // set-up ended.
  if (const auto written = platform::writeFileAtomically(path, *outcome.previous); !written)
    qWarning().noquote() << QStringLiteral("the former config.yaml could not be put back:") << written.error;
}

}  // namespace

// Gathers everything up front, so settings changed while a set-up runs do not reach it. `patch`
// and `setupState` are used as given, even where `config` holds other values.
KernelConfigInputs KernelConfigInputs::fromSettings(const Config& config, const KarvoConfig& patch,
                                                    const SetupState& setupState) {
  KernelConfigInputs inputs;
  inputs.patch = patch;
  inputs.setupState = setupState;
  inputs.userAgent = PackageInfoExtension::ua();
  inputs.appendSystemDns = config.networkProps.appendSystemDns;
  inputs.routeMode = config.networkProps.routeMode;
  inputs.overrideDns = config.overrideDns;
  inputs.profilesPath = appPath().profilesPath();
  inputs.configFilePath = appPath().configFilePath();
  inputs.setupParams = kernelconfig::getSetupParams(config);
  return inputs;
}

// The message is the English what(); `key` goes into it for a value that is not a list, as in
// "rules must be a list".
KernelConfigError::KernelConfigError(Cause cause, const std::string& key)
    : std::runtime_error(cause == Cause::notMap                    ? std::string("the profile's configuration is not a map")
                         : cause == Cause::controlApiWithoutSecret ? std::string("the control API is open but no secret is stored for it")
                                                                   : key + " must be a list"),
      cause_(cause),
      key_(key) {}

QString KernelConfigError::told() const {
  switch (cause_) {
    case Cause::notMap:
      return reason_texts::configNotMap();
    case Cause::controlApiWithoutSecret:
      return reason_texts::controlApiWithoutSecret();
    case Cause::needsList:
      return reason_texts::configNeedsList(QString::fromStdString(key_));
    case Cause::told:
      // The message was already put into the user's words when it was thrown, so what() below is
      // returned as it is.
      break;
  }
  return QString::fromUtf8(what());
}

namespace kernelconfig {

// A profile that cannot be found still gives a state: the id as passed, no script, and the global
// rules with none disabled.
SetupState getSetupState(const Config& config, const std::optional<QString>& profileId) {
  const auto profile = ProfilesExt::getProfile(config.profiles, profileId);
  SetupState state;
  state.profileId = profileId;
  if (profile) {
    if (const auto script = ScriptsExt::get(config.scripts, profile->overwrite.scriptOverwrite.scriptId))
      state.scriptContent = script->content;
    if (profile->lastUpdateDate) state.profileLastUpdateDate = profile->lastUpdateDate->millisecondsSinceEpoch();
    state.overwriteType = profile->overwrite.type;
  }
  const StandardOverwrite standard = profile ? profile->overwrite.standardOverwrite : StandardOverwrite{};
  state.addedRules = standard.addedRules;
  const std::set<QString> disabled(standard.disabledRuleIds.begin(), standard.disabledRuleIds.end());
  // Global rules follow the profile's own: with p1 in the profile and global r1 and r2, of which
  // r2 is disabled, the list is p1, r1.
  for (const auto& rule : config.rules)
    if (!disabled.contains(rule.id)) state.addedRules.push_back(rule);
  // The merge takes its DNS settings from KernelConfigInputs, so changing these two does not
  // change the file written.
  state.overrideDns = config.overrideDns;
  state.dns = config.patchKarvoConfig.dns;
  return state;
}

SetupParams getSetupParams(const Config& config) {
  SetupParams params;
  if (const auto profile = ConfigExt::currentProfile(config)) params.selectedMap = profile->selectedMap;
  params.testUrl = oneLineOr(config.appSetting.testUrl, AppSettingProps::defaultTestUrl());
  return params;
}

// Lays the settings over the profile: keys set here replace the profile's, and keys not touched,
// such as its proxies, pass through. It runs on a worker, so it must keep to its two arguments.
Json mergeConfig(Json map, const MergeInputs& in) {
  if (!map.is_object()) throw KernelConfigError(KernelConfigError::Cause::notMap);
  // Checked before setProviderPaths makes the id part of a directory path.
  if (!AppPath::isValidProfileId(in.profileId)) throw InvalidProfileIdError(in.profileId);
  const KarvoConfig& patch = in.patch;

  map["external-controller"] = std::string(enumJsonName(patch.externalController));
  if (patch.externalController == ExternalControllerStatus::open) {
    // An open control API never goes without the stored secret.
    if (!patch.hasSecret()) throw KernelConfigError(KernelConfigError::Cause::controlApiWithoutSecret);
    map["secret"] = str(*patch.secret);
  }
  // These three are emptied so that the profile's own values do not reach the kernel.
  map["external-ui"] = "";
  map["interface-name"] = "";
  map["external-ui-url"] = "";
  map["tcp-concurrent"] = patch.tcpConcurrent;
  map["unified-delay"] = patch.unifiedDelay;
  map["ipv6"] = patch.ipv6;
  map["log-level"] = nameOf(patch.logLevel);
  map["keep-alive-interval"] = patch.keepAliveInterval;
  map["mixed-port"] = patch.mixedPort;
  map["port"] = patch.port;
  map["socks-port"] = patch.socksPort;
  map["redir-port"] = patch.redirPort;
  map["tproxy-port"] = patch.tproxyPort;
  map["find-process-mode"] = nameOf(patch.findProcessMode);
  map["allow-lan"] = patch.allowLan;
  map["mode"] = nameOf(patch.mode);

  // The profile's other tun keys survive, as the map is kept and single entries are replaced.
  // patch.tun has already been adapted to the route mode by makeRealConfig.
  Json& tun = mapAt(map, "tun");
  tun["enable"] = patch.tun.enable;
  tun["device"] = str(patch.tun.device);
  tun["dns-hijack"] = texts(patch.tun.dnsHijack);
  tun["stack"] = nameOf(patch.tun.stack);
  tun["route-address"] = texts(patch.tun.routeAddress);
  tun["auto-route"] = patch.tun.autoRoute;

  map["geodata-loader"] = nameOf(patch.geodataLoader);

  // The kernel reads sniffing ports as texts.
  if (const auto sniffer = map.find("sniffer"); sniffer != map.end() && sniffer->is_object()) {
    if (const auto sniff = sniffer->find("sniff"); sniff != sniffer->end() && sniff->is_object()) {
      for (auto& [protocol, settings] : sniff->items()) {
        if (!settings.is_object()) continue;
        const auto ports = settings.find("ports");
        if (ports == settings.end() || !ports->is_array()) continue;
        // Ranges are texts already, so [80, "8080-8880"] becomes ["80", "8080-8880"].
        Json portTexts = Json::array();
        for (const auto& port : *ports) portTexts.push_back(textOf(port));
        *ports = std::move(portTexts);
      }
    }
  }

  mapAt(map, "profile");
  setProviderPaths(map, "proxy-providers", "proxies", in);
  setProviderPaths(map, "rule-providers", "rules", in);
  // Selections come back through the set-up parameters.
  mapAt(map, "profile")["store-selected"] = false;
  map["geox-url"] = oneLineGeoXUrl(patch.geoXUrl).toJson();
  map["global-ua"] = str(patch.globalUa.value_or(in.userAgent));

  Json& hosts = mapAt(map, "hosts");
  // Kept in a variable because items() refers to it; a temporary could be gone before the loop
  // runs. The profile's hosts stay, and the settings win where both have a name.
  Json patchHosts = addressMap(patch.hosts);
  for (auto& [host, value] : patchHosts.items()) hosts[host] = std::move(value);

  mergeDns(map, in);
  mergeRules(map, in);
  return map;
}

QCoro::Task<Json> getProfileConfig(CoreController& core, QString profileId) {
  Json config = co_await core.getConfig(profileId);
  // The kernel names the rule list "rule".
  Json rules = config.contains("rule") ? std::move(config["rule"]) : Json(nullptr);
  config["rules"] = std::move(rules);
  config.erase("rule");
  co_return config;
}

// `inputs` is taken by value because the coroutine suspends: `state` refers into that copy, which
// lives as long as the coroutine does. `core` is a reference, so the caller has to keep it alive
// until the task ends.
QCoro::Task<Json> makeRealConfig(CoreController& core, KernelConfigInputs inputs) {
  const SetupState& state = inputs.setupState;
  const QString profileId = state.profileId.value_or(QString());
  debugLine(QStringLiteral("[GlobalState] makeRealConfig 开始: profileId=") + profileId);
  // Without a profile the kernel is not asked and nothing is merged; setupConfig goes on to write
  // the empty map.
  if (profileId.isEmpty()) {
    debugLine(QStringLiteral("[GlobalState] profileId 为空，返回空配置 {}"));
    co_return Json::object();
  }
  debugLine(QStringLiteral("[GlobalState] 开始获取 profileConfig..."));
  Json profile = co_await getProfileConfig(core, profileId);
  debugLine(QStringLiteral("[GlobalState] getProfileConfig 返回: configMap.keys=") + keysText(profile));

  const bool byScript = state.overwriteType == OverwriteType::script;
  MergeInputs merge;
  merge.patch = inputs.patch;
  merge.patch.tun = TunExt::getRealTun(inputs.patch.tun, inputs.routeMode);
  // With a script the added rules are left out: the script takes their place.
  if (!byScript) merge.addedRules = state.addedRules;
  merge.userAgent = inputs.userAgent;
  merge.appendSystemDns = inputs.appendSystemDns;
  merge.overrideDns = inputs.overrideDns;
  merge.profilesPath = inputs.profilesPath;
  merge.profileId = profileId;

  // Runs before the merge, so the settings win over what the script returns. A missing or empty
  // script leaves the profile as it was.
  if (byScript && state.scriptContent && !state.scriptContent->isEmpty())
    profile = co_await handleEvaluate(*state.scriptContent, std::move(profile), inputs.scriptLimits);

  // Lambdas are made outside `co_await` expressions (GCC 12 destroys such temporaries twice).
  auto work = [profile = std::move(profile), merge = std::move(merge)]() mutable -> Outcome<Json> {
    // Exceptions are caught on the worker and handed back as a value, then sorted out after the
    // await.
    try {
      return {mergeConfig(std::move(profile), merge), nullptr};
    } catch (...) {
      return {Json(), std::current_exception()};
    }
  };
  auto merging = takeWorkerResult(QtConcurrent::run(std::move(work)));
  Outcome<Json> merged = co_await std::move(merging);
  if (merged.error) {
    try {
      std::rethrow_exception(merged.error);
    } catch (const KernelConfigError& e) {
      // A message already in the user's words goes on unchanged, and the other causes are turned
      // into such a message. Exceptions of another type, such as InvalidProfileIdError, pass this
      // handler by.
      if (e.cause() == KernelConfigError::Cause::told) throw;
      throw KernelConfigError(e.told().toStdString());
    }
  }
  co_return std::move(merged.value);
}

// An encoding error returns before the file is touched, so the former content stays.
QString writeConfigFile(const QString& path, const Json& config) {
  std::string text;
  try {
    text = yaml().encode(config);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return writeConfigText(path, text).error;
}

platform::FileWriteResult writeConfigText(const QString& path, const std::string& text) {
  // The view does not copy `text`; that is enough because the write finishes before this returns.
  return platform::writeFileAtomically(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// Returns the kernel's reply, where an empty one means the configuration was taken. `superseded`
// is asked before the file is written and again before the kernel is told, so an outdated set-up
// stops at either point.
QCoro::Task<QString> setupConfig(CoreController& core, KernelConfigInputs inputs, std::function<bool()> superseded) {
  // An empty function counts as not superseded.
  const auto isSuperseded = [&superseded] { return superseded && superseded(); };
  debugLine(QStringLiteral("[GlobalState] setupConfig 开始: profileId=") +
            inputs.setupState.profileId.value_or(QString()));
  // `inputs` is copied, not moved, because the path and the set-up parameters are needed further
  // down.
  Json config = co_await makeRealConfig(core, inputs);
  const auto proxies = config.find("proxies");
  const auto proxyCount = proxies != config.end() && proxies->is_array() ? proxies->size() : 0;
  debugLine(QStringLiteral("[GlobalState] makeRealConfig 返回: config.keys=") + keysText(config) +
            QStringLiteral(", proxies.length=") + QString::number(proxyCount));
  const QString path = inputs.configFilePath;
  debugLine(QStringLiteral("[GlobalState] configFilePath=") + path);
  // Nothing has been written yet, so there is nothing to put back.
  if (isSuperseded()) throw SetupSupersededError();

  auto write = [path, config = std::move(config)] {
    WriteOutcome outcome;
    std::string text;
    try {
      text = yaml().encode(config);
    } catch (const std::exception& e) {
      outcome.encodeError = QString::fromUtf8(e.what());
      return outcome;
    }
    // The old content is read before the write replaces it; restoreConfigFile has no other source
    // for it.
    QFile old(path);
    outcome.existed = old.exists();
    if (outcome.existed && old.open(QIODevice::ReadOnly)) outcome.previous = old.readAll();
    outcome.write = writeConfigText(path, text);
    outcome.written = QByteArray::fromStdString(text);
    return outcome;
  };
  auto writing = QtConcurrent::run(std::move(write));
  const WriteOutcome written = co_await writing;
  if (!written.encodeError.isEmpty()) throw KernelConfigError(written.encodeError.toStdString());
  if (!written.write) {
    debugLine(QStringLiteral("[GlobalState] 写入 config.yaml 失败: ") + written.write.error);
    throw KernelConfigError(fileWriteFailureText(path, written.write).toStdString());
  }
  debugLine(QStringLiteral("[GlobalState] config.yaml 写入成功"));
  // A coroutine lambda reads its captures from the closure object, so `restore` has to stay a
  // named variable that outlives each await on it.
  const auto restore = [path, written]() -> QCoro::Task<> {
    auto restoring = QtConcurrent::run([path, written] { restoreConfigFile(path, written); });
    co_await restoring;
  };
  if (isSuperseded()) {
    co_await restore();
    throw SetupSupersededError();
  }

  QString reply;
  // co_await is not allowed inside a catch handler, so the exception is kept here and rethrown
  // after the file has been put back.
  std::exception_ptr failure;
  try {
    reply = co_await core.setupConfig(inputs.setupParams);
  } catch (...) {
    failure = std::current_exception();
  }
  // A configuration the kernel did not take leaves the file it runs with.
  if (failure || !reply.isEmpty()) co_await restore();
  if (failure) std::rethrow_exception(failure);
  debugLine(QStringLiteral("[GlobalState] coreController.setupConfig 返回: ") + reply);
  co_return reply;
}

// Returns nothing on success; a failed write is thrown with a text that names the path, which is
// why the worker gets a copy of it.
QCoro::Task<> genValidateFileFormBytes(QString path, QByteArray bytes) {
  // The lambda is made outside the `co_await` expression (GCC 12 destroys such temporaries twice).
  auto write = [path, bytes] { return CoreController::writeCheckFile(path, bytes); };
  auto writing = QtConcurrent::run(std::move(write));
  const platform::FileWriteResult written = co_await writing;
  if (!written) throw KernelConfigError(fileWriteFailureText(path, written).toStdString());
}

QCoro::Task<> genValidateFile(QString path, QString content) {
  auto write = genValidateFileFormBytes(std::move(path), content.toUtf8());
  co_await std::move(write);
}

}  // namespace kernelconfig
