#pragma once

// The application, window, VPN, network and proxies-page settings held by Config.

#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include "base/json_io.h"
#include "enum/enums.h"

struct AppSettingProps {
  static const std::vector<DashboardWidget>& defaultDashboardWidgets();
  static const QString& defaultTestUrl();

  // Language, optional script and country joined by "_"; absent: the system locale.
  std::optional<QString> locale;
  std::vector<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
  bool onlyStatisticsProxy = false;
  bool autoLaunch = false;
  bool silentLaunch = false;
  bool autoRun = false;
  bool openLogs = false;
  bool closeConnections = true;
  QString testUrl = defaultTestUrl();
  bool isAnimateToPage = true;
  bool autoCheckUpdate = true;
  bool showLabel = false;
  bool disclaimerAccepted = false;
  bool crashlyticsTip = false;
  bool crashlytics = false;
  bool minimizeOnExit = true;
  bool hidden = false;
  bool developerMode = false;
  RecoveryStrategy recoveryStrategy = RecoveryStrategy::compatible;
  bool showTrayTitle = true;

  bool operator==(const AppSettingProps&) const = default;

  static AppSettingProps fromJson(const Json& json);
  // Missing (null) gives the default; otherwise fromJson, whose errors pass through.
  static AppSettingProps safeFromJson(const Json* json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

// Null gives the five default cards; an array whose elements are all card names
// gives those cards, any other element gives the five default cards. A value
// that is neither null nor an array is an error.
std::vector<DashboardWidget> dashboardWidgetsSafeFormJson(const Json* json);

struct WindowProps {
  double width = 0;
  double height = 0;
  std::optional<double> top;
  std::optional<double> left;

  bool operator==(const WindowProps&) const = default;

  static WindowProps fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace WindowPropsExt {
// The saved size when both sides are greater than 0, else 1024 by 768.
[[nodiscard]] QSizeF size(const WindowProps& props);
}  // namespace WindowPropsExt

struct AccessControl {
  bool enable = false;
  AccessControlMode mode = AccessControlMode::rejectSelected;
  std::vector<QString> acceptList;
  std::vector<QString> rejectList;
  AccessSortType sort = AccessSortType::none;
  bool isFilterSystemApp = true;
  bool isFilterNonInternetApp = true;

  bool operator==(const AccessControl&) const = default;

  static AccessControl fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct VpnProps {
  bool enable = true;
  bool systemProxy = true;
  bool ipv6 = false;
  bool allowBypass = true;
  bool dnsHijacking = false;
  AccessControl accessControl;

  bool operator==(const VpnProps&) const = default;

  static VpnProps fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct NetworkProps {
  static const std::vector<QString>& defaultBypassDomain();

  bool systemProxy = true;
  // Host patterns that bypass the system proxy.
  std::vector<QString> bypassDomain = defaultBypassDomain();
  RouteMode routeMode = RouteMode::config;
  bool autoSetSystemDns = true;
  bool appendSystemDns = false;

  bool operator==(const NetworkProps&) const = default;

  static NetworkProps fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct ProxiesStyle {
  ProxiesType type = ProxiesType::tab;
  ProxiesSortType sortType = ProxiesSortType::none;
  ProxiesLayout layout = ProxiesLayout::standard;
  ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
  ProxyCardType cardType = ProxyCardType::expand;

  bool operator==(const ProxiesStyle&) const = default;

  static ProxiesStyle fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};
