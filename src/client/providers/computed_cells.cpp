/*
 * Derives read-only values from the settings and runtime-state cells: kernel parameters, the
 * proxies page, layout, tray and colours. Each provider function holds one static Computed or
 * Family whose lambda reads its inputs through the Reader, and those reads make it run again.
 * watch takes a whole cell, select a part of it, so unrelated edits can leave the derived value
 * equal. The cells build on each other, as from view size to view width to content width to column
 * count, or from profile to selected map to real selected proxy to displayed delay.
 */
#include "providers/computed_cells.h"

#include <algorithm>
#include <cmath>

#include "account/accel_module.h"
#include "base/string_ext.h"
#include "common/proxy_groups.h"
#include "models/text_form.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/proxy_run_state.h"

using cells::Computed;
using cells::Family;
using cells::Reader;

namespace {
constexpr double kMobileMaxWidth = 600;
constexpr double kProxyCardWidth = 250;
constexpr double kProfileCardWidth = 280;
// The window header (40) and the space below it.
constexpr double kOverlayTopOffset = 96;
const QString kGlobalGroup = QStringLiteral("GLOBAL");

bool isGroupTypeName(const QString& type) { return GroupTypeExt::valueList().contains(type); }
}  // namespace

QString GetDelayArgs::toString() const {
  return QStringLiteral("(proxyName: %1, testUrl: %2)").arg(proxyName, textform::of(testUrl));
}

QString GenColorSchemeArgs::toString() const {
  // Eight hex digits padded with zeros, alpha first: opaque red gives Color(0xffff0000), and a
  // fully transparent colour keeps its leading 00.
  const QString colorText = color ? QStringLiteral("Color(0x%1)").arg(color->rgba(), 8, 16, QLatin1Char('0'))
                                  : QStringLiteral("null");
  return QStringLiteral("(%1, color: %2, ignoreConfig: %3)")
      .arg(textform::of(brightness), colorText, textform::of(ignoreConfig));
}

QString ConfigFileState::toString() const {
  return TextForm(QStringLiteral("ConfigFileState")).add("setupState", setupState).add("patch", patch).str();
}

namespace ComputedCellsExt {

int proxiesColumns(double contentWidth, ProxiesLayout layout) {
  // Counts a partly fitting card as a column, then shifts by layout: a width of 900 gives 3.6, so
  // 4, which makes 3 loose, 4 standard or 5 tight. The minimum of 2 leaves the loose layout at
  // least one column.
  const int n = std::max(2, static_cast<int>(std::ceil(contentWidth / kProxyCardWidth)));
  switch (layout) {
    case ProxiesLayout::loose:
      return n - 1;
    case ProxiesLayout::standard:
      return n;
    case ProxiesLayout::tight:
      return n + 1;
  }
  return n;
}

// Picks the groups that matter in a mode: none in direct mode, the visible ones without GLOBAL in
// rule mode, and the full list in other modes. The order of the input is kept.
std::vector<Group> groupsForMode(const std::vector<Group>& groups, Mode mode) {
  std::vector<Group> result;
  if (mode == Mode::direct) return result;
  for (const auto& group : groups) {
    if (mode == Mode::rule && (group.hidden != false || group.name == kGlobalGroup)) continue;
    Group copy = group;
    // Selections are blanked in the group and in its members, so two kernel lists that differ just
    // in what is selected come out equal and the pages built on them need no rebuild. Code that
    // needs the selection takes it from groupsProvider or selectedMapProvider instead.
    copy.now = QString();
    // Members without a selection (plain proxies) stay shared with the
    // kernel's groups; only a group with selecting members gets a copy.
    const auto selects = [](const Proxy& proxy) { return proxy.now && !proxy.now->isEmpty(); };
    if (std::any_of(copy.all.begin(), copy.all.end(), selects)) {
      for (auto& proxy : copy.all.edit()) {
        // A member without the field keeps it unset. Qt treats a null and an empty QString as
        // equal, so edited and unedited members still compare the same.
        if (proxy.now) proxy.now = QString();
      }
    }
    result.push_back(std::move(copy));
  }
  return result;
}

}  // namespace ComputedCellsExt

// ---- view size ----

const Computed<double>& viewWidthProvider() {
  // Narrows the view size to its width, so a change of height alone stops here. The view mode
  // narrows it again, and most resizes then leave the mobile flag as it was.
  static const Computed<double> cell(QStringLiteral("viewWidthProvider"),
                                     [](Reader& r) { return r.watch(viewSizeProvider()).width(); });
  return cell;
}

const Computed<ViewMode>& viewModeProvider() {
  static const Computed<ViewMode> cell(QStringLiteral("viewModeProvider"),
                                       [](Reader& r) { return AppStateExt::viewMode(r.watch(viewWidthProvider())); });
  return cell;
}

const Computed<bool>& isMobileViewProvider() {
  static const Computed<bool> cell(QStringLiteral("isMobileViewProvider"),
                                   [](Reader& r) { return r.watch(viewModeProvider()) == ViewMode::mobile; });
  return cell;
}

// ---- kernel ----

const Computed<Config>& configStateProvider() {
  static const Computed<Config> cell(QStringLiteral("configStateProvider"), [](Reader& r) {
    // Gathers the settings cells into one Config, so a change in any of them gives a new value. A
    // field added to Config has to be read here as well, or it keeps its default and edits to it
    // go unnoticed.
    Config config;
    config.themeProps = r.watch(themeSettingProvider());
    config.patchKarvoConfig = r.watch(patchKarvoConfigProvider());
    config.appSetting = r.watch(appSettingProvider());
    config.profiles = r.watch(profilesProvider());
    config.currentProfileId = r.watch(currentProfileIdProvider());
    config.overrideDns = r.watch(overrideDnsProvider());
    config.networkProps = r.watch(networkSettingProvider());
    config.vpnProps = r.watch(vpnSettingProvider());
    config.proxiesStyle = r.watch(proxiesStyleSettingProvider());
    config.scripts = r.watch(scriptsProvider());
    config.hotKeyActions = r.watch(hotKeyActionsProvider());
    config.dav = r.watch(appDAVSettingProvider());
    config.windowProps = r.watch(windowSettingProvider());
    config.rules = r.watch(rulesProvider());
    config.ipv6Migrated = false;
    return config;
  });
  return cell;
}

const Family<QString, SetupState>& setupStateProvider() {
  static const Family<QString, SetupState> family(QStringLiteral("setupStateProvider"), [](Reader& r, const QString& id) {
    // The results of these reads are thrown away: they only register what getSetupState depends
    // on, since that call does not go through the Reader. If it comes to use another setting, that
    // setting must be read here too, or a stale state stays cached.
    r.select(profileProvider()(id), [](const std::optional<Profile>& p) {
      // Just these three fields of the profile count, so choosing another proxy or unfolding a
      // group does not rebuild the setup state. A profile that does not exist gives nullopt, which
      // makes its later arrival a change.
      return p ? std::optional(std::tuple(p->id, p->lastUpdateDate, p->overwrite)) : std::nullopt;
    });
    r.select(patchKarvoConfigProvider(), [](const KarvoConfig& c) { return c.dns; });
    r.watch(overrideDnsProvider());
    r.watch(scriptsProvider());
    r.watch(rulesProvider());
    return globalState().getSetupState(id);
  });
  return family;
}

const Computed<VM4<std::optional<QString>, QString, std::optional<Dns>, bool>>& needSetupProvider() {
  using V = VM4<std::optional<QString>, QString, std::optional<Dns>, bool>;
  static const Computed<V> cell(QStringLiteral("needSetupProvider"), [](Reader& r) {
    // A value to compare rather than to use: a difference in the profile, the DNS settings in
    // force or the system DNS switch signals a new setup. The second slot is constant and so
    // cannot cause a difference. With the override off the third stays empty, and DNS edits go
    // unnoticed.
    V value;
    value.a = r.watch(currentProfileIdProvider());
    value.b = QString();
    // The DNS settings count only while they override the profile's.
    if (r.watch(overrideDnsProvider())) value.c = r.select(patchKarvoConfigProvider(), [](const KarvoConfig& c) { return c.dns; });
    value.d = r.select(networkSettingProvider(), [](const NetworkProps& n) { return n.appendSystemDns; });
    return value;
  });
  return cell;
}

const Computed<ConfigFileState>& configFileStateProvider() {
  static const Computed<ConfigFileState> cell(QStringLiteral("configFileStateProvider"), [](Reader& r) {
    const auto& id = r.watch(currentProfileIdProvider());
    ConfigFileState state;
    // With no current profile the setup state is asked for under the empty id.
    state.setupState = r.watch(setupStateProvider()(id.value_or(QString())));
    // The patch's DNS goes into config.yaml only while it overrides the profile's.
    if (!state.setupState.overrideDns) state.setupState.dns = Dns{};
    state.patch = r.select(patchKarvoConfigProvider(), [](const KarvoConfig& c) {
      // The live fields reach the kernel through updateParams. LAN access
      // also decides where config.yaml puts the DNS listener, so it counts.
      KarvoConfig patch = c;
      // The ten fields reset here are also sent by updateParamsProvider, so changing the port from
      // 7000 to 7001 leaves this state equal and changes just the update parameters. A field that
      // moves between the live update and config.yaml must be moved in both lambdas, or its change
      // causes a needless rewrite or none at all.
      const KarvoConfig defaults;
      patch.tun = defaults.tun;
      patch.mixedPort = defaults.mixedPort;
      patch.findProcessMode = defaults.findProcessMode;
      patch.mode = defaults.mode;
      patch.logLevel = defaults.logLevel;
      patch.ipv6 = defaults.ipv6;
      patch.tcpConcurrent = defaults.tcpConcurrent;
      patch.externalController = defaults.externalController;
      patch.unifiedDelay = defaults.unifiedDelay;
      patch.secret = defaults.secret;
      return patch;
    });
    return state;
  });
  return cell;
}

const Computed<UpdateParams>& updateParamsProvider() {
  static const Computed<UpdateParams> cell(QStringLiteral("updateParamsProvider"), [](Reader& r) {
    // The route mode is read first because the selector below captures it by value. A new mode
    // runs the whole lambda again, and so works out the tun settings afresh with it.
    const auto routeMode = r.select(networkSettingProvider(), [](const NetworkProps& n) { return n.routeMode; });
    return r.select(patchKarvoConfigProvider(), [routeMode](const KarvoConfig& c) {
      UpdateParams params;
      params.tun = TunExt::getRealTun(c.tun, routeMode);
      params.mixedPort = c.mixedPort;
      params.allowLan = c.allowLan;
      params.findProcessMode = c.findProcessMode;
      params.mode = c.mode;
      params.logLevel = c.logLevel;
      params.ipv6 = c.ipv6;
      params.tcpConcurrent = c.tcpConcurrent;
      params.externalController = c.externalController;
      params.unifiedDelay = c.unifiedDelay;
      // The secret is passed on while the external controller is open. With it closed, editing the
      // secret leaves the parameters equal.
      if (c.externalController == ExternalControllerStatus::open) params.secret = c.secret;
      return params;
    });
  });
  return cell;
}

const Computed<ProxyState>& proxyStateProvider() {
  static const Computed<ProxyState> cell(QStringLiteral("proxyStateProvider"), [](Reader& r) {
    ProxyState state;
    // The system proxy points at the kernel only while it listens.
    state.isStart = r.watch(proxyRunStateProvider()) == ProxyRunState::running;
    const auto& network = r.watch(networkSettingProvider());
    state.systemProxy = network.systemProxy;
    // One domain per entry, also from entries stored when they could hold line breaks.
    state.bassDomain = StringExtension::entriesByLine(network.bypassDomain);
    state.port = r.select(patchKarvoConfigProvider(), [](const KarvoConfig& c) { return c.mixedPort; });
    return state;
  });
  return cell;
}

const Computed<VM3<bool, int, ProxiesSortType>>& needUpdateGroupsProvider() {
  static const Computed<VM3<bool, int, ProxiesSortType>> cell(QStringLiteral("needUpdateGroupsProvider"), [](Reader& r) {
    // Three reasons to refresh the groups, compared as one value: entering or leaving the proxies
    // page, a raised sort counter and another sort type. Moving between two other pages keeps the
    // first at false and changes nothing.
    return VM3<bool, int, ProxiesSortType>{
        r.watch(currentPageLabelProvider()) == PageLabel::proxies, r.watch(sortNumProvider()),
        r.select(proxiesStyleSettingProvider(), [](const ProxiesStyle& s) { return s.sortType; })};
  });
  return cell;
}

const Computed<VM2<int, bool>>& checkIpProvider() {
  static const Computed<VM2<int, bool>> cell(QStringLiteral("checkIpProvider"), [](Reader& r) {
    const bool detection = r.select(dashboardStateProvider(), [](const DashboardState& d) {
      const auto& w = d.dashboardWidgets;
      return std::find(w.begin(), w.end(), DashboardWidget::networkDetection) != w.end();
    });
    // The counter makes a repeated request look different even when nothing else has changed:
    // going from 4 to 5 is enough. The flag tells whether the dashboard holds the network
    // detection widget, so adding or removing it counts as well.
    return VM2<int, bool>{r.watch(checkIpNumProvider()), detection};
  });
  return cell;
}

const Computed<VM2<bool, bool>>& autoSetSystemDnsStateProvider() {
  static const Computed<VM2<bool, bool>> cell(QStringLiteral("autoSetSystemDnsStateProvider"), [](Reader& r) {
    // Both must hold: the proxy runs and the tun device is really on. While the proxy is not
    // running the tun cell is not read at all; the switch to running evaluates this again and
    // picks it up.
    const bool running = r.watch(proxyRunStateProvider()) == ProxyRunState::running && r.watch(realTunEnableProvider());
    return VM2<bool, bool>{running,
                           r.select(networkSettingProvider(), [](const NetworkProps& n) { return n.autoSetSystemDns; })};
  });
  return cell;
}

const Computed<bool>& isStartProvider() {
  static const Computed<bool> cell(QStringLiteral("isStartProvider"), [](Reader& r) {
    return r.watch(proxyRunStateProvider()) == ProxyRunState::running;
  });
  return cell;
}

const Computed<std::optional<Profile>>& currentProfileProvider() {
  static const Computed<std::optional<Profile>> cell(QStringLiteral("currentProfileProvider"), [](Reader& r) {
    // Taken by value because the selector captures it.
    const auto id = r.watch(currentProfileIdProvider());
    return r.select(profilesProvider(), [id](const std::vector<Profile>& p) { return ProfilesExt::getProfile(p, id); });
  });
  return cell;
}

const Family<QString, std::optional<Profile>>& profileProvider() {
  static const Family<QString, std::optional<Profile>> family(
      QStringLiteral("profileProvider"), [](Reader& r, const QString& id) {
        return r.select(profilesProvider(),
                        [id](const std::vector<Profile>& p) { return ProfilesExt::getProfile(p, id); });
      });
  return family;
}

const Family<QString, std::optional<Overwrite>>& profileOverwriteProvider() {
  static const Family<QString, std::optional<Overwrite>> family(
      QStringLiteral("profileOverwriteProvider"), [](Reader& r, const QString& id) -> std::optional<Overwrite> {
        const auto& profile = r.watch(profileProvider()(id));
        if (!profile) return std::nullopt;
        return profile->overwrite;
      });
  return family;
}

// ---- groups and proxies ----

const Computed<GroupsState>& currentGroupsStateProvider() {
  static const Computed<GroupsState> cell(QStringLiteral("currentGroupsStateProvider"), [](Reader& r) {
    // The mode is an input of its own, captured by the groups selector, so a switch from rule to
    // direct empties the list without new groups from the kernel.
    const auto mode = r.select(patchKarvoConfigProvider(), [](const KarvoConfig& c) { return c.mode; });
    return GroupsState{r.select(groupsProvider(), [mode](const std::vector<Group>& groups) {
      return ComputedCellsExt::groupsForMode(groups, mode);
    })};
  });
  return cell;
}

const Family<QString, GroupsState>& filterGroupsStateProvider() {
  static const Family<QString, GroupsState> family(
      QStringLiteral("filterGroupsStateProvider"), [](Reader& r, const QString& query) {
        const auto& current = r.watch(currentGroupsStateProvider());
        if (query.isEmpty()) return current;
        const auto lower = query.toLower();
        GroupsState filtered;
        // The search looks at member names, ignoring case and matching anywhere in the name: "hk"
        // finds "Node HK 1". The group's own name is not searched, so a group stays on the
        // strength of its members and is dropped when none match.
        const auto misses = [&lower](const Proxy& p) { return !p.name.toLower().contains(lower); };
        for (const auto& group : current.value) {
          Group copy = group;
          // A group whose members all match keeps them shared.
          if (std::any_of(copy.all.begin(), copy.all.end(), misses)) std::erase_if(copy.all.edit(), misses);
          if (!copy.all.empty()) filtered.value.push_back(std::move(copy));
        }
        return filtered;
      });
  return family;
}

namespace {
// Gives a reference into a cached cell value, not a list of its own; both callers copy it into
// their state at once. Reading the query first makes a page follow along when a search begins or
// ends.
const std::vector<Group>& proxiesPageGroups(Reader& r) {
  const auto& query = r.watch(queryProvider(QueryTag::proxies));
  // Without a search the groups are the current ones: no filtered copy is kept.
  if (query.isEmpty()) return r.watch(currentGroupsStateProvider()).value;
  return r.watch(filterGroupsStateProvider()(query)).value;
}
}  // namespace

const Computed<ProxiesListState>& proxiesListStateProvider() {
  static const Computed<ProxiesListState> cell(QStringLiteral("proxiesListStateProvider"), [](Reader& r) {
    // What the list layout draws, joined into one value so that the page rebuilds once for several
    // changes. The unfolded groups come from the current profile and are an empty set without one.
    ProxiesListState state;
    state.groups = proxiesPageGroups(r);
    state.currentUnfoldSet = r.watch(unfoldSetProvider());
    state.proxyCardType = r.select(proxiesStyleSettingProvider(), [](const ProxiesStyle& s) { return s.cardType; });
    state.columns = r.watch(getProxiesColumnsProvider());
    return state;
  });
  return cell;
}

const Computed<ProxiesTabState>& proxiesTabStateProvider() {
  static const Computed<ProxiesTabState> cell(QStringLiteral("proxiesTabStateProvider"), [](Reader& r) {
    ProxiesTabState state;
    state.groups = proxiesPageGroups(r);
    const auto& profile = r.watch(currentProfileProvider());
    // Without a profile, or with one that has no group chosen yet, the name is empty and the
    // choice of a tab is left to the reader of this state.
    state.currentGroupName = profile ? profile->currentGroupName : std::nullopt;
    state.proxyCardType = r.select(proxiesStyleSettingProvider(), [](const ProxiesStyle& s) { return s.cardType; });
    state.columns = r.watch(getProxiesColumnsProvider());
    return state;
  });
  return cell;
}

const Computed<VM2<std::vector<QString>, std::optional<QString>>>& proxiesTabControllerStateProvider() {
  using V = VM2<std::vector<QString>, std::optional<QString>>;
  static const Computed<V> cell(QStringLiteral("proxiesTabControllerStateProvider"), [](Reader& r) {
    // Reduces the tab state to the group names in order and the chosen name. A new card type,
    // column count or member list changes the tab state but leaves this value equal, so whatever
    // depends on the tabs alone is not disturbed.
    const auto& tab = r.watch(proxiesTabStateProvider());
    V value;
    for (const auto& group : tab.groups) value.a.push_back(group.name);
    value.b = tab.currentGroupName;
    return value;
  });
  return cell;
}

const Computed<int>& getProxiesColumnsProvider() {
  static const Computed<int> cell(QStringLiteral("getProxiesColumnsProvider"), [](Reader& r) {
    const auto layout = r.select(proxiesStyleSettingProvider(), [](const ProxiesStyle& s) { return s.layout; });
    return ComputedCellsExt::proxiesColumns(r.watch(contentWidthProvider()), layout);
  });
  return cell;
}

const Computed<std::map<QString, QString>>& selectedMapProvider() {
  static const Computed<std::map<QString, QString>> cell(QStringLiteral("selectedMapProvider"), [](Reader& r) {
    // A missing profile reads as an empty map, so the lookups built on this need no case of their
    // own for it.
    const auto& profile = r.watch(currentProfileProvider());
    return profile ? profile->selectedMap : std::map<QString, QString>{};
  });
  return cell;
}

const Computed<std::set<QString>>& unfoldSetProvider() {
  static const Computed<std::set<QString>> cell(QStringLiteral("unfoldSetProvider"), [](Reader& r) {
    const auto& profile = r.watch(currentProfileProvider());
    return profile ? profile->unfoldSet : std::set<QString>{};
  });
  return cell;
}

const Family<QString, std::optional<QString>>& getProxyNameProvider() {
  static const Family<QString, std::optional<QString>> family(
      QStringLiteral("getProxyNameProvider"), [](Reader& r, const QString& groupName) -> std::optional<QString> {
        return r.select(selectedMapProvider(), [groupName](const std::map<QString, QString>& m) -> std::optional<QString> {
          const auto it = m.find(groupName);
          // No entry for the group gives nullopt, which stays distinct from an entry that holds an
          // empty name.
          if (it == m.end()) return std::nullopt;
          return it->second;
        });
      });
  return family;
}

const Family<QString, std::optional<QString>>& getSelectedProxyNameProvider() {
  static const Family<QString, std::optional<QString>> family(
      QStringLiteral("getSelectedProxyNameProvider"), [](Reader& r, const QString& groupName) -> std::optional<QString> {
        // The profile's stored choice is a proposal: the kernel's group has the last word on which
        // name is really selected. Without a stored choice the group gets an empty proposal, and a
        // group the kernel does not list gives no name.
        const auto proposed = r.watch(getProxyNameProvider()(groupName));
        const auto group = r.select(groupsProvider(), [groupName](const std::vector<Group>& groups) {
          return GroupsExt::getGroup(groups, groupName);
        });
        if (!group) return std::nullopt;
        return group->getCurrentSelectedName(proposed.value_or(QString()));
      });
  return family;
}

const Family<QString, SelectedProxyState>& realSelectedProxyStateProvider() {
  static const Family<QString, SelectedProxyState> family(
      QStringLiteral("realSelectedProxyStateProvider"), [](Reader& r, const QString& proxyName) {
        // The answer may depend on more than one group, since a selected member can itself be a
        // group, so the full list and the full map are watched. Readers still see a change just
        // when the resolved state differs.
        const auto& groups = r.watch(groupsProvider());
        const auto& selectedMap = r.watch(selectedMapProvider());
        return computeRealSelectedProxyState(proxyName, groups, selectedMap);
      });
  return family;
}

const Family<Proxy, QString>& getProxyDescProvider() {
  static const Family<Proxy, QString> family(QStringLiteral("getProxyDescProvider"), [](Reader& r, const Proxy& proxy) {
    // Three cases: a plain proxy shows its type, a group type with no matching group shows its
    // type too, and a known group adds its resolved selection. Type T with selection N gives
    // "T(N)", or "T(*)" when nothing is selected. The early returns also spare plain proxies from
    // watching the groups.
    if (!isGroupTypeName(proxy.type)) return proxy.type;
    const auto& groups = r.watch(groupsProvider());
    if (!GroupsExt::getGroup(groups, proxy.name)) return proxy.type;
    const auto& state = r.watch(realSelectedProxyStateProvider()(proxy.name));
    const QString selected = state.proxyName.isEmpty() ? QStringLiteral("*") : state.proxyName;
    return proxy.type + QLatin1Char('(') + selected + QLatin1Char(')');
  });
  return family;
}

const Family<std::optional<QString>, QString>& getRealTestUrlProvider() {
  static const Family<std::optional<QString>, QString> family(
      QStringLiteral("getRealTestUrlProvider"), [](Reader& r, const std::optional<QString>& testUrl) {
        // An empty URL counts as none, so both fall back to the URL in the application settings.
        if (testUrl && !testUrl->isEmpty()) return *testUrl;
        return r.select(appSettingProvider(), [](const AppSettingProps& a) { return a.testUrl; });
      });
  return family;
}

const Family<GetDelayArgs, std::optional<int>>& getDelayProvider() {
  static const Family<GetDelayArgs, std::optional<int>> family(
      QStringLiteral("getDelayProvider"), [](Reader& r, const GetDelayArgs& args) {
        // Two steps lead to the stored delay. The proxy name is resolved through the groups to the
        // proxy really in use, and the URL is that proxy's state's own if it has one, else the
        // requested or configured one. With A requested and B in the state, the lookup uses B;
        // with an empty URL in the state, it uses A.
        const auto& url = r.watch(getRealTestUrlProvider()(args.testUrl));
        const auto& state = r.watch(realSelectedProxyStateProvider()(args.proxyName));
        const QString key = state.testUrl && !state.testUrl->isEmpty() ? *state.testUrl : url;
        // Selects one number out of the delay map, so a batch of results for other proxies leaves
        // this value equal. The search uses find rather than the index operator, as reading must
        // not add entries; a missing URL or name gives no value.
        const auto measured = r.select(delayDataSourceProvider(), [key, name = state.proxyName](const DelayMap& map) {
          std::optional<int> value;
          if (const auto outer = map.find(key); outer != map.end()) {
            if (const auto inner = outer->second.find(name); inner != outer->second.end()) value = inner->second;
          }
          return value;
        });
        // The measured value is not shown as it is: the accel module decides what to display for
        // this proxy and URL, also when nothing was measured.
        return AccelModule::getDisplayedDelay(measured, state.proxyName, key);
      });
  return family;
}

// ---- navigation and layout ----

const Computed<NavigationItemsState>& navigationItemsStateProvider() {
  static const Computed<NavigationItemsState> cell(QStringLiteral("navigationItemsStateProvider"), [](Reader& r) {
    r.watch(appSettingProvider());
    r.select(profilesProvider(), [](const std::vector<Profile>& p) { return !p.empty(); });
    r.select(currentGroupsStateProvider(), [](const GroupsState& g) { return !g.value.empty(); });
    r.watch(initProvider());
    // The same items each time, so that a rebuild is no change.
    static const std::vector<NavigationItem> items = AccelNavigation::getItems();
    return NavigationItemsState{items};
  });
  return cell;
}

namespace {
// The limit itself is mobile: a width of 600 gives the mobile items, 601 the desktop ones.
NavigationItemMode navigationMode(double viewWidth) {
  // A width that is not a number counts as wide.
  return viewWidth <= kMobileMaxWidth ? NavigationItemMode::mobile : NavigationItemMode::desktop;
}
bool offers(const NavigationItem& item, NavigationItemMode mode) {
  return std::find(item.modes.begin(), item.modes.end(), mode) != item.modes.end();
}
}  // namespace

const Computed<NavigationItemsState>& currentNavigationItemsStateProvider() {
  static const Computed<NavigationItemsState> cell(QStringLiteral("currentNavigationItemsStateProvider"), [](Reader& r) {
    const auto mode = navigationMode(r.watch(viewWidthProvider()));
    // Keeps the items offered for the current width in their original order, which the index in
    // navigationStateProvider relies on.
    NavigationItemsState state;
    for (const auto& item : r.watch(navigationItemsStateProvider()).value) {
      if (offers(item, mode)) state.value.push_back(item);
    }
    return state;
  });
  return cell;
}

const Computed<NavigationState>& navigationStateProvider() {
  static const Computed<NavigationState> cell(QStringLiteral("navigationStateProvider"), [](Reader& r) {
    NavigationState state;
    state.pageLabel = r.watch(currentPageLabelProvider());
    state.navigationItems = r.watch(currentNavigationItemsStateProvider()).value;
    state.viewMode = r.watch(viewModeProvider());
    state.locale = r.select(appSettingProvider(), [](const AppSettingProps& a) { return a.locale; });
    // The index points into the filtered items, not the full list. A page that the current width
    // does not offer has no match and falls back to the first item. If a label occurred twice, the
    // later one would win, as the loop does not stop at a match.
    state.currentIndex = 0;
    for (std::size_t i = 0; i < state.navigationItems.size(); ++i) {
      if (state.navigationItems[i].label == state.pageLabel) state.currentIndex = static_cast<int>(i);
    }
    return state;
  });
  return cell;
}

const Computed<MoreToolsSelectorState>& moreToolsSelectorStateProvider() {
  static const Computed<MoreToolsSelectorState> cell(QStringLiteral("moreToolsSelectorStateProvider"), [](Reader& r) {
    const bool mobile = r.watch(viewModeProvider()) == ViewMode::mobile;
    MoreToolsSelectorState state;
    for (const auto& item : r.watch(navigationItemsStateProvider()).value) {
      // Leaves out what the navigation bar already shows. An item for both desktop and more
      // appears here in the mobile view alone, while one for more without desktop appears in every
      // view.
      if (offers(item, NavigationItemMode::more) && (!offers(item, NavigationItemMode::desktop) || mobile))
        state.navigationItems.push_back(item);
    }
    return state;
  });
  return cell;
}

const Computed<double>& contentWidthProvider() {
  static const Computed<double> cell(QStringLiteral("contentWidthProvider"), [](Reader& r) {
    // What is left beside the side bar: a view of 1200 with a side bar of 200 gives 1000, which
    // makes 4 standard proxy columns and 3 profile columns.
    return r.watch(viewWidthProvider()) - r.watch(sideWidthProvider());
  });
  return cell;
}

const Computed<double>& overlayTopOffsetProvider() {
  static const Computed<double> cell(QStringLiteral("overlayTopOffsetProvider"), [](Reader& r) {
    r.watch(isMobileViewProvider());
    r.watch(versionProvider());
    r.watch(viewSizeProvider());
    return kOverlayTopOffset;
  });
  return cell;
}

const Computed<VM2<double, double>>& layoutChangeProvider() {
  static const Computed<VM2<double, double>> cell(QStringLiteral("layoutChangeProvider"), [](Reader& r) {
    // Pairs the two things that can change how content wraps, the width of the view and the text
    // scale, so one watcher notices either. A change of height is not among them.
    return VM2<double, double>{r.watch(viewWidthProvider()),
                               r.select(themeSettingProvider(), [](const ThemeProps& t) { return t.textScale.scale; })};
  });
  return cell;
}

const Computed<DashboardState>& dashboardStateProvider() {
  static const Computed<DashboardState> cell(QStringLiteral("dashboardStateProvider"), [](Reader& r) {
    return DashboardState{
        r.select(appSettingProvider(), [](const AppSettingProps& a) { return a.dashboardWidgets; }),
        r.watch(contentWidthProvider())};
  });
  return cell;
}

const Computed<StartButtonSelectorState>& startButtonSelectorStateProvider() {
  static const Computed<StartButtonSelectorState> cell(QStringLiteral("startButtonSelectorStateProvider"), [](Reader& r) {
    // Whether startup has finished and whether there is any profile. Going from one profile to two
    // keeps the second flag true, so the start button is not rebuilt for it.
    return StartButtonSelectorState{
        r.watch(initProvider()), r.select(profilesProvider(), [](const std::vector<Profile>& p) { return !p.empty(); })};
  });
  return cell;
}

const Computed<ProfilesSelectorState>& profilesSelectorStateProvider() {
  static const Computed<ProfilesSelectorState> cell(QStringLiteral("profilesSelectorStateProvider"), [](Reader& r) {
    ProfilesSelectorState state;
    state.profiles = r.watch(profilesProvider());
    state.currentProfileId = r.watch(currentProfileIdProvider());
    state.columns = r.select(contentWidthProvider(), [](double width) {
      // Unlike the proxy columns this counts whole cards: 1000 / 280 is 3.57 and gives 3. A width
      // of 200 gives 0, which is raised to 1.
      return std::max(1, static_cast<int>(std::floor(width / kProfileCardWidth)));
    });
    return state;
  });
  return cell;
}

const Computed<TrayState>& trayStateProvider() {
  static const Computed<TrayState> cell(QStringLiteral("trayStateProvider"), [](Reader& r) {
    TrayState state;
    const auto patch = r.select(patchKarvoConfigProvider(), [](const KarvoConfig& c) {
      // Reads three fields with one select, so edits to the rest of the patch do not rebuild the
      // tray. The order must match the std::tie below, where two swapped fields of convertible
      // types would compile without complaint.
      return std::tuple(c.mode, c.mixedPort, c.tun.enable);
    });
    std::tie(state.mode, state.port, state.tunEnable) = patch;
    const auto app = r.select(appSettingProvider(), [](const AppSettingProps& a) {
      return std::tuple(a.autoLaunch, a.locale, a.showTrayTitle);
    });
    std::tie(state.autoLaunch, state.locale, state.showTrayTitle) = app;
    state.systemProxy = r.select(networkSettingProvider(), [](const NetworkProps& n) { return n.systemProxy; });
    // "Stop" while a start is under way too: a press stops it.
    state.isStart = !pressStarts(r.watch(proxyRunStateProvider()));
    state.brightness = r.watch(systemBrightnessProvider());
    // These groups carry no selection, as it was blanked on the way; the tray takes it from the
    // selected map set next to them.
    state.groups = r.watch(currentGroupsStateProvider()).value;
    state.selectedMap = r.watch(selectedMapProvider());
    return state;
  });
  return cell;
}

const Family<GenColorSchemeArgs, ColorScheme>& genColorSchemeProvider() {
  static const Family<GenColorSchemeArgs, ColorScheme> family(
      QStringLiteral("genColorSchemeProvider"), [](Reader& r, const GenColorSchemeArgs& args) {
        // The scheme variant is used even when ignoreConfig is set: that flag leaves out just the
        // configured primary colour and the pure black option.
        const auto theme = r.select(themeSettingProvider(), [](const ThemeProps& t) {
          return std::tuple(t.primaryColor, t.schemeVariant, t.pureBlack);
        });
        const auto& [primaryColor, variant, pureBlack] = theme;
        const auto& state = globalState();
        QColor seed;
        // The seed is the first that applies: the colour given in the arguments, then the
        // configured primary colour unless it is to be ignored, then the system's seed for this
        // brightness.
        if (args.color) {
          seed = *args.color;
        } else if (!args.ignoreConfig && primaryColor) {
          // The stored number is cut to 32 bits and read as alpha, red, green, blue: 0xFF102030
          // gives an opaque colour with red 0x10, green 0x20 and blue 0x30.
          seed = QColor::fromRgba(static_cast<QRgb>(static_cast<std::uint32_t>(*primaryColor)));
        } else {
          seed = state.systemSeedColor(args.brightness);
        }
        const auto scheme = generateColorScheme(seed, args.brightness, variant);
        // Pure black is the application's dark theme option, not a swatch's.
        return toPureBlack(scheme, pureBlack && !args.ignoreConfig && args.brightness == Brightness::dark);
      });
  return family;
}

const Family<HotAction, HotKeyAction>& getHotKeyActionProvider() {
  static const Family<HotAction, HotKeyAction> family(
      QStringLiteral("getHotKeyActionProvider"), [](Reader& r, const HotAction& action) {
        // The first binding for the action wins.
        for (const auto& binding : r.watch(hotKeyActionsProvider())) {
          if (binding.action == action) return binding;
        }
        // An action without a stored binding gets a default one that still names the action, so
        // the caller can show or edit it without handling a missing value.
        HotKeyAction binding;
        binding.action = action;
        return binding;
      });
  return family;
}
