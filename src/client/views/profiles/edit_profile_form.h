#pragma once

// The edit profile page's fields apart from its screen: filled from the
// profile, checked on saving, and written into a copy of it.

#include <QString>
#include <optional>

#include "models/profile.h"

struct EditProfileForm {
  QString label;
  QString url;
  // Whole minutes, as typed.
  QString interval;
  bool autoUpdate = true;

  bool operator==(const EditProfileForm&) const = default;

  [[nodiscard]] static EditProfileForm from(const Profile& profile);

  // The checks' texts, none when a field passes. The URL is checked only for a
  // URL profile and the interval only while automatic update is on.
  [[nodiscard]] std::optional<QString> labelError() const;
  [[nodiscard]] std::optional<QString> urlError() const;
  [[nodiscard]] std::optional<QString> intervalError() const;
  [[nodiscard]] bool isValid(bool isUrlProfile) const;

  // The interval as whole minutes; none unless it is a whole number above 0.
  [[nodiscard]] std::optional<int> intervalMinutes() const;

  // A copy of `profile` with the name, URL, switch and interval of the form;
  // an interval that is not a whole number above 0 (hidden while the switch is
  // off) keeps the stored one.
  [[nodiscard]] Profile applyTo(const Profile& profile) const;
};
