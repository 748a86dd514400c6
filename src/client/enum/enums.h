#pragma once

// Every closed set of values of the client, in declared order, with its names.
// The text form of a value is "Type.name"; its JSON name is what crosses the
// settings document, the kernel configuration and the kernel protocol.

#include <QColor>
#include <QString>
#include <QStringList>
#include <Qt>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "base/enum_traits.h"
#include "base/json_io.h"

// The kernel's outbound mode.
enum class Mode { rule, global, direct };
template <>
struct EnumInfo<Mode> {
  static constexpr std::string_view typeName = "Mode";
  static constexpr std::array entries{EnumEntry{Mode::rule, "rule"}, EnumEntry{Mode::global, "global"},
                                      EnumEntry{Mode::direct, "direct"}};
};

// Kernel and application log levels.
enum class LogLevel { debug, info, warning, error, silent };
template <>
struct EnumInfo<LogLevel> {
  static constexpr std::string_view typeName = "LogLevel";
  static constexpr std::array entries{EnumEntry{LogLevel::debug, "debug"}, EnumEntry{LogLevel::info, "info"},
                                      EnumEntry{LogLevel::warning, "warning"},
                                      EnumEntry{LogLevel::error, "error"},
                                      EnumEntry{LogLevel::silent, "silent"}};
};

// The kernel's DNS enhanced mode.
enum class DnsMode { normal, fakeIp, redirHost, hosts };
template <>
struct EnumInfo<DnsMode> {
  static constexpr std::string_view typeName = "DnsMode";
  static constexpr std::array entries{EnumEntry{DnsMode::normal, "normal"},
                                      EnumEntry{DnsMode::fakeIp, "fakeIp", "fake-ip"},
                                      EnumEntry{DnsMode::redirHost, "redirHost", "redir-host"},
                                      EnumEntry{DnsMode::hosts, "hosts"}};
};

enum class TunStack { gvisor, system, mixed };
template <>
struct EnumInfo<TunStack> {
  static constexpr std::string_view typeName = "TunStack";
  static constexpr std::array entries{EnumEntry{TunStack::gvisor, "gvisor"},
                                      EnumEntry{TunStack::system, "system"},
                                      EnumEntry{TunStack::mixed, "mixed"}};
};

enum class GeodataLoader { standard, memconservative };
template <>
struct EnumInfo<GeodataLoader> {
  static constexpr std::string_view typeName = "GeodataLoader";
  static constexpr std::array entries{EnumEntry{GeodataLoader::standard, "standard"},
                                      EnumEntry{GeodataLoader::memconservative, "memconservative"}};
};

enum class FindProcessMode { always, off };
template <>
struct EnumInfo<FindProcessMode> {
  static constexpr std::string_view typeName = "FindProcessMode";
  static constexpr std::array entries{EnumEntry{FindProcessMode::always, "always"},
                                      EnumEntry{FindProcessMode::off, "off"}};
};

// Whether the kernel's control API listens; the JSON name is the listen address.
enum class ExternalControllerStatus { close, open };
template <>
struct EnumInfo<ExternalControllerStatus> {
  static constexpr std::string_view typeName = "ExternalControllerStatus";
  static constexpr std::array entries{EnumEntry{ExternalControllerStatus::close, "close", ""},
                                      EnumEntry{ExternalControllerStatus::open, "open", "127.0.0.1:9090"}};
};

enum class RouteMode { bypassPrivate, config };
template <>
struct EnumInfo<RouteMode> {
  static constexpr std::string_view typeName = "RouteMode";
  static constexpr std::array entries{EnumEntry{RouteMode::bypassPrivate, "bypassPrivate"},
                                      EnumEntry{RouteMode::config, "config"}};
};

// Proxy-group types as the kernel reports them.
enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };
template <>
struct EnumInfo<GroupType> {
  static constexpr std::string_view typeName = "GroupType";
  static constexpr std::array entries{EnumEntry{GroupType::Selector, "Selector"},
                                      EnumEntry{GroupType::URLTest, "URLTest"},
                                      EnumEntry{GroupType::Fallback, "Fallback"},
                                      EnumEntry{GroupType::LoadBalance, "LoadBalance"},
                                      EnumEntry{GroupType::Relay, "Relay"}};
};

// Rule keywords; the JSON name is the keyword of the rule line, e.g. "DOMAIN-SUFFIX".
enum class RuleAction {
  DOMAIN,
  DOMAIN_SUFFIX,
  DOMAIN_KEYWORD,
  DOMAIN_REGEX,
  GEOSITE,
  IP_CIDR,
  IP_CIDR6,
  IP_SUFFIX,
  IP_ASN,
  GEOIP,
  SRC_GEOIP,
  SRC_IP_ASN,
  SRC_IP_CIDR,
  SRC_IP_SUFFIX,
  DST_PORT,
  SRC_PORT,
  IN_PORT,
  IN_TYPE,
  IN_USER,
  IN_NAME,
  PROCESS_PATH,
  PROCESS_PATH_REGEX,
  PROCESS_NAME,
  PROCESS_NAME_REGEX,
  UID,
  NETWORK,
  DSCP,
  RULE_SET,
  AND,
  OR,
  NOT,
  SUB_RULE,
  MATCH,
};
template <>
struct EnumInfo<RuleAction> {
  using A = RuleAction;
  static constexpr std::string_view typeName = "RuleAction";
  static constexpr std::array entries{
      EnumEntry{A::DOMAIN, "DOMAIN", "DOMAIN"},
      EnumEntry{A::DOMAIN_SUFFIX, "DOMAIN_SUFFIX", "DOMAIN-SUFFIX"},
      EnumEntry{A::DOMAIN_KEYWORD, "DOMAIN_KEYWORD", "DOMAIN-KEYWORD"},
      EnumEntry{A::DOMAIN_REGEX, "DOMAIN_REGEX", "DOMAIN-REGEX"},
      EnumEntry{A::GEOSITE, "GEOSITE", "GEOSITE"},
      EnumEntry{A::IP_CIDR, "IP_CIDR", "IP-CIDR"},
      EnumEntry{A::IP_CIDR6, "IP_CIDR6", "IP-CIDR6"},
      EnumEntry{A::IP_SUFFIX, "IP_SUFFIX", "IP-SUFFIX"},
      EnumEntry{A::IP_ASN, "IP_ASN", "IP-ASN"},
      EnumEntry{A::GEOIP, "GEOIP", "GEOIP"},
      EnumEntry{A::SRC_GEOIP, "SRC_GEOIP", "SRC-GEOIP"},
      EnumEntry{A::SRC_IP_ASN, "SRC_IP_ASN", "SRC-IP-ASN"},
      EnumEntry{A::SRC_IP_CIDR, "SRC_IP_CIDR", "SRC-IP-CIDR"},
      EnumEntry{A::SRC_IP_SUFFIX, "SRC_IP_SUFFIX", "SRC-IP-SUFFIX"},
      EnumEntry{A::DST_PORT, "DST_PORT", "DST-PORT"},
      EnumEntry{A::SRC_PORT, "SRC_PORT", "SRC-PORT"},
      EnumEntry{A::IN_PORT, "IN_PORT", "IN-PORT"},
      EnumEntry{A::IN_TYPE, "IN_TYPE", "IN-TYPE"},
      EnumEntry{A::IN_USER, "IN_USER", "IN-USER"},
      EnumEntry{A::IN_NAME, "IN_NAME", "IN-NAME"},
      EnumEntry{A::PROCESS_PATH, "PROCESS_PATH", "PROCESS-PATH"},
      EnumEntry{A::PROCESS_PATH_REGEX, "PROCESS_PATH_REGEX", "PROCESS-PATH-REGEX"},
      EnumEntry{A::PROCESS_NAME, "PROCESS_NAME", "PROCESS-NAME"},
      EnumEntry{A::PROCESS_NAME_REGEX, "PROCESS_NAME_REGEX", "PROCESS-NAME-REGEX"},
      EnumEntry{A::UID, "UID", "UID"},
      EnumEntry{A::NETWORK, "NETWORK", "NETWORK"},
      EnumEntry{A::DSCP, "DSCP", "DSCP"},
      EnumEntry{A::RULE_SET, "RULE_SET", "RULE-SET"},
      EnumEntry{A::AND, "AND", "AND"},
      EnumEntry{A::OR, "OR", "OR"},
      EnumEntry{A::NOT, "NOT", "NOT"},
      EnumEntry{A::SUB_RULE, "SUB_RULE", "SUB-RULE"},
      EnumEntry{A::MATCH, "MATCH", "MATCH"},
  };
};


// The built-in targets offered by the rule editor.
enum class RuleTarget { DIRECT, REJECT, MATCH };
template <>
struct EnumInfo<RuleTarget> {
  static constexpr std::string_view typeName = "RuleTarget";
  static constexpr std::array entries{EnumEntry{RuleTarget::DIRECT, "DIRECT"},
                                      EnumEntry{RuleTarget::REJECT, "REJECT"},
                                      EnumEntry{RuleTarget::MATCH, "MATCH"}};
};

enum class OverrideRuleType { override, added };
template <>
struct EnumInfo<OverrideRuleType> {
  static constexpr std::string_view typeName = "OverrideRuleType";
  static constexpr std::array entries{EnumEntry{OverrideRuleType::override, "override"},
                                      EnumEntry{OverrideRuleType::added, "added"}};
};

enum class OverwriteType { standard, script };
template <>
struct EnumInfo<OverwriteType> {
  static constexpr std::string_view typeName = "OverwriteType";
  static constexpr std::array entries{EnumEntry{OverwriteType::standard, "standard"},
                                      EnumEntry{OverwriteType::script, "script"}};
};

// Methods of the kernel line protocol; each name is also its wire name.
enum class ActionMethod {
  message,
  initKarvo,
  getIsInit,
  forceGc,
  shutdown,
  validateConfig,
  updateConfig,
  getConfig,
  getProxies,
  changeProxy,
  getTraffic,
  getTotalTraffic,
  resetTraffic,
  asyncTestDelay,
  getConnections,
  closeConnections,
  resetConnections,
  closeConnection,
  getExternalProviders,
  getExternalProvider,
  updateGeoData,
  updateExternalProvider,
  sideLoadExternalProvider,
  startLog,
  stopLog,
  startListener,
  stopListener,
  getCountryCode,
  getMemory,
  crash,
  setupConfig,
  deleteFile,
  setState,
  startTun,
  stopTun,
  getRunTime,
  updateDns,
  getAndroidVpnOptions,
  getCurrentProfileName,
};
template <>
struct EnumInfo<ActionMethod> {
  using M = ActionMethod;
  static constexpr std::string_view typeName = "ActionMethod";
  static constexpr std::array entries{
      EnumEntry{M::message, "message"},
      EnumEntry{M::initKarvo, "initKarvo"},
      EnumEntry{M::getIsInit, "getIsInit"},
      EnumEntry{M::forceGc, "forceGc"},
      EnumEntry{M::shutdown, "shutdown"},
      EnumEntry{M::validateConfig, "validateConfig"},
      EnumEntry{M::updateConfig, "updateConfig"},
      EnumEntry{M::getConfig, "getConfig"},
      EnumEntry{M::getProxies, "getProxies"},
      EnumEntry{M::changeProxy, "changeProxy"},
      EnumEntry{M::getTraffic, "getTraffic"},
      EnumEntry{M::getTotalTraffic, "getTotalTraffic"},
      EnumEntry{M::resetTraffic, "resetTraffic"},
      EnumEntry{M::asyncTestDelay, "asyncTestDelay"},
      EnumEntry{M::getConnections, "getConnections"},
      EnumEntry{M::closeConnections, "closeConnections"},
      EnumEntry{M::resetConnections, "resetConnections"},
      EnumEntry{M::closeConnection, "closeConnection"},
      EnumEntry{M::getExternalProviders, "getExternalProviders"},
      EnumEntry{M::getExternalProvider, "getExternalProvider"},
      EnumEntry{M::updateGeoData, "updateGeoData"},
      EnumEntry{M::updateExternalProvider, "updateExternalProvider"},
      EnumEntry{M::sideLoadExternalProvider, "sideLoadExternalProvider"},
      EnumEntry{M::startLog, "startLog"},
      EnumEntry{M::stopLog, "stopLog"},
      EnumEntry{M::startListener, "startListener"},
      EnumEntry{M::stopListener, "stopListener"},
      EnumEntry{M::getCountryCode, "getCountryCode"},
      EnumEntry{M::getMemory, "getMemory"},
      EnumEntry{M::crash, "crash"},
      EnumEntry{M::setupConfig, "setupConfig"},
      EnumEntry{M::deleteFile, "deleteFile"},
      EnumEntry{M::setState, "setState"},
      EnumEntry{M::startTun, "startTun"},
      EnumEntry{M::stopTun, "stopTun"},
      EnumEntry{M::getRunTime, "getRunTime"},
      EnumEntry{M::updateDns, "updateDns"},
      EnumEntry{M::getAndroidVpnOptions, "getAndroidVpnOptions"},
      EnumEntry{M::getCurrentProfileName, "getCurrentProfileName"},
  };
};

// Kinds of events pushed by the kernel.
enum class CoreEventType { log, delay, request, loaded, crash };
template <>
struct EnumInfo<CoreEventType> {
  static constexpr std::string_view typeName = "CoreEventType";
  static constexpr std::array entries{
      EnumEntry{CoreEventType::log, "log"}, EnumEntry{CoreEventType::delay, "delay"},
      EnumEntry{CoreEventType::request, "request"}, EnumEntry{CoreEventType::loaded, "loaded"},
      EnumEntry{CoreEventType::crash, "crash"}};
};

// Result kind of kernel results and of Result<T>. In JSON it is the number 0
// (success) or -1 (error); see JsonCodec<ResultType> below.
enum class ResultType { success, error };
template <>
struct EnumInfo<ResultType> {
  static constexpr std::string_view typeName = "ResultType";
  static constexpr std::array entries{EnumEntry{ResultType::success, "success", "0"},
                                      EnumEntry{ResultType::error, "error", "-1"}};
};

template <>
struct JsonCodec<ResultType> {
  static constexpr int kSuccess = 0;
  static constexpr int kError = -1;

  static ResultType read(const Json& json) {
    switch (JsonCodec<int>::read(json)) {
      case kSuccess: return ResultType::success;
      case kError: return ResultType::error;
      default:
        throw JsonReadError("unknown ResultType value " + json.dump() + "; supported: 0, -1");
    }
  }
  static Json write(ResultType value) { return value == ResultType::success ? kSuccess : kError; }
};

enum class CoreStatus { connecting, connected, disconnected };
template <>
struct EnumInfo<CoreStatus> {
  static constexpr std::string_view typeName = "CoreStatus";
  static constexpr std::array entries{EnumEntry{CoreStatus::connecting, "connecting"},
                                      EnumEntry{CoreStatus::connected, "connected"},
                                      EnumEntry{CoreStatus::disconnected, "disconnected"}};
};

// The outcome of obtaining the rights that TUN needs.
enum class AuthorizeCode { none, success, error };
template <>
struct EnumInfo<AuthorizeCode> {
  static constexpr std::string_view typeName = "AuthorizeCode";
  static constexpr std::array entries{EnumEntry{AuthorizeCode::none, "none"},
                                      EnumEntry{AuthorizeCode::success, "success"},
                                      EnumEntry{AuthorizeCode::error, "error"}};
};

enum class WindowsHelperServiceStatus { none, presence, running };
template <>
struct EnumInfo<WindowsHelperServiceStatus> {
  static constexpr std::string_view typeName = "WindowsHelperServiceStatus";
  static constexpr std::array entries{EnumEntry{WindowsHelperServiceStatus::none, "none"},
                                      EnumEntry{WindowsHelperServiceStatus::presence, "presence"},
                                      EnumEntry{WindowsHelperServiceStatus::running, "running"}};
};

enum class ProfileType { file, url };
template <>
struct EnumInfo<ProfileType> {
  static constexpr std::string_view typeName = "ProfileType";
  static constexpr std::array entries{EnumEntry{ProfileType::file, "file"}, EnumEntry{ProfileType::url, "url"}};
};

// Pages of the application; the last three belong to the account module.
enum class PageLabel {
  dashboard,
  proxies,
  profiles,
  tools,
  logs,
  requests,
  resources,
  connections,
  home,
  plans,
  profile,
};
template <>
struct EnumInfo<PageLabel> {
  static constexpr std::string_view typeName = "PageLabel";
  static constexpr std::array entries{
      EnumEntry{PageLabel::dashboard, "dashboard"}, EnumEntry{PageLabel::proxies, "proxies"},
      EnumEntry{PageLabel::profiles, "profiles"},   EnumEntry{PageLabel::tools, "tools"},
      EnumEntry{PageLabel::logs, "logs"},           EnumEntry{PageLabel::requests, "requests"},
      EnumEntry{PageLabel::resources, "resources"}, EnumEntry{PageLabel::connections, "connections"},
      EnumEntry{PageLabel::home, "home"},           EnumEntry{PageLabel::plans, "plans"},
      EnumEntry{PageLabel::profile, "profile"}};
};

enum class NavigationItemMode { mobile, desktop, more };
template <>
struct EnumInfo<NavigationItemMode> {
  static constexpr std::string_view typeName = "NavigationItemMode";
  static constexpr std::array entries{EnumEntry{NavigationItemMode::mobile, "mobile"},
                                      EnumEntry{NavigationItemMode::desktop, "desktop"},
                                      EnumEntry{NavigationItemMode::more, "more"}};
};

// Layout class by window width.
enum class ViewMode { mobile, laptop, desktop };
template <>
struct EnumInfo<ViewMode> {
  static constexpr std::string_view typeName = "ViewMode";
  static constexpr std::array entries{EnumEntry{ViewMode::mobile, "mobile"},
                                      EnumEntry{ViewMode::laptop, "laptop"},
                                      EnumEntry{ViewMode::desktop, "desktop"}};
};

// Platforms a dashboard card can be offered on; the client always runs as Windows.
enum class SupportPlatform { Windows, macOS, Linux, Android };
template <>
struct EnumInfo<SupportPlatform> {
  static constexpr std::string_view typeName = "SupportPlatform";
  static constexpr std::array entries{
      EnumEntry{SupportPlatform::Windows, "Windows"}, EnumEntry{SupportPlatform::macOS, "macOS"},
      EnumEntry{SupportPlatform::Linux, "Linux"}, EnumEntry{SupportPlatform::Android, "Android"}};
};

namespace SupportPlatformExt {
// The platform the client offers its features for: always Windows.
constexpr SupportPlatform currentPlatform() { return SupportPlatform::Windows; }
}  // namespace SupportPlatformExt

// Cards of the dashboard.
enum class DashboardWidget {
  outboundModeV2,
  outboundMode,
  trafficUsage,
  networkDetection,
  tunButton,
  vpnButton,
  systemProxyButton,
};
template <>
struct EnumInfo<DashboardWidget> {
  using W = DashboardWidget;
  static constexpr std::string_view typeName = "DashboardWidget";
  static constexpr std::array entries{
      EnumEntry{W::outboundModeV2, "outboundModeV2"}, EnumEntry{W::outboundMode, "outboundMode"},
      EnumEntry{W::trafficUsage, "trafficUsage"},     EnumEntry{W::networkDetection, "networkDetection"},
      EnumEntry{W::tunButton, "tunButton"},           EnumEntry{W::vpnButton, "vpnButton"},
      EnumEntry{W::systemProxyButton, "systemProxyButton"}};
};

// The grid cell a dashboard card sits in: which card view it wraps and how many
// grid columns (and, when set, rows) it spans. Each DashboardWidget holds one
// constant card; the dashboard hands back those very objects, so a card is
// mapped back to its value by identity.
struct DashboardCard {
  std::string_view view;  // the card's view class, e.g. "TUNButton"
  int crossAxisCellCount = 1;
  std::optional<int> mainAxisCellCount;
};

namespace DashboardWidgetExt {
// The card that `widget` holds; the same object on every call.
const DashboardCard& card(DashboardWidget widget);
// The platforms that offer `widget`.
std::span<const SupportPlatform> platforms(DashboardWidget widget);
// Whether `widget` is offered on SupportPlatformExt::currentPlatform().
bool isSupported(DashboardWidget widget);
// The value whose held card is `card` itself (identity, not equality). Only the
// held cards may be given; anything else is a programming error and throws
// std::invalid_argument.
DashboardWidget getDashboardWidget(const DashboardCard& card);
}  // namespace DashboardWidgetExt

enum class ProxiesType { tab, list };
template <>
struct EnumInfo<ProxiesType> {
  static constexpr std::string_view typeName = "ProxiesType";
  static constexpr std::array entries{EnumEntry{ProxiesType::tab, "tab"}, EnumEntry{ProxiesType::list, "list"}};
};

enum class ProxiesLayout { loose, standard, tight };
template <>
struct EnumInfo<ProxiesLayout> {
  static constexpr std::string_view typeName = "ProxiesLayout";
  static constexpr std::array entries{EnumEntry{ProxiesLayout::loose, "loose"},
                                      EnumEntry{ProxiesLayout::standard, "standard"},
                                      EnumEntry{ProxiesLayout::tight, "tight"}};
};

enum class ProxyCardType { expand, shrink, min };
template <>
struct EnumInfo<ProxyCardType> {
  static constexpr std::string_view typeName = "ProxyCardType";
  static constexpr std::array entries{EnumEntry{ProxyCardType::expand, "expand"},
                                      EnumEntry{ProxyCardType::shrink, "shrink"},
                                      EnumEntry{ProxyCardType::min, "min"}};
};

enum class ProxiesSortType { none, delay, name };
template <>
struct EnumInfo<ProxiesSortType> {
  static constexpr std::string_view typeName = "ProxiesSortType";
  static constexpr std::array entries{EnumEntry{ProxiesSortType::none, "none"},
                                      EnumEntry{ProxiesSortType::delay, "delay"},
                                      EnumEntry{ProxiesSortType::name, "name"}};
};

enum class ProxiesIconStyle { none, standard, icon };
template <>
struct EnumInfo<ProxiesIconStyle> {
  static constexpr std::string_view typeName = "ProxiesIconStyle";
  static constexpr std::array entries{EnumEntry{ProxiesIconStyle::none, "none"},
                                      EnumEntry{ProxiesIconStyle::standard, "standard"},
                                      EnumEntry{ProxiesIconStyle::icon, "icon"}};
};

enum class AccessControlMode { acceptSelected, rejectSelected };
template <>
struct EnumInfo<AccessControlMode> {
  static constexpr std::string_view typeName = "AccessControlMode";
  static constexpr std::array entries{EnumEntry{AccessControlMode::acceptSelected, "acceptSelected"},
                                      EnumEntry{AccessControlMode::rejectSelected, "rejectSelected"}};
};

enum class AccessSortType { none, name, time };
template <>
struct EnumInfo<AccessSortType> {
  static constexpr std::string_view typeName = "AccessSortType";
  static constexpr std::array entries{EnumEntry{AccessSortType::none, "none"},
                                      EnumEntry{AccessSortType::name, "name"},
                                      EnumEntry{AccessSortType::time, "time"}};
};

enum class RecoveryStrategy { compatible, override };
template <>
struct EnumInfo<RecoveryStrategy> {
  static constexpr std::string_view typeName = "RecoveryStrategy";
  static constexpr std::array entries{EnumEntry{RecoveryStrategy::compatible, "compatible"},
                                      EnumEntry{RecoveryStrategy::override, "override"}};
};

// Hot-key actions: start or stop the proxy, show or hide the window, switch the
// outbound mode, the system proxy or TUN.
enum class HotAction { start, view, mode, proxy, tun };
template <>
struct EnumInfo<HotAction> {
  static constexpr std::string_view typeName = "HotAction";
  static constexpr std::array entries{EnumEntry{HotAction::start, "start"}, EnumEntry{HotAction::view, "view"},
                                      EnumEntry{HotAction::mode, "mode"}, EnumEntry{HotAction::proxy, "proxy"},
                                      EnumEntry{HotAction::tun, "tun"}};
};

enum class KeyboardModifier { alt, capsLock, control, fn, meta, shift };
template <>
struct EnumInfo<KeyboardModifier> {
  static constexpr std::string_view typeName = "KeyboardModifier";
  static constexpr std::array entries{
      EnumEntry{KeyboardModifier::alt, "alt"},   EnumEntry{KeyboardModifier::capsLock, "capsLock"},
      EnumEntry{KeyboardModifier::control, "control"}, EnumEntry{KeyboardModifier::fn, "fn"},
      EnumEntry{KeyboardModifier::meta, "meta"}, EnumEntry{KeyboardModifier::shift, "shift"}};
};

// Qt has no code for the Fn key (keyboards rarely report it); this value, in
// Qt's special-key range and used by no Qt key, stands for it.
inline constexpr Qt::Key kKeyFn = static_cast<Qt::Key>(0x0100ffff);

namespace KeyboardModifierExt {
// The physical keys that count as `modifier`; the first one names it on screen.
std::span<const Qt::Key> keys(KeyboardModifier modifier);
}  // namespace KeyboardModifierExt

// Traffic units; the position is the power of 1024, the name the unit shown.
enum class TrafficUnit { B, KB, MB, GB, TB };
template <>
struct EnumInfo<TrafficUnit> {
  static constexpr std::string_view typeName = "TrafficUnit";
  static constexpr std::array entries{EnumEntry{TrafficUnit::B, "B"}, EnumEntry{TrafficUnit::KB, "KB"},
                                      EnumEntry{TrafficUnit::MB, "MB"}, EnumEntry{TrafficUnit::GB, "GB"},
                                      EnumEntry{TrafficUnit::TB, "TB"}};
};

// Content language of the text editor.
enum class Language { yaml, javaScript, json };
template <>
struct EnumInfo<Language> {
  static constexpr std::string_view typeName = "Language";
  static constexpr std::array entries{EnumEntry{Language::yaml, "yaml"},
                                      EnumEntry{Language::javaScript, "javaScript"},
                                      EnumEntry{Language::json, "json"}};
};

// Chip styles; `delete` is a C++ keyword, so the value is spelled delete_.
enum class ChipType { action, delete_ };
template <>
struct EnumInfo<ChipType> {
  static constexpr std::string_view typeName = "ChipType";
  static constexpr std::array entries{EnumEntry{ChipType::action, "action"},
                                      EnumEntry{ChipType::delete_, "delete"}};
};

enum class CommonCardType { plain, filled };
template <>
struct EnumInfo<CommonCardType> {
  static constexpr std::string_view typeName = "CommonCardType";
  static constexpr std::array entries{EnumEntry{CommonCardType::plain, "plain"},
                                      EnumEntry{CommonCardType::filled, "filled"}};
};

enum class QueryTag { proxies };
template <>
struct EnumInfo<QueryTag> {
  static constexpr std::string_view typeName = "QueryTag";
  static constexpr std::array entries{EnumEntry{QueryTag::proxies, "proxies"}};
};

// Keys of the debounced and throttled operations.
enum class FunctionTag {
  updateKarvoConfig,
  setupKarvoConfig,
  updateStatus,
  updateGroups,
  addCheckIpNum,
  applyProfile,
  savePreferences,
  changeProxy,
  checkIp,
  handleWill,
  updateDelay,
  autoLaunch,
  renderPause,
  logs,
  requests,
  loadedProvider,
};
template <>
struct EnumInfo<FunctionTag> {
  using T = FunctionTag;
  static constexpr std::string_view typeName = "FunctionTag";
  static constexpr std::array entries{
      EnumEntry{T::updateKarvoConfig, "updateKarvoConfig"},
      EnumEntry{T::setupKarvoConfig, "setupKarvoConfig"},
      EnumEntry{T::updateStatus, "updateStatus"},
      EnumEntry{T::updateGroups, "updateGroups"},
      EnumEntry{T::addCheckIpNum, "addCheckIpNum"},
      EnumEntry{T::applyProfile, "applyProfile"},
      EnumEntry{T::savePreferences, "savePreferences"},
      EnumEntry{T::changeProxy, "changeProxy"},
      EnumEntry{T::checkIp, "checkIp"},
      EnumEntry{T::handleWill, "handleWill"},
      EnumEntry{T::updateDelay, "updateDelay"},
      EnumEntry{T::autoLaunch, "autoLaunch"},
      EnumEntry{T::renderPause, "renderPause"},
      EnumEntry{T::logs, "logs"},
      EnumEntry{T::requests, "requests"},
      EnumEntry{T::loadedProvider, "loadedProvider"},
  };
};

// ---- Operations on the enumerations ----

namespace GroupTypeExt {
// The group type of a kernel configuration keyword: "select", "url-test",
// "fallback", "load-balance", "relay" (exact). Any other text throws JsonReadError
// ("unimplemented group type ...").
GroupType parseProfileType(std::string_view keyword);
// The configuration keyword of `type`, as parseProfileType reads it.
std::string_view keyword(GroupType type);

// URLTest and Fallback: the kernel itself picks the proxy unless the user fixed one.
constexpr bool isComputedSelected(GroupType type) {
  return type == GroupType::URLTest || type == GroupType::Fallback;
}

// The five group type names in declared order: "Selector", "URLTest", ...
QStringList valueList();
}  // namespace GroupTypeExt

namespace LogLevelExt {
// The message colour of a log line of `level` on the logs page; none keeps the
// default text colour.
std::optional<QColor> color(LogLevel level);
}  // namespace LogLevelExt
