/*
 * Checks the plain form behind the profile edit page: it is filled from a Profile, reports an
 * error for each field and writes its values into a copy of a profile. The fields are text, so
 * they can hold input that is not valid yet, and whether the URL and the interval are checked
 * depends on the profile's kind and on the auto-update switch.
 */
#include <gtest/gtest.h>

#include "views/profiles/edit_profile_form.h"

namespace {

// The starting point for the tests below; its 90 minutes come back at the end as the value kept
// when the interval cannot be read.
Profile urlProfile() {
  Profile profile = Profile::normal(QStringLiteral("Home"), QStringLiteral("https://sub.test/a"));
  profile.autoUpdateDuration = std::chrono::minutes(90);
  return profile;
}

TEST(EditProfileForm, StartsFromTheProfileInWholeMinutes) {
  Profile profile = urlProfile();
  profile.autoUpdateDuration = std::chrono::seconds(150);  // 2.5 minutes: rounded down
  // A profile without a label gives an empty text field, not a missing value.
  profile.label.reset();
  const auto form = EditProfileForm::from(profile);
  EXPECT_EQ(form.label, "");
  EXPECT_EQ(form.url, "https://sub.test/a");
  EXPECT_EQ(form.interval, "2");
  EXPECT_TRUE(form.autoUpdate);
}

TEST(EditProfileForm, ChecksEachShownField) {
  struct Case {
    EditProfileForm form;
    bool isUrlProfile;
    bool valid;
    const char* why;
  };
  const EditProfileForm good = EditProfileForm::from(urlProfile());
  // Changes a copy, so every case differs from the valid form only in what its lambda touches.
  auto with = [&](auto change) {
    EditProfileForm form = good;
    change(form);
    return form;
  };
  const Case cases[] = {
      {good, true, true, "as loaded"},
      {with([](auto& f) { f.label.clear(); }), false, false, "a name is needed for every profile"},
      {with([](auto& f) { f.url.clear(); }), true, false, "a URL profile needs its URL"},
      {with([](auto& f) { f.url = "HTTP://sub.test"; }), true, false, "the scheme check is case-sensitive"},
      {with([](auto& f) { f.url = "ftp://sub.test"; }), true, true, "ftp passes the check"},
      {with([](auto& f) { f.url.clear(); }), false, true, "a file profile has no URL field"},
      {with([](auto& f) { f.interval = "1.5"; }), true, false, "whole minutes only"},
      {with([](auto& f) { f.interval = "0"; }), true, false, "zero would update at every check"},
      {with([](auto& f) { f.interval = ""; }), true, false, "an empty interval"},
      {with([](auto& f) { f.interval = "x"; f.autoUpdate = false; }), true, true, "a hidden interval is not checked"},
  };
  // The flag says whether the profile has a URL, so the same empty URL is refused with true and
  // accepted with false.
  for (const auto& c : cases) EXPECT_EQ(c.form.isValid(c.isUrlProfile), c.valid) << c.why;

  EXPECT_EQ(with([](auto& f) { f.interval = ""; }).intervalError(),
            QString("Please enter the auto update interval time"));
  EXPECT_EQ(with([](auto& f) { f.interval = "abc"; }).intervalError(),
            QString("Please input a valid interval time format"));
  EXPECT_EQ(with([](auto& f) { f.url = "sub.test"; }).urlError(), QString("Please input a valid profile URL"));
  EXPECT_EQ(with([](auto& f) { f.label.clear(); }).labelError(), QString("Please input the profile name"));
}

TEST(EditProfileForm, WritesItsFieldsIntoACopyOfTheProfile) {
  const Profile profile = urlProfile();
  EditProfileForm form = EditProfileForm::from(profile);
  form.label = "Office";
  form.interval = "60";
  form.autoUpdate = false;
  const Profile edited = form.applyTo(profile);
  EXPECT_EQ(edited.label, QString("Office"));
  EXPECT_EQ(edited.autoUpdateDuration, std::chrono::minutes(60));
  EXPECT_FALSE(edited.autoUpdate);
  EXPECT_EQ(edited.id, profile.id);
  // Fields the form does not show, such as the id and the proxy selection, pass through from the
  // profile given.
  EXPECT_EQ(edited.selectedMap, profile.selectedMap);

  // A hidden interval that is not a whole number keeps the stored one.
  form.interval = "soon";
  EXPECT_EQ(form.applyTo(profile).autoUpdateDuration, std::chrono::minutes(90));
}

}  // namespace
