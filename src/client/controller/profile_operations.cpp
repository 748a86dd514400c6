/*
 * Imports, updates, edits, exports and deletes profiles, keeping three places in step: the profile
 * list in the cells, the profile's file and the kernel's provider folder. The class methods are
 * thin fronts for free coroutines that take their arguments by value. An import stores the profile
 * only after its file was accepted. An update works on a copy while the user can still edit or
 * delete the profile, so each one checks afterwards that the profile is still stored, merges into
 * the stored version and asks for an apply if it is the current one.
 */
#include "controller/profile_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "account/accel_module.h"
#include "cells/cell.h"
#include "common/app_path.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/picker.h"
#include "common/profile_extension.h"
#include "controller/app_controller.h"
#include "controller/error_text.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"

namespace {

using Controller = QPointer<AppController>;

// The wait before a picked file is saved, and before an edited URL is downloaded.
constexpr std::chrono::milliseconds kFileImportPause{300};

QString addProfileTitle() {
  const auto& texts = AppLocalizations::current();
  return texts.add() + texts.profile();
}

// Stores the profile, making it current when none is.
void storeNewProfile(const Profile& profile) {
  profilesProvider().setProfile(profile);
  // The first profile added becomes current; later ones leave the selection alone.
  if (!currentProfileIdProvider().value()) currentProfileIdProvider().set(profile.id);
}

// Writes only what the update refreshed into the profile as stored now, so a
// rename or a selection made while the download ran survives; a profile deleted
// meanwhile stays deleted.
void storeUpdated(const Profile& updated) {
  auto stored = ProfilesExt::getProfile(profilesProvider().value(), updated.id);
  if (!stored) return;
  stored->url = updated.url;
  // A stored label wins: with "Work" stored and "Provider A" downloaded, "Work" stays. The
  // downloaded name only fills an empty label.
  if (!stored->label) stored->label = updated.label;
  stored->lastUpdateDate = updated.lastUpdateDate;
  stored->subscriptionInfo = updated.subscriptionInfo;
  // The account whose subscription the file now holds.
  if (updated.owner) stored->owner = updated.owner;
  // A successful update clears its busy mark here, together with the new data; syncOne clears it
  // only after a failure.
  stored->isUpdating = false;
  profilesProvider().setProfile(*stored);
}

bool isStored(const QString& profileId) {
  return ProfilesExt::getProfile(profilesProvider().value(), profileId).has_value();
}

// The returned check looks the id up in the list each time it is called, so a deletion made during
// a download is noticed.
ProfileExtension::StillStored storedCheck(const QString& profileId) {
  return [profileId] { return isStored(profileId); };
}

// Declared ahead because dropIfGone needs it; the definition stands with the deletion code below.
QCoro::Task<> clearProfileEffect(Controller controller, QString profileId);

// After a write for a profile: when it was deleted while the file was being
// written, the file goes again and the caller is told that nothing was saved.
QCoro::Task<> dropIfGone(Controller controller, QString profileId) {
  // Still stored: the written file belongs to a live profile and the caller goes on to store the
  // result.
  if (isStored(profileId)) co_return;
  auto removal = clearProfileEffect(controller, profileId);
  co_await std::move(removal);
  throw ProfileGoneError(AppLocalizations::current().profileGone().toStdString());
}

void applyWhenCurrent(const Controller& controller, const QString& profileId) {
  // Changes to a profile that is not current need no apply; the kernel is not running it.
  if (controller && currentProfileIdProvider().value() == profileId) controller->applyProfileDebounce(true);
}

// A configuration the kernel's check refused is told with what became of the
// import: nothing was added.
template <class Step>
QCoro::Task<Profile> refusedAsNotAdded(Step step) {
  std::optional<QString> refused;
  try {
    // Awaited inside the try block: returning the step's task unawaited would let its failure pass
    // this handler. Errors of other types go through unchanged.
    co_return co_await step();
  } catch (const ProfileValidationError& e) {
    refused = QString::fromUtf8(e.what());
  }
  throw std::runtime_error(AppLocalizations::current().profileImportRefused(*refused).toStdString());
}

// An import starts on the profiles page, with no page stacked above it.
void showProfilesPage(AppController& controller) {
  controller.ports().window->popToFirstRoute();
  currentPageLabelProvider().set(PageLabel::profiles);
}

QCoro::Task<> importFromUrl(Controller controller, QString url) {
  // The controller is held weakly, so it is tested at the start and again after each wait that is
  // followed by its use.
  if (!controller) co_return;
  showProfilesPage(*controller);
  std::function<QCoro::Task<>()> steps = [url]() -> QCoro::Task<> {
    const Profile fresh = Profile::normal(std::nullopt, url, profilesProvider().value());
    // The lambda only refers to the fresh profile, which is fine because this coroutine keeps it
    // alive until the download has been awaited.
    auto download = refusedAsNotAdded([&fresh] { return ProfileExtension::update(fresh); });
    const Profile profile = co_await std::move(download);
    // Reached only when the download succeeded, so a failed import leaves no entry in the list.
    storeNewProfile(profile);
  };
  auto run = controller->safeRun(std::move(steps), {.needLoading = true, .title = addProfileTitle()});
  co_await std::move(run);
}

QCoro::Task<> importFromFile(Controller controller) {
  if (!controller) co_return;
  std::optional<PickedFile> picked;
  // Writes into this coroutine's own variable, so the run must be awaited before the function goes
  // on.
  std::function<QCoro::Task<>()> pick = [&picked]() -> QCoro::Task<> {
    auto dialog = picker().pickerFile();
    picked = co_await std::move(dialog);
  };
  auto pickRun = controller->safeRun(std::move(pick), {});
  co_await std::move(pickRun);
  // No picked file, an empty file or a controller that went while the dialog was open: the import
  // ends before the page changes or anything is stored.
  if (!controller || !picked || picked->bytes.isEmpty()) co_return;
  showProfilesPage(*controller);
  // The steps capture their own copy of the file, as they run inside another coroutine.
  PickedFile file = std::move(*picked);
  std::function<QCoro::Task<>()> steps = [file]() -> QCoro::Task<> {
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(kFileImportPause);
    co_await pause;
    const Profile fresh = Profile::normal(file.name, {}, profilesProvider().value());
    auto save = refusedAsNotAdded([&fresh, &file] { return ProfileExtension::saveFile(fresh, file.bytes, {}, file.name); });
    const Profile profile = co_await std::move(save);
    storeNewProfile(profile);
  };
  auto run = controller->safeRun(std::move(steps), {.needLoading = true, .title = addProfileTitle()});
  co_await std::move(run);
}

QCoro::Task<> importFromQrCode(Controller controller) {
  if (!controller) co_return;
  std::optional<QString> url;
  std::function<QCoro::Task<>()> read = [&url]() -> QCoro::Task<> {
    auto dialog = picker().pickerConfigQRCode();
    url = co_await std::move(dialog);
  };
  auto run = controller->safeRun(std::move(read), {});
  co_await std::move(run);
  // The import runs detached with its own loading indicator and error handling, so the caller is
  // done as soon as the code was read.
  if (controller && url) runDetached(importFromUrl(controller, *url), QStringLiteral("addProfileFormURL"));
}

QCoro::Task<> updateFromOwnUrl(Controller controller, Profile profile) {
  auto download = ProfileExtension::update(profile, storedCheck(profile.id));
  const Profile updated = co_await std::move(download);
  // Must come before the result is stored: for a deleted profile it removes the file just written
  // and throws, so the lines below do not run.
  co_await dropIfGone(controller, profile.id);
  storeUpdated(updated);
  applyWhenCurrent(controller, profile.id);
}

QCoro::Task<> clearProvidersCache(Controller controller, QString profileId) {
  // The id becomes the path of a folder to delete, so one that fails the check stops here.
  if (!controller || !AppPath::isValidProfileId(profileId)) co_return;
  const QString folder = appPath().getProvidersDirPath(profileId);
  try {
    auto remove = controller->core().deleteFile(folder);
    co_await std::move(remove);
  } catch (const CoreNotRunningError&) {
    // No kernel holds the files: the start-up's clean-up of the store takes
    // the folder of a profile that is gone; a kept profile's stays for its next update.
    commonPrint().log(QStringLiteral("no kernel runs: the provider folder stays for now: ") + folder);
  }
}

QCoro::Task<> updateFromSubscription(Controller controller, Profile profile) {
  if (profile.url.isEmpty()) {
    co_await updateFromOwnUrl(controller, std::move(profile));
    co_return;
  }
  auto fetch = AccelModule::fetchLatestSubscription(profile);
  const std::optional<LatestSubscription> latest = co_await std::move(fetch);
  // An exception instead of a quiet end, so that syncOne clears the busy mark and "Sync all" lists
  // the profile as failed.
  if (!latest) throw std::runtime_error("获取订阅URL失败");
  // A profile that went meanwhile (deleted, or a full logout) gets no file;
  // the account's refresh of a profile that went with the logout ends quietly.
  std::optional<Profile> saved;
  // Covers both ways to find the profile gone: the save's own check, and dropIfGone for a deletion
  // that came later. Other failures go on to the caller.
  try {
    auto save = ProfileExtension::saveFile(latest->profile, latest->bytes, storedCheck(profile.id));
    saved = co_await std::move(save);
    co_await dropIfGone(controller, profile.id);
  } catch (const ProfileGoneError&) {
    co_return;
  }
  // Awaited before the store and the apply, so that the deletion of the old provider files cannot
  // overlap with the apply asked for below.
  co_await clearProvidersCache(controller, profile.id);
  storeUpdated(*saved);
  applyWhenCurrent(controller, profile.id);
}

// Sets the busy mark of the profile as stored now; a profile deleted meanwhile stays deleted.
void markUpdating(const QString& profileId, bool updating) {
  auto stored = ProfilesExt::getProfile(profilesProvider().value(), profileId);
  // An unchanged mark is not written again.
  if (!stored || stored->isUpdating == updating) return;
  stored->isUpdating = updating;
  profilesProvider().setProfile(*stored);
}

// Wraps one update in the profile's busy mark. The failure is kept until the mark is cleared and
// is then thrown again, so the caller still sees the original error.
QCoro::Task<> syncOne(Controller controller, Profile profile) {
  markUpdating(profile.id, true);
  std::exception_ptr failure;
  try {
    co_await updateFromSubscription(controller, profile);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  markUpdating(profile.id, false);
  std::rethrow_exception(failure);
}

// The updates of one "Sync all": the failure lines as they happen and the
// updates still running.
struct SyncJoin {
  // One "name: reason" line per failed profile, in the order the failures happened, which need not
  // be the order of the list.
  QStringList failures;
  // Updates that have not ended yet, whether they will succeed or fail.
  int pending = 0;
  Completer<void> done;
};

// Runs one update for the join. Failures become lines, so each entry reaches the countdown; one
// that skipped it would leave syncAll waiting forever.
QCoro::Task<> syncEntry(Controller controller, Profile profile, std::shared_ptr<SyncJoin> join) {
  // Taken first, because the profile is moved into the update below.
  const QString name = profile.name();
  try {
    co_await syncOne(controller, std::move(profile));
  } catch (...) {
    join->failures << name + QStringLiteral(": ") + errorText(std::current_exception()) + QStringLiteral(" \n");
  }
  // With three profiles the count goes 3, 2, 1, 0, and the last one to end completes the join.
  if (--join->pending == 0) join->done.complete();
}

QCoro::Task<QStringList> syncAll(Controller controller, std::vector<Profile> profiles) {
  auto join = std::make_shared<SyncJoin>();
  std::vector<Profile> urlProfiles;
  for (auto& profile : profiles) {
    // Profiles without a URL, such as imported files, are left out.
    if (!profile.url.isEmpty()) urlProfiles.push_back(std::move(profile));
  }
  // With nothing to start, no entry would ever complete the join, so the wait below must not be
  // reached.
  if (urlProfiles.empty()) co_return QStringList();
  // The full count is set before the first start. Counting up inside the loop could reach zero
  // early if an update ended at once, and complete the join too soon.
  join->pending = static_cast<int>(urlProfiles.size());
  // Every update starts before any is awaited; none waits for another.
  for (auto& profile : urlProfiles) runDetached(syncEntry(controller, std::move(profile), join), QStringLiteral("syncProfile"));
  auto done = join->done.future();
  co_await std::move(done);
  co_return QStringList(join->failures);
}

QCoro::Task<std::optional<QString>> exportFile(Profile profile) {
  // Unlike the clean-up functions, which end quietly on an invalid id, an export tells the user.
  if (!AppPath::isValidProfileId(profile.id)) throw ProfileFileError("invalid profile id");
  auto check = ProfileExtension::check(profile);
  const bool exists = co_await std::move(check);
  if (!exists) throw ProfileFileError(AppLocalizations::current().profileFileMissing().toStdString());
  const QString path = appPath().getProfilePath(profile.id);
  // The file is read on a worker, so a large one does not block the window.
  auto read = QtConcurrent::run([path]() -> std::optional<QByteArray> {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  });
  const std::optional<QByteArray> bytes = co_await std::move(read);
  // The file can vanish between the check and the read, so a failed open gives the same message as
  // a missing file.
  if (!bytes) throw ProfileFileError(AppLocalizations::current().profileFileMissing().toStdString());
  auto save = picker().saveFile(profile.name(), *bytes);
  // Passes on the chosen path, or nothing when no file was saved.
  co_return co_await std::move(save);
}

// The edit page's fields over the profile as stored now: the name, URL and
// automatic update it shows; nothing else of the stored profile changes.
Profile withEditedFields(Profile stored, const Profile& edited) {
  stored.label = edited.label;
  stored.url = edited.url;
  stored.autoUpdate = edited.autoUpdate;
  stored.autoUpdateDuration = edited.autoUpdateDuration;
  return stored;
}

// A changed URL is downloaded after the page closed; the edited fields are
// stored only with the download's result.
QCoro::Task<> downloadEdited(Controller controller, Profile edited) {
  QTimer pause;
  pause.setSingleShot(true);
  pause.start(kFileImportPause);
  co_await pause;
  auto download = ProfileExtension::update(edited, storedCheck(edited.id));
  const Profile updated = co_await std::move(download);
  co_await dropIfGone(controller, edited.id);
  // Read again after the download, so that fields changed meanwhile are not overwritten by the
  // older copy.
  auto stored = ProfilesExt::getProfile(profilesProvider().value(), edited.id);
  if (!stored) co_return;
  // Here the edited name and URL win over the stored ones, the reverse of storeUpdated, which
  // keeps a stored name. Only the date and the subscription details come from the download.
  Profile next = withEditedFields(*stored, edited);
  next.lastUpdateDate = updated.lastUpdateDate;
  next.subscriptionInfo = updated.subscriptionInfo;
  profilesProvider().setProfile(next);
  applyWhenCurrent(controller, edited.id);
}

// Three cases: new file contents are saved through the kernel's check; without them, a changed URL
// starts a download; otherwise only the edited fields are stored. Contents take precedence, so a
// URL changed along with them is stored but not downloaded.
QCoro::Task<> saveEdited(Controller controller, Profile original, Profile edited, std::optional<QByteArray> pending) {
  if (!pending) {
    if (original.url != edited.url) {
      if (!controller) co_return;
      // Runs detached, so the caller does not wait for the download, and its failure goes to
      // safeRun instead of to the caller.
      std::function<QCoro::Task<>()> steps = [controller, edited]() { return downloadEdited(controller, edited); };
      runDetached(controller->safeRun(std::move(steps), {}), QStringLiteral("updateProfile"));
      co_return;
    }
    auto stored = ProfilesExt::getProfile(profilesProvider().value(), edited.id);
    if (!stored) co_return;
    profilesProvider().setProfile(withEditedFields(*stored, edited));
    applyWhenCurrent(controller, edited.id);
    co_return;
  }
  // The kernel checks the bytes first; a rejection reaches the caller and
  // stores nothing.
  auto save = ProfileExtension::saveFile(edited, *pending, storedCheck(edited.id));
  const Profile saved = co_await std::move(save);
  co_await dropIfGone(controller, edited.id);
  auto stored = ProfilesExt::getProfile(profilesProvider().value(), edited.id);
  if (!stored) co_return;
  Profile next = withEditedFields(*stored, edited);
  // Only the date is taken from the save; the subscription details stay as stored.
  next.lastUpdateDate = saved.lastUpdateDate;
  profilesProvider().setProfile(next);
  applyWhenCurrent(controller, edited.id);
}

// Deletes the profile's file on a worker; the provider folder goes through the
// kernel, which may hold its files open.
QCoro::Task<> clearProfileEffect(Controller controller, QString profileId) {
  // Nothing is deleted for an id that cannot be turned into a proper path.
  if (!AppPath::isValidProfileId(profileId)) co_return;
  const QString file = appPath().getProfilePath(profileId);
  // A second guard before deleting: the path must lie inside the home directory.
  if (appPath().isInsideHome(file)) {
    auto removal = QtConcurrent::run([file] {
      // A folder found at the file's path is removed with its contents, as a plain file removal
      // would not take it.
      if (QFileInfo(file).isDir()) {
        QDir(file).removeRecursively();
      } else {
        QFile::remove(file);
      }
    });
    co_await std::move(removal);
  }
  // Needs a living controller, while the file above is removed without one.
  co_await clearProvidersCache(controller, profileId);
}

}  // namespace

ProfileOperations::ProfileOperations(AppController& controller) : controller_(&controller) {}

QCoro::Task<> ProfileOperations::addProfile(Profile profile) {
  storeNewProfile(profile);
  co_return;
}

void ProfileOperations::setProfile(const Profile& profile) { profilesProvider().setProfile(profile); }

void ProfileOperations::setProfileAndAutoApply(const Profile& profile) {
  setProfile(profile);
  // The apply is asked for after the store, so it finds the new version in the list.
  applyWhenCurrent(controller_, profile.id);
}

// Replaces the whole list and leaves the current profile's id as it is.
void ProfileOperations::setProfiles(std::vector<Profile> profiles) { profilesProvider().set(std::move(profiles)); }

void ProfileOperations::toProfiles() { currentPageLabelProvider().set(PageLabel::profiles); }

// The task holds its own copies of the controller pointer and the URL, so it can outlive this
// object, which callers may create as a temporary.
QCoro::Task<> ProfileOperations::addProfileFormURL(QString url) { return importFromUrl(controller_, std::move(url)); }

QCoro::Task<> ProfileOperations::addProfileFormFile() { return importFromFile(controller_); }

QCoro::Task<> ProfileOperations::addProfileFormQrCode() { return importFromQrCode(controller_); }

QCoro::Task<> ProfileOperations::updateProfile(Profile profile) {
  return updateFromOwnUrl(controller_, std::move(profile));
}

QCoro::Task<> ProfileOperations::updateProfileWithLatestUrl(Profile profile) {
  return updateFromSubscription(controller_, std::move(profile));
}

QCoro::Task<> ProfileOperations::syncProfile(Profile profile) { return syncOne(controller_, std::move(profile)); }

QCoro::Task<QStringList> ProfileOperations::syncProfiles(std::vector<Profile> profiles) {
  return syncAll(controller_, std::move(profiles));
}

QCoro::Task<std::optional<QString>> ProfileOperations::exportProfileFile(Profile profile) {
  return exportFile(std::move(profile));
}

QCoro::Task<> ProfileOperations::saveEditedProfile(Profile original, Profile edited,
                                                  std::optional<QByteArray> pending) {
  return saveEdited(controller_, std::move(original), std::move(edited), std::move(pending));
}

void ProfileOperations::deleteProfile(const QString& profileId) {
  // Read before the deletion, so the answer does not depend on what the list change sets off.
  const bool wasCurrent = currentProfileIdProvider().value() == profileId;
  // The list entry goes before the files: an update still running then finds the profile gone and
  // drops what it wrote.
  profilesProvider().deleteProfileById(profileId);
  // The files are removed in the background; the list and the selection change without waiting for
  // them.
  runDetached(clearProfileEffect(controller_, profileId), QStringLiteral("clearEffect"));
  if (!wasCurrent) return;
  const auto remaining = profilesProvider().value();
  if (!remaining.empty()) {
    // The first remaining profile takes over: deleting the current B from A, B, C makes A current.
    currentProfileIdProvider().set(remaining.front().id);
  } else {
    currentProfileIdProvider().set(std::nullopt);
    // Without profiles there is nothing left to run, so the proxy is stopped.
    if (controller_) runDetached(controller_->updateStatus(false), QStringLiteral("Stopping the proxy"));
  }
}

QCoro::Task<> ProfileOperations::clearEffect(QString profileId) {
  return clearProfileEffect(controller_, std::move(profileId));
}

QCoro::Task<> ProfileOperations::clearProfileProvidersCache(QString profileId) {
  return clearProvidersCache(controller_, std::move(profileId));
}

std::vector<Profile> ControllerAccelHost::profiles() const { return profilesProvider().value(); }

QCoro::Task<> ControllerAccelHost::addProfile(Profile profile) {
  storeNewProfile(profile);
  co_return;
}

QCoro::Task<> ControllerAccelHost::setProfileAndAutoApply(Profile profile) {
  profilesProvider().setProfile(profile);
  // Same order as in ProfileOperations: store first, then apply if current.
  applyWhenCurrent(controller_, profile.id);
  co_return;
}

QCoro::Task<QString> ControllerAccelHost::validateConfigFormBytes(QByteArray bytes) {
  const Controller controller = controller_;
  // Reported as text, the same channel the check's own answer uses, and not as an exception.
  if (!controller) co_return QStringLiteral("the client is shutting down");
  auto check = controller->checkConfig(std::move(bytes));
  co_return co_await std::move(check);
}
