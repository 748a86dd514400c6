/*
 * Edits the stored profile and script lists and hands out one shared cell for each settings group.
 * The list edits copy the current value, change the copy and pass the whole list to set().
 * Profiles and scripts are matched by id, and a profile's label is also kept distinct from the
 * others before it is stored. A whole Config can be loaded through the same cells, one set() per
 * field.
 */
#include "providers/settings_cells.h"

#include <algorithm>

#include "common/utils.h"

void Profiles::setProfile(const Profile& profile) {
  auto list = value();
  auto copy = profile;
  copy.label = uniqueLabel(profile.label, profile.id);
  const auto it = std::find_if(list.begin(), list.end(), [&profile](const Profile& p) { return p.id == profile.id; });
  if (it == list.end()) {
    list.push_back(std::move(copy));
  } else {
    *it = std::move(copy);
  }
  set(std::move(list));
}

// Other profiles without a label never clash, and the profile's own entry is skipped by id, so
// saving it again keeps its label. A missing label is tested as the id: with id "7" the result
// stays empty unless another profile is labelled "7", in which case a label derived from "7" is
// returned.
std::optional<QString> Profiles::uniqueLabel(const std::optional<QString>& label, const QString& id) const {
  const auto& profiles = globalState().config.profiles;
  auto candidate = label;
  // Every round raises the counter, so the loop ends.
  for (;;) {
    const QString tested = candidate.value_or(id);
    const bool taken = std::any_of(profiles.begin(), profiles.end(), [&](const Profile& p) {
      return p.label.has_value() && *p.label == tested && p.id != id;
    });
    if (!taken) return candidate;
    candidate = Utils::getOverwriteLabel(tested);
  }
}

void Profiles::deleteProfileById(const QString& id) {
  auto list = value();
  std::erase_if(list, [&id](const Profile& p) { return p.id == id; });
  set(std::move(list));
}

void Scripts::setScript(const Script& script) {
  auto list = value();
  const auto it = std::find_if(list.begin(), list.end(), [&script](const Script& s) { return s.id == script.id; });
  if (it == list.end()) {
    list.push_back(script);
  } else {
    *it = script;
  }
  set(std::move(list));
}

// The match is exact and case-sensitive. setScript does not check labels, so a caller that wants
// them unique must ask here first.
bool Scripts::isExits(const QString& label) {
  const auto& list = value();
  return std::any_of(list.begin(), list.end(), [&label](const Script& s) { return s.label == label; });
}

void Scripts::del(const QString& id) {
  auto list = value();
  const auto it = std::find_if(list.begin(), list.end(), [&id](const Script& s) { return s.id == id; });
  if (it != list.end()) list.erase(it);
  set(std::move(list));
}

// The function-local static is built on the first call, so cells don't depend on initialisation
// order between source files.
#define NORVALE_CELL(Type, provider) \
  Type& provider() {                 \
    static Type cell;                \
    return cell;                     \
  }

NORVALE_CELL(AppSetting, appSettingProvider)
NORVALE_CELL(WindowSetting, windowSettingProvider)
NORVALE_CELL(VpnSetting, vpnSettingProvider)
NORVALE_CELL(NetworkSetting, networkSettingProvider)
NORVALE_CELL(ThemeSetting, themeSettingProvider)
NORVALE_CELL(Profiles, profilesProvider)
NORVALE_CELL(CurrentProfileId, currentProfileIdProvider)
NORVALE_CELL(AppDAVSetting, appDAVSettingProvider)
NORVALE_CELL(OverrideDns, overrideDnsProvider)
NORVALE_CELL(HotKeyActions, hotKeyActionsProvider)
NORVALE_CELL(ProxiesStyleSetting, proxiesStyleSettingProvider)
NORVALE_CELL(Scripts, scriptsProvider)
NORVALE_CELL(Rules, rulesProvider)
NORVALE_CELL(PatchKarvoConfig, patchKarvoConfigProvider)

#undef NORVALE_CELL

void replaceSettings(const Config& config) {
  // Lives until the function returns, so every set() below runs within it.
  const cells::Batch batch;
  // Written straight to the config, not through a cell's set().
  globalState().config.ipv6Migrated = config.ipv6Migrated;
  appSettingProvider().set(config.appSetting);
  windowSettingProvider().set(config.windowProps);
  vpnSettingProvider().set(config.vpnProps);
  networkSettingProvider().set(config.networkProps);
  themeSettingProvider().set(config.themeProps);
  profilesProvider().set(config.profiles);
  currentProfileIdProvider().set(config.currentProfileId);
  appDAVSettingProvider().set(config.dav);
  overrideDnsProvider().set(config.overrideDns);
  hotKeyActionsProvider().set(config.hotKeyActions);
  proxiesStyleSettingProvider().set(config.proxiesStyle);
  scriptsProvider().set(config.scripts);
  rulesProvider().set(config.rules);
  patchKarvoConfigProvider().set(config.patchKarvoConfig);
}
