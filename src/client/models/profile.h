#pragma once

// A profile: one kernel configuration the user imported from a URL or a file,
// with its subscription information and per-profile overrides.

#include <QString>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/date_time.h"
#include "base/json_io.h"
#include "enum/enums.h"
#include "models/rule.h"
#include "models/subscription_info.h"

struct StandardOverwrite {
  std::vector<Rule> addedRules;
  // Ids of global rules switched off for this profile.
  std::vector<QString> disabledRuleIds;

  bool operator==(const StandardOverwrite&) const = default;

  static StandardOverwrite fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct ScriptOverwrite {
  std::optional<QString> scriptId;

  bool operator==(const ScriptOverwrite&) const = default;

  static ScriptOverwrite fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct Overwrite {
  static constexpr std::string_view kTypeName = "Overwrite";

  OverwriteType type = OverwriteType::standard;
  StandardOverwrite standardOverwrite;
  ScriptOverwrite scriptOverwrite;

  bool operator==(const Overwrite&) const = default;

  static Overwrite fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct OverrideRule {
  OverrideRuleType type = OverrideRuleType::added;
  std::vector<Rule> overrideRules;
  std::vector<Rule> addedRules;

  bool operator==(const OverrideRule&) const = default;

  static OverrideRule fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct OverrideData {
  bool enable = false;
  OverrideRule rule;

  bool operator==(const OverrideData&) const = default;

  static OverrideData fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct Profile {
  static constexpr std::chrono::microseconds kDefaultAutoUpdateDuration = std::chrono::hours(24);

  // Also the base name of the profile's file; see AppPath::isValidProfileId.
  QString id;
  std::optional<QString> label;
  std::optional<QString> currentGroupName;
  // Empty for a profile imported from a file.
  QString url;
  // Local time of the last write of the profile's file.
  std::optional<DateTime> lastUpdateDate;
  std::chrono::microseconds autoUpdateDuration = kDefaultAutoUpdateDuration;
  std::optional<SubscriptionInfo> subscriptionInfo;
  bool autoUpdate = true;
  // Group name to the proxy chosen in it.
  std::map<QString, QString> selectedMap;
  std::set<QString> unfoldSet;
  OverrideData overrideData;
  Overwrite overwrite;
  // The account whose subscription the profile holds: a one-way mark of that
  // account (never its session or a secret of it), set by the account's
  // import and updates. None for a profile of the user's own, and for one an
  // older version stored; the JSON form carries it only when set.
  std::optional<QString> owner;
  // True while an update runs; not part of the JSON form.
  bool isUpdating = false;

  bool operator==(const Profile&) const = default;

  // A new profile whose id is the current time in milliseconds since the epoch.
  // Ids are never handed out twice in one process, and never one that `existing`
  // holds: a second profile made in the same millisecond takes the next number.
  static Profile normal(const std::optional<QString>& label = std::nullopt, const QString& url = {},
                        const std::vector<Profile>& existing = {});

  [[nodiscard]] ProfileType type() const { return url.isEmpty() ? ProfileType::file : ProfileType::url; }
  // The name shown for the profile: its label, else its id.
  [[nodiscard]] QString name() const { return label.value_or(id); }

  static Profile fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace ProfilesExt {
// The first profile with the id, or none (also for no id).
[[nodiscard]] std::optional<Profile> getProfile(const std::vector<Profile>& profiles, const std::optional<QString>& id);
}  // namespace ProfilesExt
