#pragma once

// The profile use cases: import from a URL, a file or a QR code; update from the
// profile's own URL or from the account's subscription; delete with its files;
// store and reorder. Failures of an import reach the user through the guarded
// run and store nothing.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/accel_host.h"
#include "models/profile.h"

class AppController;

class ProfileOperations {
 public:
  explicit ProfileOperations(AppController& controller);

  // Stores the profile; it becomes current when no profile is.
  QCoro::Task<> addProfile(Profile profile);
  void setProfile(const Profile& profile);
  // Stores the profile and re-applies it quietly when it is the current one.
  void setProfileAndAutoApply(const Profile& profile);
  // The list as given (a new order).
  void setProfiles(std::vector<Profile> profiles);
  void toProfiles();

  QCoro::Task<> addProfileFormURL(QString url);
  QCoro::Task<> addProfileFormFile();
  QCoro::Task<> addProfileFormQrCode();

  // Downloads and stores the profile; errors reach the caller, nothing stored.
  // A profile deleted while it downloads gets no file (ProfileGoneError), here
  // and in every other update or save below.
  QCoro::Task<> updateProfile(Profile profile);
  // From the account's current subscription ("获取订阅URL失败" when there is
  // none); a profile without URL takes updateProfile.
  QCoro::Task<> updateProfileWithLatestUrl(Profile profile);

  // The profiles page's "Sync" of one profile: marks it updating, then updates
  // it from the account's subscription. On failure only the mark of the profile
  // as stored now is cleared (a rename or a selection made meanwhile stays) and
  // the error reaches the caller.
  QCoro::Task<> syncProfile(Profile profile);
  // "Sync" of every URL profile of `profiles` at once, joined. The failure
  // lines, "<name>: <error> \n" each, in the order the failures happened.
  QCoro::Task<QStringList> syncProfiles(std::vector<Profile> profiles);
  // Offers the profile's file to the save dialog under the profile's name: the
  // path written, or none when the dialog was cancelled. A profile without a
  // file is an error, and no file is made for it.
  QCoro::Task<std::optional<QString>> exportProfileFile(Profile profile);

  // The edit page's save. Without new file content: a changed URL is
  // downloaded 300 ms later in the background (a failure is a notice and the
  // stored profile stays as it was), otherwise the name, URL and automatic
  // update are stored at once. With new content the kernel checks it first (a
  // rejection reaches the caller, nothing stored), then it is written and the
  // profile stored; a changed URL is stored without a download. Only the
  // edited fields are written over the profile as stored now, and the profile
  // is applied again when it is the current one.
  QCoro::Task<> saveEditedProfile(Profile original, Profile edited, std::optional<QByteArray> pending);

  // Removes the profile; its file and provider folder go (inside the home only).
  void deleteProfile(const QString& profileId);
  QCoro::Task<> clearEffect(QString profileId);
  QCoro::Task<> clearProfileProvidersCache(QString profileId);

 private:
  QPointer<AppController> controller_;
};

// The account module's view of the client's profiles, served by the controller.
class ControllerAccelHost final : public AccelHost {
 public:
  explicit ControllerAccelHost(AppController& controller) : controller_(&controller) {}

  [[nodiscard]] std::vector<Profile> profiles() const override;
  QCoro::Task<> addProfile(Profile profile) override;
  QCoro::Task<> setProfileAndAutoApply(Profile profile) override;
  [[nodiscard]] QCoro::Task<QString> validateConfigFormBytes(QByteArray bytes) override;

 private:
  QPointer<AppController> controller_;
};
