/*
 * Reads, writes and prints the groups of user settings: application, window, VPN with its access
 * control, network and proxy display. Most fromJson() methods build a default object first and
 * pass its members as fallbacks, so the default values are defined with the types and not repeated
 * here. Each toJson() uses the keys its fromJson() looks up, and toString() lists the fields under
 * the same names. A new field therefore has to be added to all three methods, or it is lost on
 * saving, loading or printing.
 */
#include "models/setting_props.h"

#include "models/text_form.h"

namespace {

using Texts = std::vector<QString>;

// Used together by WindowPropsExt::size() when the stored size is unusable.
constexpr double kFallbackWidth = 1024;
constexpr double kFallbackHeight = 768;

}  // namespace

const std::vector<DashboardWidget>& AppSettingProps::defaultDashboardWidgets() {
  // Created on the first call and shared afterwards; callers that want to change the list need
  // their own copy.
  static const std::vector<DashboardWidget> widgets{
      DashboardWidget::systemProxyButton, DashboardWidget::tunButton, DashboardWidget::outboundMode,
      DashboardWidget::networkDetection, DashboardWidget::trafficUsage};
  return widgets;
}

const QString& AppSettingProps::defaultTestUrl() {
  // Being local to the function, the string is ready even when the first call comes from another
  // file's static initialisation.
  static const QString url = QStringLiteral("https://www.gstatic.com/generate_204");
  return url;
}

// Absent and null input mean the default widgets, while any other value that is not an array is an
// error. An empty array is a valid choice and gives an empty list.
std::vector<DashboardWidget> dashboardWidgetsSafeFormJson(const Json* json) {
  if (!json || json->is_null()) return AppSettingProps::defaultDashboardWidgets();
  if (!json->is_array()) jsonio::throwKind("array", *json);
  std::vector<DashboardWidget> widgets;
  for (const auto& item : *json) {
    // The kind is checked first because get_ref() throws on an item that is not a string. A number
    // or object is thus handled like an unknown name.
    const auto widget = item.is_string() ? enumFromJson<DashboardWidget>(item.get_ref<const std::string&>())
                                         : std::nullopt;
    // One unusable entry discards the whole list: three entries with a bad second one give the
    // five defaults, not the two good ones.
    if (!widget) return AppSettingProps::defaultDashboardWidgets();
    widgets.push_back(*widget);
  }
  return widgets;
}

AppSettingProps AppSettingProps::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "AppSettingProps");
  // Kept unchanged as the source of fallbacks while p is filled in.
  const AppSettingProps d;
  AppSettingProps p;
  p.locale = jsonio::optional<QString>(o, "locale");
  try {
    p.dashboardWidgets = dashboardWidgetsSafeFormJson(jsonio::find(o, "dashboardWidgets"));
  } catch (const JsonReadError& e) {
    // The helper sees only the value and not its key, so the field name is put in front of the
    // message here.
    throw JsonReadError(std::string("dashboardWidgets: ") + e.what());
  }
  p.onlyStatisticsProxy = jsonio::field<bool>(o, "onlyStatisticsProxy", d.onlyStatisticsProxy);
  p.autoLaunch = jsonio::field<bool>(o, "autoLaunch", d.autoLaunch);
  p.silentLaunch = jsonio::field<bool>(o, "silentLaunch", d.silentLaunch);
  p.autoRun = jsonio::field<bool>(o, "autoRun", d.autoRun);
  p.openLogs = jsonio::field<bool>(o, "openLogs", d.openLogs);
  p.closeConnections = jsonio::field<bool>(o, "closeConnections", d.closeConnections);
  p.testUrl = jsonio::field<QString>(o, "testUrl", d.testUrl);
  p.isAnimateToPage = jsonio::field<bool>(o, "isAnimateToPage", d.isAnimateToPage);
  p.autoCheckUpdate = jsonio::field<bool>(o, "autoCheckUpdate", d.autoCheckUpdate);
  p.showLabel = jsonio::field<bool>(o, "showLabel", d.showLabel);
  p.disclaimerAccepted = jsonio::field<bool>(o, "disclaimerAccepted", d.disclaimerAccepted);
  p.crashlyticsTip = jsonio::field<bool>(o, "crashlyticsTip", d.crashlyticsTip);
  p.crashlytics = jsonio::field<bool>(o, "crashlytics", d.crashlytics);
  p.minimizeOnExit = jsonio::field<bool>(o, "minimizeOnExit", d.minimizeOnExit);
  p.hidden = jsonio::field<bool>(o, "hidden", d.hidden);
  p.developerMode = jsonio::field<bool>(o, "developerMode", d.developerMode);
  p.recoveryStrategy = jsonio::field<RecoveryStrategy>(o, "recoveryStrategy", d.recoveryStrategy);
  p.showTrayTitle = jsonio::field<bool>(o, "showTrayTitle", d.showTrayTitle);
  return p;
}

// Only an absent or null value is replaced by default settings. Anything else goes through
// fromJson(), whose JsonReadError still reaches the caller.
AppSettingProps AppSettingProps::safeFromJson(const Json* json) {
  if (!json || json->is_null()) return {};
  return fromJson(*json);
}

// Plain booleans go in directly; texts, enums, lists and the optional locale pass through
// jsonio::write() to get their JSON form. The locale key is present even when no locale is set.
Json AppSettingProps::toJson() const {
  return {
      {"locale", jsonio::write(locale)},
      {"dashboardWidgets", jsonio::write(dashboardWidgets)},
      {"onlyStatisticsProxy", onlyStatisticsProxy},
      {"autoLaunch", autoLaunch},
      {"silentLaunch", silentLaunch},
      {"autoRun", autoRun},
      {"openLogs", openLogs},
      {"closeConnections", closeConnections},
      {"testUrl", jsonio::write(testUrl)},
      {"isAnimateToPage", isAnimateToPage},
      {"autoCheckUpdate", autoCheckUpdate},
      {"showLabel", showLabel},
      {"disclaimerAccepted", disclaimerAccepted},
      {"crashlyticsTip", crashlyticsTip},
      {"crashlytics", crashlytics},
      {"minimizeOnExit", minimizeOnExit},
      {"hidden", hidden},
      {"developerMode", developerMode},
      {"recoveryStrategy", jsonio::write(recoveryStrategy)},
      {"showTrayTitle", showTrayTitle},
  };
}

QString AppSettingProps::toString() const {
  return TextForm(QStringLiteral("AppSettingProps"))
      .add("locale", locale)
      .add("dashboardWidgets", dashboardWidgets)
      .add("onlyStatisticsProxy", onlyStatisticsProxy)
      .add("autoLaunch", autoLaunch)
      .add("silentLaunch", silentLaunch)
      .add("autoRun", autoRun)
      .add("openLogs", openLogs)
      .add("closeConnections", closeConnections)
      .add("testUrl", testUrl)
      .add("isAnimateToPage", isAnimateToPage)
      .add("autoCheckUpdate", autoCheckUpdate)
      .add("showLabel", showLabel)
      .add("disclaimerAccepted", disclaimerAccepted)
      .add("crashlyticsTip", crashlyticsTip)
      .add("crashlytics", crashlytics)
      .add("minimizeOnExit", minimizeOnExit)
      .add("hidden", hidden)
      .add("developerMode", developerMode)
      .add("recoveryStrategy", recoveryStrategy)
      .add("showTrayTitle", showTrayTitle)
      .str();
}

WindowProps WindowProps::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "WindowProps");
  // The values are matched to the members by position, so this order must follow the declaration.
  // Width and height have the same type, and so do top and left, so a swap would compile
  // unnoticed. A fallback of 0 for a dimension marks the size as unknown, which
  // WindowPropsExt::size() replaces. The position stays optional because 0 is a valid coordinate.
  return {
      jsonio::field<double>(o, "width", 0),
      jsonio::field<double>(o, "height", 0),
      jsonio::optional<double>(o, "top"),
      jsonio::optional<double>(o, "left"),
  };
}

Json WindowProps::toJson() const {
  return {{"width", width}, {"height", height}, {"top", jsonio::write(top)}, {"left", jsonio::write(left)}};
}

QString WindowProps::toString() const {
  return TextForm(QStringLiteral("WindowProps"))
      .add("width", width)
      .add("height", height)
      .add("top", top)
      .add("left", left)
      .str();
}

QSizeF WindowPropsExt::size(const WindowProps& props) {
  // Both dimensions must be positive, otherwise both are replaced: 1200 by 0 gives 1024 by 768,
  // not 1200 by 768. A NaN also fails the comparison and ends in the fallback.
  if (props.width > 0 && props.height > 0) return {props.width, props.height};
  return {kFallbackWidth, kFallbackHeight};
}

AccessControl AccessControl::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "AccessControl");
  const AccessControl d;
  // Positional again: acceptList and rejectList share a type, as do the two filter flags, so
  // exchanging them would silently reverse their meaning. The two lists are read without a
  // fallback from d, unlike the other fields.
  return {
      jsonio::field<bool>(o, "enable", d.enable),
      jsonio::field<AccessControlMode>(o, "mode", d.mode),
      jsonio::field<Texts>(o, "acceptList"),
      jsonio::field<Texts>(o, "rejectList"),
      jsonio::field<AccessSortType>(o, "sort", d.sort),
      jsonio::field<bool>(o, "isFilterSystemApp", d.isFilterSystemApp),
      jsonio::field<bool>(o, "isFilterNonInternetApp", d.isFilterNonInternetApp),
  };
}

// Both lists are written whatever the mode is, so the list not in use is kept as well.
Json AccessControl::toJson() const {
  return {
      {"enable", enable},
      {"mode", jsonio::write(mode)},
      {"acceptList", jsonio::write(acceptList)},
      {"rejectList", jsonio::write(rejectList)},
      {"sort", jsonio::write(sort)},
      {"isFilterSystemApp", isFilterSystemApp},
      {"isFilterNonInternetApp", isFilterNonInternetApp},
  };
}

QString AccessControl::toString() const {
  return TextForm(QStringLiteral("AccessControl"))
      .add("enable", enable)
      .add("mode", mode)
      .add("acceptList", acceptList)
      .add("rejectList", rejectList)
      .add("sort", sort)
      .add("isFilterSystemApp", isFilterSystemApp)
      .add("isFilterNonInternetApp", isFilterNonInternetApp)
      .str();
}

VpnProps VpnProps::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "VpnProps");
  const VpnProps d;
  // Five booleans in a row are told apart only by their position, so a member inserted in the type
  // needs its line at the same place here. The last fallback is a whole default AccessControl, not
  // single fields of it.
  return {
      jsonio::field<bool>(o, "enable", d.enable),
      jsonio::field<bool>(o, "systemProxy", d.systemProxy),
      jsonio::field<bool>(o, "ipv6", d.ipv6),
      jsonio::field<bool>(o, "allowBypass", d.allowBypass),
      jsonio::field<bool>(o, "dnsHijacking", d.dnsHijacking),
      jsonio::field<AccessControl>(o, "accessControl", d.accessControl),
  };
}

Json VpnProps::toJson() const {
  // The nested object is produced by AccessControl::toJson(), so its layout is defined in one
  // place.
  return {
      {"enable", enable},
      {"systemProxy", systemProxy},
      {"ipv6", ipv6},
      {"allowBypass", allowBypass},
      {"dnsHijacking", dnsHijacking},
      {"accessControl", accessControl.toJson()},
  };
}

QString VpnProps::toString() const {
  return TextForm(QStringLiteral("VpnProps"))
      .add("enable", enable)
      .add("systemProxy", systemProxy)
      .add("ipv6", ipv6)
      .add("allowBypass", allowBypass)
      .add("dnsHijacking", dnsHijacking)
      .add("accessControl", accessControl)
      .str();
}

const std::vector<QString>& NetworkProps::defaultBypassDomain() {
  static const std::vector<QString> patterns{
      QStringLiteral("*zhihu.com"), QStringLiteral("*zhimg.com"), QStringLiteral("*jd.com"),
      QStringLiteral("100ime-iat-api.xfyun.cn"), QStringLiteral("*360buyimg.com"), QStringLiteral("localhost"),
      QStringLiteral("*.local"), QStringLiteral("127.*"), QStringLiteral("10.*"), QStringLiteral("172.16.*"),
      QStringLiteral("172.17.*"), QStringLiteral("172.18.*"), QStringLiteral("172.19.*"), QStringLiteral("172.2*"),
      QStringLiteral("172.30.*"), QStringLiteral("172.31.*"), QStringLiteral("192.168.*")};
  return patterns;
}

NetworkProps NetworkProps::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "NetworkProps");
  const NetworkProps d;
  // bypassDomain takes its fallback from the default object, so a configuration without that key
  // gets the default patterns and not an empty list.
  return {
      jsonio::field<bool>(o, "systemProxy", d.systemProxy),
      jsonio::field<Texts>(o, "bypassDomain", d.bypassDomain),
      jsonio::field<RouteMode>(o, "routeMode", d.routeMode),
      jsonio::field<bool>(o, "autoSetSystemDns", d.autoSetSystemDns),
      jsonio::field<bool>(o, "appendSystemDns", d.appendSystemDns),
  };
}

Json NetworkProps::toJson() const {
  return {
      {"systemProxy", systemProxy},
      {"bypassDomain", jsonio::write(bypassDomain)},
      {"routeMode", jsonio::write(routeMode)},
      {"autoSetSystemDns", autoSetSystemDns},
      {"appendSystemDns", appendSystemDns},
  };
}

QString NetworkProps::toString() const {
  return TextForm(QStringLiteral("NetworkProps"))
      .add("systemProxy", systemProxy)
      .add("bypassDomain", bypassDomain)
      .add("routeMode", routeMode)
      .add("autoSetSystemDns", autoSetSystemDns)
      .add("appendSystemDns", appendSystemDns)
      .str();
}

ProxiesStyle ProxiesStyle::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ProxiesStyle");
  const ProxiesStyle d;
  // Each member has its own enum type, so here a wrong order fails to compile instead of mixing up
  // values.
  return {
      jsonio::field<ProxiesType>(o, "type", d.type),
      jsonio::field<ProxiesSortType>(o, "sortType", d.sortType),
      jsonio::field<ProxiesLayout>(o, "layout", d.layout),
      jsonio::field<ProxiesIconStyle>(o, "iconStyle", d.iconStyle),
      jsonio::field<ProxyCardType>(o, "cardType", d.cardType),
  };
}

// All five members are enums, so each needs jsonio::write() to become a JSON value; the keys must
// stay equal to those read in fromJson().
Json ProxiesStyle::toJson() const {
  return {
      {"type", jsonio::write(type)},
      {"sortType", jsonio::write(sortType)},
      {"layout", jsonio::write(layout)},
      {"iconStyle", jsonio::write(iconStyle)},
      {"cardType", jsonio::write(cardType)},
  };
}

QString ProxiesStyle::toString() const {
  return TextForm(QStringLiteral("ProxiesStyle"))
      .add("type", type)
      .add("sortType", sortType)
      .add("layout", layout)
      .add("iconStyle", iconStyle)
      .add("cardType", cardType)
      .str();
}
