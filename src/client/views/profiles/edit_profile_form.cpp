/*
 * Turns a profile into editable fields and back, and checks those fields. The error methods give
 * the text for one field, isValid joins them for the kind of profile, and applyTo writes the form
 * into a copy. The interval is text in minutes here but microseconds in the profile;
 * intervalMinutes is the one parser, shared by the check and the write.
 */
#include "views/profiles/edit_profile_form.h"

#include <chrono>

#include "base/string_ext.h"
#include "l10n/app_localizations.h"

namespace {
constexpr std::int64_t kMicrosecondsPerMinute = 60'000'000;
}  // namespace

EditProfileForm EditProfileForm::from(const Profile& profile) {
  // The integer division drops a part minute: 90,000,000 microseconds show as 1, and less than a
  // minute shows as 0, which intervalError refuses.
  return {
      .label = profile.label.value_or(QString()),
      .url = profile.url,
      .interval = QString::number(profile.autoUpdateDuration.count() / kMicrosecondsPerMinute),
      .autoUpdate = profile.autoUpdate,
  };
}

std::optional<QString> EditProfileForm::labelError() const {
  if (label.isEmpty()) return AppLocalizations::current().profileNameNullValidationDesc();
  return std::nullopt;
}

std::optional<QString> EditProfileForm::urlError() const {
  const auto& texts = AppLocalizations::current();
  if (url.isEmpty()) return texts.profileUrlNullValidationDesc();
  if (!StringExtension::isUrl(url)) return texts.profileUrlInvalidValidationDesc();
  return std::nullopt;
}

std::optional<QString> EditProfileForm::intervalError() const {
  const auto& texts = AppLocalizations::current();
  if (interval.isEmpty()) return texts.profileAutoUpdateIntervalNullValidationDesc();
  if (!intervalMinutes()) return texts.profileAutoUpdateIntervalInvalidValidationDesc();
  return std::nullopt;
}

bool EditProfileForm::isValid(bool isUrlProfile) const {
  if (labelError()) return false;
  if (!isUrlProfile) return true;
  return !urlError() && !(autoUpdate && intervalError());
}

std::optional<int> EditProfileForm::intervalMinutes() const {
  bool ok = false;
  const int minutes = interval.toInt(&ok);
  // Zero or less would update the profile at every check.
  if (!ok || minutes <= 0) return std::nullopt;
  return minutes;
}

Profile EditProfileForm::applyTo(const Profile& profile) const {
  Profile edited = profile;
  edited.label = label;
  edited.url = url;
  edited.autoUpdate = autoUpdate;
  // The minutes are widened to 64 bits before multiplying: 1440 minutes make 86,400,000,000
  // microseconds, too many for a 32-bit int.
  if (const auto minutes = intervalMinutes())
    edited.autoUpdateDuration = std::chrono::microseconds(std::int64_t{*minutes} * kMicrosecondsPerMinute);
  return edited;
}
