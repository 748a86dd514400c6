#pragma once

// The state cells of the settings: one per field of Config. Screens change
// settings only through them, always by storing a whole new record.

#include <QString>
#include <optional>
#include <vector>

#include "providers/field_cell.h"

class AppSetting final : public ConfigCell<AppSettingProps, &Config::appSetting> {
 public:
  AppSetting() : ConfigCell(QStringLiteral("appSettingProvider")) {}
};

class WindowSetting final : public ConfigCell<WindowProps, &Config::windowProps> {
 public:
  WindowSetting() : ConfigCell(QStringLiteral("windowSettingProvider")) {}
};

class VpnSetting final : public ConfigCell<VpnProps, &Config::vpnProps> {
 public:
  VpnSetting() : ConfigCell(QStringLiteral("vpnSettingProvider")) {}
};

class NetworkSetting final : public ConfigCell<NetworkProps, &Config::networkProps> {
 public:
  NetworkSetting() : ConfigCell(QStringLiteral("networkSettingProvider")) {}
};

class ThemeSetting final : public ConfigCell<ThemeProps, &Config::themeProps> {
 public:
  ThemeSetting() : ConfigCell(QStringLiteral("themeSettingProvider")) {}
};

class Profiles final : public ConfigCell<std::vector<Profile>, &Config::profiles> {
 public:
  Profiles() : ConfigCell(QStringLiteral("profilesProvider")) {}
  // Adds the profile or replaces the one with its id, under a label that no
  // other profile bears ("(1)", "(2)" ... appended as needed).
  void setProfile(const Profile& profile);
  // Replaces the profile with the id by fn(profile); always stores a new list.
  template <class F>
  void updateProfile(const QString& profileId, F&& function) {
    auto list = value();
    for (auto& profile : list) {
      if (profile.id == profileId) {
        profile = std::forward<F>(function)(profile);
        break;
      }
    }
    set(std::move(list));
  }
  // Keeps every profile whose id differs.
  void deleteProfileById(const QString& id);

 private:
  [[nodiscard]] std::optional<QString> uniqueLabel(const std::optional<QString>& label, const QString& id) const;
};

class CurrentProfileId final : public ConfigCell<std::optional<QString>, &Config::currentProfileId> {
 public:
  CurrentProfileId() : ConfigCell(QStringLiteral("currentProfileIdProvider")) {}
};

class AppDAVSetting final : public ConfigCell<std::optional<DAV>, &Config::dav> {
 public:
  AppDAVSetting() : ConfigCell(QStringLiteral("appDAVSettingProvider")) {}
};

class OverrideDns final : public ConfigCell<bool, &Config::overrideDns> {
 public:
  OverrideDns() : ConfigCell(QStringLiteral("overrideDnsProvider")) {}
};

class HotKeyActions final : public ConfigCell<std::vector<HotKeyAction>, &Config::hotKeyActions> {
 public:
  HotKeyActions() : ConfigCell(QStringLiteral("hotKeyActionsProvider")) {}
};

class ProxiesStyleSetting final : public ConfigCell<ProxiesStyle, &Config::proxiesStyle> {
 public:
  ProxiesStyleSetting() : ConfigCell(QStringLiteral("proxiesStyleSettingProvider")) {}
};

class Scripts final : public ConfigCell<std::vector<Script>, &Config::scripts> {
 public:
  Scripts() : ConfigCell(QStringLiteral("scriptsProvider")) {}
  // Replaces the script with the same id in place, or appends it.
  void setScript(const Script& script);
  // A script with exactly this label exists.
  [[nodiscard]] bool isExits(const QString& label);
  // Removes the first script with the id; always stores a new list.
  void del(const QString& id);
};

class Rules final : public ConfigCell<std::vector<Rule>, &Config::rules> {
 public:
  Rules() : ConfigCell(QStringLiteral("rulesProvider")) {}
};

class PatchKarvoConfig final : public ConfigCell<KarvoConfig, &Config::patchKarvoConfig> {
 public:
  PatchKarvoConfig() : ConfigCell(QStringLiteral("patchKarvoConfigProvider")) {}
  // Stores fn(current) unless it gives none.
  template <class F>
  void updateState(F&& function) {
    std::optional<KarvoConfig> next = std::forward<F>(function)(value());
    if (next) set(std::move(*next));
  }
};

AppSetting& appSettingProvider();
WindowSetting& windowSettingProvider();
VpnSetting& vpnSettingProvider();
NetworkSetting& networkSettingProvider();
ThemeSetting& themeSettingProvider();
Profiles& profilesProvider();
CurrentProfileId& currentProfileIdProvider();
AppDAVSetting& appDAVSettingProvider();
OverrideDns& overrideDnsProvider();
HotKeyActions& hotKeyActionsProvider();
ProxiesStyleSetting& proxiesStyleSettingProvider();
Scripts& scriptsProvider();
Rules& rulesProvider();
PatchKarvoConfig& patchKarvoConfigProvider();

// Replaces the whole settings record through the cells, so that every watcher
// of a changed setting hears of it (clearing data, restoring a backup).
void replaceSettings(const Config& config);
