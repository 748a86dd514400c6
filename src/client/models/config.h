#pragma once

// Config: every persisted setting of the client, stored as one JSON document
// under the preference key "config".

#include <QString>
#include <optional>
#include <vector>

#include "base/json_io.h"
#include "models/dav.h"
#include "models/hot_key_action.h"
#include "models/karvo_config.h"
#include "models/profile.h"
#include "models/rule.h"
#include "models/script.h"
#include "models/setting_props.h"
#include "models/theme_props.h"

struct Config {
  AppSettingProps appSetting;
  std::vector<Profile> profiles;
  std::vector<HotKeyAction> hotKeyActions;
  std::optional<QString> currentProfileId;
  // The client's DNS settings (patchKarvoConfig.dns) replace the profile's.
  bool overrideDns = false;
  // Held in the clear here; the settings store protects the password at rest.
  std::optional<DAV> dav;
  NetworkProps networkProps;
  VpnProps vpnProps;
  ThemeProps themeProps = defaultThemeProps();
  ProxiesStyle proxiesStyle;
  WindowProps windowProps;
  KarvoConfig patchKarvoConfig;
  std::vector<Script> scripts;
  std::vector<Rule> rules;
  // Whether the one-time IPv6 migration has been applied to this document.
  bool ipv6Migrated = false;

  bool operator==(const Config&) const = default;

  // The settings of a new installation: the defaults, with the IPv6 migration
  // marked as done, so that it only ever touches documents of older versions.
  // Use it wherever no stored settings exist (first start, after clearing).
  static Config freshInstall();

  // Reads the document; every nested value must be an object or null and every
  // list member an object. Errors end the reading of the whole document except
  // inside "themeProps" and the DNS, TUN and geo-data parts of the patch, which
  // fall back to their defaults.
  static Config fromJson(const Json& json);
  // Brings a document of an older version up to date in place (errors inside the
  // migration end it silently), then reads it with fromJson, whose errors pass.
  static Config compatibleFromJson(Json& json);
  // The 15 keys in declared order; absent values as null.
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace ConfigExt {
// The profile whose id is currentProfileId, if any.
[[nodiscard]] std::optional<Profile> currentProfile(const Config& config);
}  // namespace ConfigExt
