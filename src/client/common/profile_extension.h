#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "models/profile.h"

// The configuration that the kernel refused; the text is the kernel's.
class ProfileValidationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A profile's file could not be created or written.
class ProfileFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The profile was deleted before its file was written: nothing was written.
class ProfileGoneError : public ProfileFileError {
 public:
  using ProfileFileError::ProfileFileError;
};

// The file of a profile, "<home>/profiles/<id>.yaml", holding the kernel
// configuration byte for byte as downloaded or imported. Every operation takes a
// copy of the profile and gives back a changed copy where it changes one; the
// caller stores it. Errors reach the caller.
class ProfileExtension {
 public:
  // Asks the kernel about a configuration: empty when it is valid.
  using Validator = std::function<QCoro::Task<QString>(QByteArray bytes)>;
  // Whether the profile is still stored; asked right before its file is
  // written. Without one, the file is always written.
  using StillStored = std::function<bool()>;

  // Whether the profile's file exists.
  [[nodiscard]] static QCoro::Task<bool> check(Profile profile);
  // The file's path, creating it empty (with its folders) when missing.
  [[nodiscard]] static QCoro::Task<QString> getFile(Profile profile);
  // Validates `bytes` with the kernel and replaces the file with them (through
  // a temporary file, on a worker thread); the copy has `lastUpdateDate` now.
  // A refused configuration throws ProfileValidationError and leaves the file as it was;
  // a profile no longer stored throws ProfileGoneError and nothing is written.
  // The kernel's reason names what the user gave, `source` (the address or the
  // file's name), where it would name the temporary file it checked.
  [[nodiscard]] static QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, StillStored stillStored = {},
                                                     QString source = {});
  // Downloads the profile's url and stores it through saveFile. The label stays
  // when there is one, else comes from "content-disposition", else is the id;
  // the subscription information is always replaced by "subscription-userinfo"'s.
  // A failed download (RequestError) changes nothing.
  [[nodiscard]] static QCoro::Task<Profile> update(Profile profile, StillStored stillStored = {});
  // Restores a missing file of a subscription profile; the profile record is not changed.
  [[nodiscard]] static QCoro::Task<> checkAndUpdate(Profile profile);

  // The kernel's check, installed by the application controller, which brings
  // the kernel up for it; tests may install their own. Without one, saving
  // fails.
  static void setValidator(Validator validator);
};
