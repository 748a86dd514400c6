// The dashboard with its cards, the add sheet, the connections, requests and
// logs pages and the developer page, on data like the stand-in kernel's.

#include <QObject>

#include "common/detached.h"
#include "controller/detection_state.h"
#include "gallery.h"
#include "models/log.h"
#include "models/profile.h"
#include "models/setting_props.h"
#include "models/tracker_info.h"
#include "state/proxy_run_state.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/connection/connections_view.h"
#include "views/connection/tracker_info_detail.h"
#include "views/dashboard/dashboard_view.h"
#include "views/developer/developer_view.h"
#include "views/logs/logs_view.h"
#include "widgets/navigation/navigator.h"

namespace {

// Most fields come from i, so the connections differ from one another yet come out the same on
// each build; the start time alone counts back from now. For i = 2 that gives id c2, 11800 up,
// 1868000 down, udp, source port 40074 and destination 203.0.113.12. Two connections with the same
// i would share an id.
TrackerInfo tracker(int i, const char* host, const char* process, std::vector<QString> chains, const char* rule,
                    const char* payload) {
  TrackerInfo t;
  t.id = QStringLiteral("c%1").arg(i);
  t.upload = 1200 + i * 5300;
  t.download = 48000 + i * 910000;
  // Ages half a minute past a whole minute, so a picture built and one switched
  // moments later show the same "minutes ago".
  const std::int64_t ageSeconds = std::int64_t{i} * 97 / 60 * 60 + 30;
  // The integer division drops the odd seconds before the half minute is added: i = 2 gives 194
  // seconds, cut to 180, so the connection starts 210 seconds ago. The factor turns seconds into
  // the microseconds the call takes.
  t.start = DateTime::now().addMicroseconds(-ageSeconds * 1000000);
  t.metadata.network = i % 3 == 2 ? QStringLiteral("udp") : QStringLiteral("tcp");
  t.metadata.host = QString::fromUtf8(host);
  t.metadata.process = QString::fromUtf8(process);
  t.metadata.uid = 1000;
  t.metadata.sourceIP = QStringLiteral("198.18.0.1");
  t.metadata.sourcePort = QString::number(40000 + i * 37);
  t.metadata.destinationIP = QStringLiteral("203.0.113.%1").arg(10 + i);
  t.metadata.destinationPort = QStringLiteral("443");
  // The list was taken by value, so it can be moved into the connection instead of copied again.
  t.chains = std::move(chains);
  t.rule = QString::fromUtf8(rule);
  t.rulePayload = QString::fromUtf8(payload);
  return t;
}

// The first argument runs from 0 in step with the position, which keeps the ids unique. The
// connection-details page picks element 1, so a new entry put before it changes that picture.
// Entry 2 has an empty payload and entry 5 an empty process, to show rows with those parts left
// out.
std::vector<TrackerInfo> demoTrackers() {
  return {tracker(0, "www.google.com", "chrome.exe", {QStringLiteral("🇭🇰 Hong Kong 01"), QStringLiteral("Proxy")}, "DomainSuffix", "google.com"),
          tracker(1, "api.github.com", "git.exe", {QStringLiteral("🇯🇵 Tokyo 01"), QStringLiteral("Auto"), QStringLiteral("Proxy")}, "DomainSuffix", "github.com"),
          tracker(2, "time.windows.com", "svchost.exe", {QStringLiteral("DIRECT")}, "Match", ""),
          tracker(3, "www.youtube.com", "chrome.exe", {QStringLiteral("🇸🇬 Singapore"), QStringLiteral("Streaming")}, "DomainKeyword", "youtube"),
          tracker(4, "telegram.org", "Telegram.exe", {QStringLiteral("🇭🇰 Hong Kong 02"), QStringLiteral("Telegram")}, "DomainSuffix", "telegram.org"),
          tracker(5, "update.microsoft.com", "", {QStringLiteral("DIRECT")}, "GeoIP", "CN")};
}

// Covers four log levels, with info twice. The times are fixed strings, so unlike the connections'
// start they do not depend on when the picture is taken.
std::vector<Log> demoLogs() {
  return {{LogLevel::info, QStringLiteral("[TCP] 198.18.0.1:50321 --> www.google.com:443 match DomainSuffix(google.com) using Proxy[🇭🇰 Hong Kong 01]"), QStringLiteral("2026-12-15 10:00:01")},
          {LogLevel::debug, QStringLiteral("[DNS] resolve api.github.com from cache"), QStringLiteral("2026-12-15 10:00:02")},
          {LogLevel::warning, QStringLiteral("[UDP] dial 🇸🇬 Singapore error: i/o timeout"), QStringLiteral("2026-12-15 10:00:03")},
          {LogLevel::error, QStringLiteral("[Provider] sub-1 pull error: HTTP 503"), QStringLiteral("2026-12-15 10:00:04")},
          {LogLevel::info, QStringLiteral("[TCP] 198.18.0.1:50327 --> telegram.org:443 match DomainSuffix(telegram.org) using Telegram[🇭🇰 Hong Kong 02]"), QStringLiteral("2026-12-15 10:00:05")}};
}

// Puts the state back when the page goes.
class RestoreState final : public QObject {
 public:
  // Takes its copies while it is being constructed, so it has to exist before anything is seeded.
  // The two FixedList copies still share their items with the cells: a seed must put a new list
  // into the cell, not add to the one there.
  explicit RestoreState(QObject* parent)
      : QObject(parent),
        app_(appSettingProvider().value()),
        patch_(patchKarvoConfigProvider().value()),
        profiles_(profilesProvider().value()),
        logs_(logsProvider().value()),
        requests_(requestsProvider().value()),
        detection_(detectionState().detectionNotifier().value()),
        init_(initProvider().value()),
        coreStatus_(coreStatusProvider().value()) {}
  // Runs when the keeper that owns this object is deleted with its page. With two such pages
  // alive, the later one has to go first: its copies hold what the earlier one seeded, and would
  // otherwise be put back last.
  ~RestoreState() override {
    appSettingProvider().set(app_);
    patchKarvoConfigProvider().set(patch_);
    profilesProvider().set(profiles_);
    logsProvider().set(logs_);
    requestsProvider().set(requests_);
    detectionState().detectionNotifier().set(detection_);
    initProvider().set(init_);
    coreStatusProvider().set(coreStatus_);
    // These three have no saved copy: they go to fixed idle values (no traffic, no run time,
    // stopped), whatever they held before the page was built.
    totalTrafficProvider().set({});
    runTimeProvider().set(std::nullopt);
    proxyRunStateProvider().set(ProxyRunState::stopped);
  }

 private:
  AppSettingProps app_;
  KarvoConfig patch_;
  std::vector<Profile> profiles_;
  FixedList<Log> logs_;
  FixedList<TrackerInfo> requests_;
  NetworkDetectionState detection_;
  bool init_;
  CoreStatus coreStatus_;
};

// Saves, seeds, then builds, so the page finds the seeded values from its constructor on. The page
// does not exist yet when the state must be saved, so a parentless keeper holds the copies and is
// handed to the page afterwards. The build has to return a page: with a null parent nothing would
// delete the keeper, and the seeded values would stay.
QWidget* withState(const std::function<void()>& seed, const std::function<QWidget*()>& build) {
  auto* keeper = new QObject();
  new RestoreState(keeper);
  seed();
  QWidget* page = build();
  keeper->setParent(page);
  return page;
}

// The flag changes just the run time and the run state; the profile, cards, traffic and detection
// are the same for a running and a stopped dashboard.
void seedDashboard(bool running) {
  initProvider().set(true);
  // The kernel answers whether or not the proxy runs.
  coreStatusProvider().set(CoreStatus::connected);
  Profile profile = Profile::normal(QStringLiteral("Home"));
  // A fixed id, so the profile is the same one on each build. The list set below replaces the
  // user's profiles as a whole until the page goes.
  profile.id = QStringLiteral("gallery");
  profilesProvider().set({profile});
  // The function gets a copy of the current settings and returns it with another card list, so the
  // other settings stay as they were.
  appSettingProvider().updateState([](AppSettingProps p) {
    p.dashboardWidgets = {DashboardWidget::outboundModeV2, DashboardWidget::systemProxyButton,
                          DashboardWidget::tunButton, DashboardWidget::outboundMode,
                          DashboardWidget::networkDetection, DashboardWidget::trafficUsage};
    return p;
  });
  totalTrafficProvider().set(Traffic{.up = 3.4 * 1024 * 1024, .down = 182.6 * 1024 * 1024});
  runTimeProvider().set(running ? std::optional<std::int64_t>(3723000) : std::nullopt);
  proxyRunStateProvider().set(running ? ProxyRunState::running : ProxyRunState::stopped);
  // A finished detection with its result already there, so the picture does not hang on a lookup.
  // The address is from a range reserved for documentation.
  detectionState().detectionNotifier().set(
      NetworkDetectionState{.isLoading = false, .ipInfo = IpInfo{.ip = QStringLiteral("203.0.113.54"), .countryCode = QStringLiteral("hk")}});
}

// New lists: a copy of a cell's list shares its items, and adding to it would
// also change the list the page puts back when it goes.
void seedLogsAndRequests() {
  // The new list takes over the old one's length limit and entries, and the demo entries are added
  // after them. What the cell already held therefore stays in the picture.
  const FixedList<Log>& oldLogs = logsProvider().value();
  FixedList<Log> logs(oldLogs.maxLength(), oldLogs.list());
  for (const auto& log : demoLogs()) logs.add(log);
  logsProvider().set(logs);
  const FixedList<TrackerInfo>& oldRequests = requestsProvider().value();
  FixedList<TrackerInfo> requests(oldRequests.maxLength(), oldRequests.list());
  for (const auto& t : demoTrackers()) requests.add(t);
  requestsProvider().set(requests);
}

// Set up with the program's other statics, before there is an application to own widgets, so the
// entries hold functions that build pages later and not the pages themselves. The names matter
// beyond this table: switchKindOf looks up "dashboard-edit", and under another name the page would
// count as fully comparable.
const GalleryRegistration kPages{{
    {.name = "dashboard", .size = {900, 640},
     .build = [] { return withState([] { seedDashboard(true); }, [] { return new DashboardView(); }); }},
    {.name = "dashboard-narrow", .size = {420, 760},
     .build = [] { return withState([] { seedDashboard(false); }, [] { return new DashboardView(); }); }},
    {.name = "dashboard-edit", .size = {900, 640},
     .build = [] { return withState([] { seedDashboard(true); }, [] { return new DashboardView(); }); },
     .prepare = [](Navigator&, QWidget* page) {
       // The page may be the dashboard itself, as the build above returns it, or a widget with the
       // dashboard somewhere inside; both are tried, and with neither nothing happens.
       auto* view = qobject_cast<DashboardView*>(page);
       if (!view) view = page->findChild<DashboardView*>();
       if (view) runDetached(view->handleUpdateIsEdit(), QStringLiteral("Editing the dashboard"));
     }},
    {.name = "requests", .size = {720, 560},
     .build = [] { return withState(seedLogsAndRequests, [] { return new RequestsView(); }); }},
    {.name = "connections-empty", .size = {720, 480}, .build = [] { return new ConnectionsView(); }},
    {.name = "logs", .size = {720, 560},
     .build = [] { return withState(seedLogsAndRequests, [] { return new LogsView(); }); }},
    {.name = "logs-empty", .size = {720, 480}, .build = [] { return new LogsView(); }},
    {.name = "connection-details", .size = {400, 640},
     .build = [] {
       // The details show the connection's start to the second: a fixed one, so
       // a picture built and one switched moments later read the same.
       auto shown = demoTrackers()[1];
       // Parsing may yield no value; the start counted back from now then stays.
       shown.start = DateTime::parse("2026-12-15T10:00:00").value_or(shown.start);
       return new TrackerInfoDetailView(shown);
     }},
    {.name = "developer", .size = {600, 520}, .build = [] { return developerPage(); }},
}};

}  // namespace
