/*
 * Reads, writes and prints profiles with their nested override records, creates new profiles with
 * distinct ids and finds a profile by id. Reading runs from the outside in: Profile::fromJson
 * reads OverrideData and Overwrite, which read their own parts, and toJson follows the same tree.
 * The state shared between calls is lastIssuedId, an atomic that Profile::normal moves forward so
 * that two profiles made in the same millisecond get different ids.
 */
#include "models/profile.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>

#include "base/json_parse.h"
#include "base/url_safety.h"
#include "models/text_form.h"

namespace {

using Texts = std::vector<QString>;

// "24:00:00.000000": hours, minutes, seconds and microseconds.
QString durationText(std::chrono::microseconds duration) {
  using namespace std::chrono;
  // The sign is taken off first and put back as text, so the parts below are not negative: -90.5
  // seconds prints as "-0:01:30.500000".
  const bool negative = duration.count() < 0;
  const auto total = negative ? -duration : duration;
  // Hours are neither wrapped into days nor padded, so 36 hours print as "36:00:00.000000".
  const auto h = duration_cast<hours>(total);
  const auto m = duration_cast<minutes>(total - h);
  const auto s = duration_cast<seconds>(total - h - m);
  const auto us = total - h - m - s;
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(h.count())
      .arg(m.count(), 2, 10, QLatin1Char('0'))
      .arg(s.count(), 2, 10, QLatin1Char('0'))
      .arg(us.count(), 6, 10, QLatin1Char('0'));
}

// A nested record that takes its default when missing or null.
template <class T>
T nestedOrDefault(const Json& object, std::string_view key) {
  // Nothing is caught here, so an error inside a nested record reaches the caller instead of
  // giving a default.
  return jsonio::field<T>(object, key, T{});
}

// The last id handed out by Profile::normal in this process.
std::atomic<std::int64_t> lastIssuedId{0};

}  // namespace

StandardOverwrite StandardOverwrite::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "StandardOverwrite");
  return {jsonio::field<std::vector<Rule>>(o, "addedRules"), jsonio::field<Texts>(o, "disabledRuleIds")};
}

Json StandardOverwrite::toJson() const {
  // The number given to ObjectWriter equals the number of keys added, here and in the writers
  // below; keep the two in step when adding a key.
  return jsonio::ObjectWriter(2)
      .add("addedRules", jsonio::write(addedRules))
      .add("disabledRuleIds", jsonio::write(disabledRuleIds))
      .take();
}

QString StandardOverwrite::toString() const {
  return TextForm(QStringLiteral("StandardOverwrite"))
      .add("addedRules", addedRules)
      .add("disabledRuleIds", disabledRuleIds)
      .str();
}

ScriptOverwrite ScriptOverwrite::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ScriptOverwrite");
  // A missing scriptId stays none, which is distinct from an empty text.
  return {jsonio::optional<QString>(o, "scriptId")};
}

Json ScriptOverwrite::toJson() const { return jsonio::ObjectWriter(1).add("scriptId", jsonio::write(scriptId)).take(); }

QString ScriptOverwrite::toString() const {
  return TextForm(QStringLiteral("ScriptOverwrite")).add("scriptId", scriptId).str();
}

Overwrite Overwrite::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Overwrite");
  // Both nested records are read whatever the type says, and toJson writes both, so the settings
  // of the kind not in use survive a save and a load.
  return {
      jsonio::field<OverwriteType>(o, "type", OverwriteType::standard),
      nestedOrDefault<StandardOverwrite>(o, "standardOverwrite"),
      nestedOrDefault<ScriptOverwrite>(o, "scriptOverwrite"),
  };
}

Json Overwrite::toJson() const {
  return jsonio::ObjectWriter(3)
      .add("type", jsonio::write(type))
      .add("standardOverwrite", standardOverwrite.toJson())
      .add("scriptOverwrite", scriptOverwrite.toJson())
      .take();
}

QString Overwrite::toString() const {
  return TextForm(QStringLiteral("Overwrite"))
      .add("type", type)
      .add("standardOverwrite", standardOverwrite)
      .add("scriptOverwrite", scriptOverwrite)
      .str();
}

OverrideRule OverrideRule::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "OverrideRule");
  // Filled by position: overrideRules and addedRules have the same type, so swapping their lines
  // would compile and exchange the two lists.
  return {
      jsonio::field<OverrideRuleType>(o, "type", OverrideRuleType::added),
      jsonio::field<std::vector<Rule>>(o, "overrideRules"),
      jsonio::field<std::vector<Rule>>(o, "addedRules"),
  };
}

Json OverrideRule::toJson() const {
  return {
      {"type", jsonio::write(type)},
      {"overrideRules", jsonio::write(overrideRules)},
      {"addedRules", jsonio::write(addedRules)},
  };
}

QString OverrideRule::toString() const {
  return TextForm(QStringLiteral("OverrideRule"))
      .add("type", type)
      .add("overrideRules", overrideRules)
      .add("addedRules", addedRules)
      .str();
}

OverrideData OverrideData::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "OverrideData");
  return {jsonio::field<bool>(o, "enable", false), nestedOrDefault<OverrideRule>(o, "rule")};
}

Json OverrideData::toJson() const { return jsonio::ObjectWriter(2).add("enable", enable).add("rule", rule.toJson()).take(); }

QString OverrideData::toString() const {
  return TextForm(QStringLiteral("OverrideData")).add("enable", enable).add("rule", rule).str();
}

// The new profile is only returned, not added to existing. That list must hold the profiles
// already in use, because lastIssuedId starts at 0 in each process and knows nothing of ids from
// earlier runs.
Profile Profile::normal(const std::optional<QString>& label, const QString& url,
                        const std::vector<Profile>& existing) {
  const auto taken = [&](std::int64_t id) {
    const QString text = QString::number(id);
    return std::any_of(existing.begin(), existing.end(), [&](const Profile& p) { return p.id == text; });
  };
  std::int64_t id = QDateTime::currentMSecsSinceEpoch();
  std::int64_t last = lastIssuedId.load();
  do {
    // With last and the clock both at 1000, id becomes 1001, or 1002 if a profile already has
    // "1001". The max also covers a clock that was set back. When another thread has moved
    // lastIssuedId meanwhile, the exchange fails and reloads last, and the pass repeats so that id
    // ends above the new value.
    id = std::max(id, last + 1);
    while (taken(id)) ++id;
  } while (!lastIssuedId.compare_exchange_weak(last, id));

  Profile profile;
  profile.id = QString::number(id);
  profile.label = label;
  profile.url = url;
  profile.autoUpdateDuration = kDefaultAutoUpdateDuration;
  profile.autoUpdate = true;
  return profile;
}

Profile Profile::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Profile");
  Profile p;
  p.id = jsonio::required<QString>(o, "id");
  p.label = jsonio::optional<QString>(o, "label");
  p.currentGroupName = jsonio::optional<QString>(o, "currentGroupName");
  p.url = jsonio::field<QString>(o, "url");
  // Converted to local time here and again in toJson, so the zone in which a date was stored is
  // not kept.
  if (const auto date = jsonio::optional<DateTime>(o, "lastUpdateDate")) p.lastUpdateDate = date->toLocal();
  // A count of microseconds, so 3600000000 is one hour. A document without it is rejected;
  // kDefaultAutoUpdateDuration is used only for new profiles.
  p.autoUpdateDuration = std::chrono::microseconds(jsonio::required<std::int64_t>(o, "autoUpdateDuration"));
  p.subscriptionInfo = jsonio::optional<SubscriptionInfo>(o, "subscriptionInfo");
  p.autoUpdate = jsonio::field<bool>(o, "autoUpdate", true);
  p.selectedMap = jsonio::field<std::map<QString, QString>>(o, "selectedMap");
  p.unfoldSet = jsonio::field<std::set<QString>>(o, "unfoldSet");
  p.overrideData = nestedOrDefault<OverrideData>(o, "overrideData");
  p.overwrite = nestedOrDefault<Overwrite>(o, "overwrite");
  p.owner = jsonio::optional<QString>(o, "owner");
  // isUpdating is neither read here nor written by toJson, so a loaded profile has the value of a
  // freshly built one.
  return p;
}

Json Profile::toJson() const {
  // Twelve fixed keys plus the optional owner make 13.
  jsonio::ObjectWriter writer(13);
  writer
      .add("id", jsonio::write(id))
      .add("label", jsonio::write(label))
      .add("currentGroupName", jsonio::write(currentGroupName))
      .add("url", jsonio::write(url))
      .add("lastUpdateDate", lastUpdateDate ? lastUpdateDate->toLocal().toJson() : Json(nullptr))
      .add("autoUpdateDuration", static_cast<std::int64_t>(autoUpdateDuration.count()))
      .add("subscriptionInfo", jsonio::write(subscriptionInfo))
      .add("autoUpdate", autoUpdate)
      .add("selectedMap", jsonio::write(selectedMap))
      .add("unfoldSet", jsonio::write(unfoldSet))
      .add("overrideData", overrideData.toJson())
      .add("overwrite", overwrite.toJson());
  // Left out when none, so the form stays the one older versions wrote and read.
  if (owner) writer.add("owner", jsonio::write(*owner));
  return writer.take();
}

// For reading only: the url goes through safeUrlForLog unless it is empty, so the printed address
// need not equal the stored one.
QString Profile::toString() const {
  return TextForm(QStringLiteral("Profile"))
      .add("id", id)
      .add("label", label)
      .add("currentGroupName", currentGroupName)
      .add("url", url.isEmpty() ? url : safeUrlForLog(url))
      .add("lastUpdateDate", lastUpdateDate)
      .add("autoUpdateDuration", durationText(autoUpdateDuration))
      .add("subscriptionInfo", subscriptionInfo)
      .add("autoUpdate", autoUpdate)
      .add("selectedMap", selectedMap)
      .add("unfoldSet", unfoldSet)
      .add("overrideData", overrideData)
      .add("overwrite", overwrite)
      .add("owner", owner)
      .add("isUpdating", isUpdating)
      .str();
}

std::optional<Profile> ProfilesExt::getProfile(const std::vector<Profile>& profiles, const std::optional<QString>& id) {
  // None is accepted so that a caller can pass an id that may be unset without testing it first.
  if (!id) return std::nullopt;
  const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == *id; });
  if (it == profiles.end()) return std::nullopt;
  // Returns a copy of the first match, so changes made to it do not reach the vector.
  return *it;
}
