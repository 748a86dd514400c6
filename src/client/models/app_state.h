#pragma once

// AppState: the client's runtime state, everything the screens show or react to
// that is not a setting and is never saved. GlobalState holds the one current
// record; each state cell replaces it with a copy that differs in one field.

#include <QSizeF>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/fixed_list.h"
#include "enum/enums.h"
#include "models/brightness.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/package.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

// Base style of the system bars in the narrow layout; it has no settable
// properties on this platform.
struct SystemUiOverlayStyle {
  bool operator==(const SystemUiOverlayStyle&) const = default;
  [[nodiscard]] QString toString() const { return QStringLiteral("SystemUiOverlayStyle()"); }
};

struct AppState {
  static constexpr std::size_t kRequestsCapacity = 1000;
  static constexpr std::size_t kLogsCapacity = 1000;
  static constexpr std::size_t kTrafficsCapacity = 30;

  bool isInit = false;
  bool backBlock = false;
  PageLabel pageLabel = PageLabel::dashboard;
  // Stays empty on this platform.
  std::vector<Package> packages;
  int sortNum = 0;
  // Content area in logical pixels.
  QSizeF viewSize{0, 0};
  double sideWidth = 0;
  // Test URL -> proxy name -> delay in ms (absent: no result yet).
  DelayMap delayMap;
  std::vector<Group> groups;
  int checkIpNum = 0;
  Brightness brightness = Brightness::light;
  // Milliseconds since the proxy started; absent while it is stopped.
  std::optional<std::int64_t> runTime;
  std::vector<ExternalProvider> providers;
  std::optional<QString> localIp;
  // The three histories compare by identity: a new list object is a change.
  FixedList<TrackerInfo> requests{kRequestsCapacity};
  // The Windows major version sent to the kernel.
  int version = 0;
  FixedList<Log> logs{kLogsCapacity};
  FixedList<Traffic> traffics{kTrafficsCapacity};
  Traffic totalTraffic;
  bool realTunEnable = false;
  bool loading = false;
  SystemUiOverlayStyle systemUiOverlayStyle;
  // Nothing sets it; always absent.
  std::optional<QString> profileOverrideModel;
  std::map<QueryTag, QString> queryMap;
  std::map<QString, QString> selectedItemMap;
  std::map<QString, std::set<QString>> selectedItemsMap;
  CoreStatus coreStatus = CoreStatus::connecting;

  bool operator==(const AppState& other) const;
  [[nodiscard]] QString toString() const;
};

namespace AppStateExt {
// Up to 600 mobile, up to 840 laptop, wider (or not a number) desktop.
[[nodiscard]] ViewMode viewMode(double width);
[[nodiscard]] inline ViewMode viewMode(const AppState& state) { return viewMode(state.viewSize.width()); }
}  // namespace AppStateExt
