/*
 * Fills the client's shared provider cells with a large proxy set, and builds made-up connections
 * and log lines for the caller to use. seedProxies writes straight into the cells, replacing what
 * they held, while the connection and log functions only return a list. Apart from the
 * connections' start time, which is read from the clock, the contents follow from loop indexes and
 * arguments, so repeated runs show the same data.
 */
#pragma once

// The data the benchmarks and their child programs show: 5,000 proxies in 100
// selector groups, a fetch of open connections and kernel log lines.

#include <QSize>
#include <QStringList>
#include <vector>

#include "models/log.h"
#include "models/profile.h"
#include "models/tracker_info.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

namespace bench {

inline constexpr int kSeedGroups = 100;
inline constexpr int kSeedPerGroup = 50;

inline QString nodeName(int i) { return QStringLiteral("Node %1 · relay").arg(i); }

// The 5,000 proxy names, in order.
inline const QStringList& proxyNames() {
  // Built on the first call and then shared by reference; entry g * 50 + p is proxy p of group g
  // in seedProxies.
  static const QStringList list = [] {
    QStringList n;
    for (int i = 0; i < kSeedGroups * kSeedPerGroup; ++i) n << nodeName(i);
    return n;
  }();
  return list;
}

// 100 selectors of 50 proxies each; the profile's choices and unfold set.
inline void seedProxies(ProxiesType type, bool unfoldAll, QSize pageSize) {
  viewSizeProvider().set(QSizeF(pageSize));
  std::vector<Group> groups;
  Profile profile = Profile::normal(QStringLiteral("bench"));
  profile.id = QStringLiteral("bench");
  for (int g = 0; g < kSeedGroups; ++g) {
    Group group{.type = GroupType::Selector, .hidden = false, .name = QStringLiteral("Group %1").arg(g)};
    for (int p = 0; p < kSeedPerGroup; ++p)
      group.all.push_back({.name = nodeName(g * kSeedPerGroup + p), .type = QStringLiteral("Shadowsocks")});
    // The choice moves one place per group: group 53 picks member 53 % 50 = 3, which is Node 2653.
    profile.selectedMap[group.name] = group.all[static_cast<size_t>(g % kSeedPerGroup)].name;
    if (unfoldAll) profile.unfoldSet.insert(group.name);
    groups.push_back(std::move(group));
  }
  // Read before the groups are moved into their cell below.
  profile.currentGroupName = groups.front().name;
  // The profile is stored before its id is made current, so the new id already names a profile in
  // the list.
  profilesProvider().set({profile});
  currentProfileIdProvider().set(profile.id);
  // Changes a copy of the present style, so the settings other than the type keep their values.
  auto style = proxiesStyleSettingProvider().value();
  style.type = type;
  proxiesStyleSettingProvider().set(style);
  groupsProvider().set(std::move(groups));
  delayDataSourceProvider().set({});
}

// `count` open connections; `tick` moves every figure, as a second of traffic does.
inline std::vector<TrackerInfo> seedConnections(int count, int tick = 0) {
  std::vector<TrackerInfo> list;
  list.reserve(static_cast<std::size_t>(count));
  const DateTime started = DateTime::now();
  for (int i = 0; i < count; ++i) {
    TrackerInfo t;
    // The id depends on the index alone, so lists made with different ticks describe the same
    // connections with changed figures.
    t.id = QStringLiteral("conn-%1").arg(i);
    // Connection 2 at tick 3 has 1000 + 34 + 1536 = 2570 bytes up.
    t.upload = 1000 + i * 17 + tick * 512;
    t.download = 40000 + i * 911 + tick * 4096;
    t.start = started;
    t.metadata.network = i % 3 ? QStringLiteral("tcp") : QStringLiteral("udp");
    t.metadata.host = QStringLiteral("host-%1.example.com").arg(i);
    t.metadata.process = QStringLiteral("app%1.exe").arg(i % 40);
    t.metadata.destinationIP = QStringLiteral("203.0.113.%1").arg(i % 250);
    t.metadata.destinationPort = QStringLiteral("443");
    t.chains = {QStringLiteral("Node %1").arg(i % 50), QStringLiteral("Proxy")};
    t.rule = QStringLiteral("DomainSuffix");
    t.rulePayload = QStringLiteral("example.com");
    list.push_back(std::move(t));
  }
  return list;
}

// `count` kernel log lines, oldest first; one in 25 tells of a dial time-out.
inline std::vector<Log> seedLogLines(int count) {
  std::vector<Log> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const bool slow = i % 25 == 0;
    const QString payload =
        slow ? QStringLiteral("[UDP] dial Node %1 error: i/o timeout").arg(i % 50)
             : QStringLiteral("[TCP] 198.18.0.1:%1 --> host-%2.example.com:443 match DomainSuffix using Proxy")
                   .arg(40000 + i % 20000)
                   .arg(i);
    lines.push_back({i % 7 == 0 ? LogLevel::warning : LogLevel::info, payload,
                     QStringLiteral("2026-12-15 10:%1:%2")
                         .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))});
  }
  return lines;
}

}  // namespace bench
