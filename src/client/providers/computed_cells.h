#pragma once

// The computed cells: values derived from the state cells and from one
// another, recomputed when what they read changes, and telling their watchers
// only when their value really changes. `xxxProvider()` gives the provider;
// a family is called with its arguments: `getDelayProvider()({.proxyName = n})`.

#include <QColor>
#include <QSizeF>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "cells/cell.h"
#include "color/color_scheme.h"
#include "models/config.h"
#include "models/core/params.h"
#include "models/view_models.h"

struct GetDelayArgs {
  static constexpr bool kArgumentRecord = true;
  QString proxyName;
  std::optional<QString> testUrl;

  bool operator==(const GetDelayArgs&) const = default;
  bool operator<(const GetDelayArgs& o) const { return std::tie(proxyName, testUrl) < std::tie(o.proxyName, o.testUrl); }
  [[nodiscard]] QString toString() const;
};

struct GenColorSchemeArgs {
  static constexpr bool kArgumentRecord = true;
  Brightness brightness = Brightness::light;
  std::optional<QColor> color;
  bool ignoreConfig = false;

  bool operator==(const GenColorSchemeArgs&) const = default;
  [[nodiscard]] QString toString() const;
};

template <>
struct cells::KeyLess<GenColorSchemeArgs> {
  bool operator()(const GenColorSchemeArgs& a, const GenColorSchemeArgs& b) const {
    const auto rgba = [](const std::optional<QColor>& c) { return c ? std::optional<quint64>(quint64(c->rgba64())) : std::nullopt; };
    return std::tuple(a.brightness, rgba(a.color), a.ignoreConfig) < std::tuple(b.brightness, rgba(b.color), b.ignoreConfig);
  }
};

template <>
struct cells::KeyLess<Proxy> {
  bool operator()(const Proxy& a, const Proxy& b) const {
    return std::tie(a.name, a.type, a.now) < std::tie(b.name, b.type, b.now);
  }
};

// What changes in config.yaml beside the profile choice and the live settings:
// the current profile's set-up inputs and the settings patch without the ten
// fields the kernel takes live.
struct ConfigFileState {
  SetupState setupState;
  KarvoConfig patch;

  bool operator==(const ConfigFileState&) const = default;
  [[nodiscard]] QString toString() const;
};

// ---- view size ----
const cells::Computed<double>& viewWidthProvider();
const cells::Computed<ViewMode>& viewModeProvider();
const cells::Computed<bool>& isMobileViewProvider();

// ---- kernel ----
const cells::Computed<Config>& configStateProvider();
const cells::Family<QString, SetupState>& setupStateProvider();
const cells::Computed<VM4<std::optional<QString>, QString, std::optional<Dns>, bool>>& needSetupProvider();
const cells::Computed<ConfigFileState>& configFileStateProvider();
const cells::Computed<UpdateParams>& updateParamsProvider();
const cells::Computed<ProxyState>& proxyStateProvider();
const cells::Computed<VM3<bool, int, ProxiesSortType>>& needUpdateGroupsProvider();
const cells::Computed<VM2<int, bool>>& checkIpProvider();
const cells::Computed<VM2<bool, bool>>& autoSetSystemDnsStateProvider();
// The proxy runs: every step of its start answered that it worked.
const cells::Computed<bool>& isStartProvider();
const cells::Computed<std::optional<Profile>>& currentProfileProvider();
const cells::Family<QString, std::optional<Profile>>& profileProvider();
const cells::Family<QString, std::optional<Overwrite>>& profileOverwriteProvider();

// ---- groups and proxies ----
const cells::Computed<GroupsState>& currentGroupsStateProvider();
const cells::Family<QString, GroupsState>& filterGroupsStateProvider();
const cells::Computed<ProxiesListState>& proxiesListStateProvider();
const cells::Computed<ProxiesTabState>& proxiesTabStateProvider();
const cells::Computed<VM2<std::vector<QString>, std::optional<QString>>>& proxiesTabControllerStateProvider();
const cells::Computed<int>& getProxiesColumnsProvider();
const cells::Computed<std::map<QString, QString>>& selectedMapProvider();
const cells::Computed<std::set<QString>>& unfoldSetProvider();
const cells::Family<QString, std::optional<QString>>& getProxyNameProvider();
const cells::Family<QString, std::optional<QString>>& getSelectedProxyNameProvider();
const cells::Family<QString, SelectedProxyState>& realSelectedProxyStateProvider();
const cells::Family<Proxy, QString>& getProxyDescProvider();
const cells::Family<std::optional<QString>, QString>& getRealTestUrlProvider();
const cells::Family<GetDelayArgs, std::optional<int>>& getDelayProvider();

// ---- navigation, layout, screens, tray, colours ----
const cells::Computed<NavigationItemsState>& navigationItemsStateProvider();
const cells::Computed<NavigationItemsState>& currentNavigationItemsStateProvider();
const cells::Computed<NavigationState>& navigationStateProvider();
const cells::Computed<MoreToolsSelectorState>& moreToolsSelectorStateProvider();
const cells::Computed<double>& contentWidthProvider();
const cells::Computed<double>& overlayTopOffsetProvider();
const cells::Computed<VM2<double, double>>& layoutChangeProvider();
const cells::Computed<DashboardState>& dashboardStateProvider();
const cells::Computed<StartButtonSelectorState>& startButtonSelectorStateProvider();
const cells::Computed<ProfilesSelectorState>& profilesSelectorStateProvider();
const cells::Computed<TrayState>& trayStateProvider();
const cells::Family<GenColorSchemeArgs, ColorScheme>& genColorSchemeProvider();
const cells::Family<HotAction, HotKeyAction>& getHotKeyActionProvider();

namespace ComputedCellsExt {
// Cards per row for a content width and layout.
[[nodiscard]] int proxiesColumns(double contentWidth, ProxiesLayout layout);
// The groups shown in a mode, with every current selection emptied (a member
// without one keeps none); members without a selection stay shared.
[[nodiscard]] std::vector<Group> groupsForMode(const std::vector<Group>& groups, Mode mode);
}  // namespace ComputedCellsExt
