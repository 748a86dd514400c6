#pragma once

// The values that computed cells produce for one consumer each (screens, the
// tray, the system-proxy listener, the controller), so that the consumer can
// act only on a real change. Never stored.

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/num_ext.h"
#include "enum/enums.h"
#include "models/brightness.h"
#include "models/dns.h"
#include "models/group.h"
#include "models/ip_info.h"
#include "models/navigation_item.h"
#include "models/profile.h"
#include "models/rule.h"
#include "models/text_form.h"
#include "models/type_name.h"


struct GroupsState {
  // Every group and proxy with its current selection emptied.
  std::vector<Group> value;

  bool operator==(const GroupsState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct NavigationItemsState {
  std::vector<NavigationItem> value;

  bool operator==(const NavigationItemsState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct NavigationState {
  PageLabel pageLabel = PageLabel::dashboard;
  std::vector<NavigationItem> navigationItems;
  ViewMode viewMode = ViewMode::mobile;
  std::optional<QString> locale;
  // The position of pageLabel in navigationItems; 0 when it is not there.
  int currentIndex = 0;

  bool operator==(const NavigationState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct MoreToolsSelectorState {
  std::vector<NavigationItem> navigationItems;

  bool operator==(const MoreToolsSelectorState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct ProxiesListState {
  std::vector<Group> groups;
  std::set<QString> currentUnfoldSet;
  ProxyCardType proxyCardType = ProxyCardType::expand;
  int columns = 0;

  bool operator==(const ProxiesListState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct ProxiesTabState {
  std::vector<Group> groups;
  std::optional<QString> currentGroupName;
  ProxyCardType proxyCardType = ProxyCardType::expand;
  int columns = 0;

  bool operator==(const ProxiesTabState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct ProxiesListHeaderSelectorState {
  double offset = 0;
  int currentIndex = 0;

  bool operator==(const ProxiesListHeaderSelectorState& o) const {
    return sameReal(offset, o.offset) && currentIndex == o.currentIndex;
  }
  [[nodiscard]] QString toString() const;
};

struct TrayState {
  Mode mode = Mode::rule;
  int port = 0;
  bool autoLaunch = false;
  bool systemProxy = false;
  bool tunEnable = false;
  bool isStart = false;
  std::optional<QString> locale;
  Brightness brightness = Brightness::light;
  std::vector<Group> groups;
  std::map<QString, QString> selectedMap;
  bool showTrayTitle = true;

  bool operator==(const TrayState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct ProxyState {
  bool isStart = false;
  bool systemProxy = false;
  // The bypass list (NetworkProps.bypassDomain).
  std::vector<QString> bassDomain;
  int port = 0;

  bool operator==(const ProxyState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct DashboardState {
  std::vector<DashboardWidget> dashboardWidgets;
  double contentWidth = 0;

  bool operator==(const DashboardState& o) const {
    return dashboardWidgets == o.dashboardWidgets && sameReal(contentWidth, o.contentWidth);
  }
  [[nodiscard]] QString toString() const;
};

struct StartButtonSelectorState {
  bool isInit = false;
  bool hasProfile = false;

  bool operator==(const StartButtonSelectorState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct ProfilesSelectorState {
  std::vector<Profile> profiles;
  std::optional<QString> currentProfileId;
  int columns = 0;

  bool operator==(const ProfilesSelectorState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct SelectedProxyState {
  // The name finally reached: a proxy, or a group without a current selection.
  QString proxyName;
  // False only when the chain started from an empty name.
  bool group = false;
  // The test URL of the last group the chain passed through.
  std::optional<QString> testUrl;

  bool operator==(const SelectedProxyState&) const = default;
  [[nodiscard]] QString toString() const;
};

struct NetworkDetectionState {
  bool isLoading = false;
  std::optional<IpInfo> ipInfo;

  bool operator==(const NetworkDetectionState&) const = default;
  [[nodiscard]] QString toString() const;
};

// The inputs of the kernel configuration that force a full set-up when they change.
struct SetupState {
  std::optional<QString> profileId;
  // Milliseconds since the epoch.
  std::optional<std::int64_t> profileLastUpdateDate;
  OverwriteType overwriteType = OverwriteType::standard;
  // The profile's own added rules, then the global rules it does not disable.
  std::vector<Rule> addedRules;
  std::optional<QString> scriptContent;
  bool overrideDns = false;
  Dns dns;

  bool operator==(const SetupState&) const = default;
  [[nodiscard]] QString toString() const;
};

namespace SetupStateExt {
// Whether the kernel configuration must be written and loaded again, given the
// state the last full set-up used: no previous state; another profile or last
// update; another override kind; with the same kind, other script content (script)
// or other added rules (standard); another override-DNS switch; or, with it on,
// other DNS settings.
[[nodiscard]] bool needSetup(const SetupState& current, const std::optional<SetupState>& previous);
}  // namespace SetupStateExt

// Generic tuples that make several values one comparable value.
namespace vmdetail {
template <class... T>
QString typeArguments() {
  QStringList names{TypeName<T>::name()...};
  return QLatin1Char('<') + names.join(QStringLiteral(", ")) + QLatin1Char('>');
}
}  // namespace vmdetail

template <class A, class B>
struct VM2 {
  A a;
  B b;

  bool operator==(const VM2&) const = default;
  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("VM2") + vmdetail::typeArguments<A, B>()).add("a", a).add("b", b).str();
  }
};

template <class A, class B, class C>
struct VM3 {
  A a;
  B b;
  C c;

  bool operator==(const VM3&) const = default;
  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("VM3") + vmdetail::typeArguments<A, B, C>()).add("a", a).add("b", b).add("c", c).str();
  }
};

template <class A, class B, class C, class D>
struct VM4 {
  A a;
  B b;
  C c;
  D d;

  bool operator==(const VM4&) const = default;
  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("VM4") + vmdetail::typeArguments<A, B, C, D>())
        .add("a", a)
        .add("b", b)
        .add("c", c)
        .add("d", d)
        .str();
  }
};

template <class A, class B, class C, class D, class E>
struct VM5 {
  A a;
  B b;
  C c;
  D d;
  E e;

  bool operator==(const VM5&) const = default;
  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("VM5") + vmdetail::typeArguments<A, B, C, D, E>())
        .add("a", a)
        .add("b", b)
        .add("c", c)
        .add("d", d)
        .add("e", e)
        .str();
  }
};
