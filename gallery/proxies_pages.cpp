// Gallery pages of the proxies screens: the tab and the list layout over the
// kind of groups the stand-in kernel reports, a delay test in flight, and the
// tab bar overflowing in a narrow window.

#include <QMetaObject>
#include <QPalette>

#include "gallery.h"
#include "models/profile.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_view.h"
#include "widgets/theme/theme.h"

namespace {

// Both literals are decoded as UTF-8, since node names carry flag emoji and a Latin-1 conversion
// would garble them. The other fields of the node keep their defaults.
Proxy proxy(const char* name, const char* type) { return {.name = QString::fromUtf8(name), .type = QString::fromUtf8(type)}; }

// Members refer to other groups by name alone: "Auto" inside the first group is the URLTest group
// below, and "Proxy" inside the small groups is that first group. The selections and delays in
// `seed` are keyed by these same strings, so a renamed node or group has to be renamed there too.
std::vector<Group> demoGroups() {
  Group select{.type = GroupType::Selector, .hidden = false, .name = QStringLiteral("Proxy")};
  select.all = {proxy("Auto", "URLTest"),        proxy("🇭🇰 Hong Kong 01", "Shadowsocks"),
                proxy("🇭🇰 Hong Kong 02", "Shadowsocks"), proxy("🇯🇵 Tokyo 01", "Vmess"),
                proxy("🇯🇵 Osaka 02 with a very long node name that does not fit", "Vmess"),
                proxy("🇸🇬 Singapore", "Trojan"),  proxy("🇺🇸 Los Angeles", "Hysteria2"),
                proxy("🇩🇪 Frankfurt", "Vless"),   proxy("DIRECT", "Direct"),
                proxy("REJECT", "Reject")};
  // The test URL has to stay equal to `autoUrl` in `seed`, because this group's delays are stored
  // under that string.
  Group autoGroup{.type = GroupType::URLTest, .hidden = false, .testUrl = QStringLiteral("https://cp.cloudflare.com/generate_204"), .name = QStringLiteral("Auto")};
  autoGroup.all = {proxy("🇭🇰 Hong Kong 01", "Shadowsocks"), proxy("🇯🇵 Tokyo 01", "Vmess"), proxy("🇸🇬 Singapore", "Trojan")};
  // Agrees with the choice that `seed` puts into the profile's `selectedMap` for this group.
  autoGroup.now = QStringLiteral("🇯🇵 Tokyo 01");
  Group fallback{.type = GroupType::Fallback, .hidden = false, .name = QStringLiteral("Fallback")};
  fallback.all = {proxy("🇺🇸 Los Angeles", "Hysteria2"), proxy("🇩🇪 Frankfurt", "Vless")};
  Group balance{.type = GroupType::LoadBalance, .hidden = false, .name = QStringLiteral("Balance")};
  balance.all = {proxy("🇭🇰 Hong Kong 02", "Shadowsocks"), proxy("🇸🇬 Singapore", "Trojan")};
  // The list copies the four groups, so a change to `select` or the others after this line would
  // not reach the result.
  std::vector<Group> groups{select, autoGroup, fallback, balance};
  // A group with its own icon, as subscriptions give them.
  const QString streamingIcon = QStringLiteral("data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHZpZXdCb3g9IjAgMCAyNCAyNCI+PHJlY3QgeD0iMiIgeT0iNCIgd2lkdGg9IjIwIiBoZWlnaHQ9IjE0IiByeD0iMyIgZmlsbD0iI0U1MzkzNSIvPjxwYXRoIGQ9Ik0xMCA4bDYgMy02IDN6IiBmaWxsPSIjZmZmIi8+PC9zdmc+");
  // Five short groups bring the total to nine, enough tabs to run past a 420 pixel window.
  for (const char* name : {"Streaming", "Telegram", "Games", "Apple", "Microsoft"}) {
    Group g{.type = GroupType::Selector, .hidden = false, .name = QString::fromUtf8(name)};
    // The other four keep the default icon, so the pictures show groups with and without one side
    // by side.
    if (g.name == QStringLiteral("Streaming")) g.icon = streamingIcon;
    g.all = {proxy("Proxy", "Selector"), proxy("DIRECT", "Direct")};
    groups.push_back(g);
  }
  return groups;
}

// The settings and kernel state the pages read; `testing` leaves some delays in flight.
void seed(ProxiesType type, bool testing, QSize size) {
  // The view size is set by hand, as there is no application window here to report it.
  viewSizeProvider().set(QSizeF(size));
  Profile profile = Profile::normal(QStringLiteral("Home"));
  profile.id = QStringLiteral("gallery");
  profile.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("🇭🇰 Hong Kong 01")},
                         {QStringLiteral("Auto"), QStringLiteral("🇯🇵 Tokyo 01")}};
  profile.unfoldSet = {QStringLiteral("Proxy"), QStringLiteral("Auto")};
  profile.currentGroupName = QStringLiteral("Proxy");
  // Replaces the whole profile list, and comes before the id is set so that the id refers to a
  // profile already in the list.
  profilesProvider().set({profile});
  currentProfileIdProvider().set(profile.id);
  // Works on a copy of the current style and changes its type alone; sorting and card settings
  // stay as they were.
  auto style = proxiesStyleSettingProvider().value();
  style.type = type;
  proxiesStyleSettingProvider().set(style);
  groupsProvider().set(demoGroups());
  const QString url = appSettingProvider().value().testUrl;
  const QString autoUrl = QStringLiteral("https://cp.cloudflare.com/generate_204");
  DelayMap delays;
  // Zero stands for a test in flight: with `testing`, Hong Kong 02 goes from 612 to 0 and Tokyo 01
  // from 143 to 0, while the rest keep their numbers. Osaka, Los Angeles, Frankfurt and "Auto"
  // have no entry, which covers nodes without a result.
  delays[url] = {{QStringLiteral("🇭🇰 Hong Kong 01"), 86}, {QStringLiteral("🇭🇰 Hong Kong 02"), testing ? 0 : 612},
                 {QStringLiteral("🇯🇵 Tokyo 01"), testing ? 0 : 143}, {QStringLiteral("🇸🇬 Singapore"), -1},
                 {QStringLiteral("DIRECT"), 12},  {QStringLiteral("REJECT"), -1}};
  // Delays are kept per test URL, so Tokyo 01 can read 131 here and 143 above.
  delays[autoUrl] = {{QStringLiteral("🇯🇵 Tokyo 01"), 131}, {QStringLiteral("🇭🇰 Hong Kong 01"), 92}};
  delayDataSourceProvider().set(delays);
}

// The state is seeded before the view is constructed, so the view finds it on its first read.
// `size` must repeat the page's own `.size`, or the layout would be chosen for another width than
// the one drawn.
QWidget* page(ProxiesType type, bool testing, QSize size) {
  seed(type, testing, size);
  return new proxies::ProxiesView();
}

const GalleryRegistration kPages{{
    {.name = "proxies_tab", .size = {900, 560}, .build = [] { return page(ProxiesType::tab, false, {900, 560}); }},
    {.name = "proxies_tab_testing", .size = {900, 560}, .build = [] { return page(ProxiesType::tab, true, {900, 560}); },
     .settleMs = 200},
    {.name = "proxies_tab_narrow", .size = {420, 700}, .build = [] { return page(ProxiesType::tab, false, {420, 700}); }},
    {.name = "proxies_list", .size = {900, 700}, .build = [] { return page(ProxiesType::list, false, {900, 700}); }},
    {.name = "proxies_list_scrolled",
     .size = {900, 700},
     .build = [] { return page(ProxiesType::list, true, {900, 700}); },
     .prepare =
         [](Navigator&, QWidget* root) {
           // The offset is a multiple of the header height, not a fixed pixel count: with headers
           // 50 high the list would jump to 265. The lookup gives null when the page holds no list
           // view.
           if (auto* list = root->findChild<proxies::ProxiesListView*>()) list->jumpTo(list->headerHeight() * 5.3);
         }},
}};

}  // namespace
