#pragma once

#include <QString>
#include <stdexcept>

#include "platform/home_dir.h"

// A profile id that cannot safely become part of a file name.
class InvalidProfileIdError : public std::invalid_argument {
 public:
  explicit InvalidProfileIdError(const QString& id);
};

// The one place where the client's directories and file paths are formed. It only
// forms paths; the writers create what they need.
//
// The home directory is the per-user application data location of the client
// (on Linux `$XDG_DATA_HOME/norvale`, else `$HOME/.local/share/norvale`). It is
// looked up on every call, so tests may point HOME at a temporary folder.
class AppPath {
 public:
  AppPath(const AppPath&) = delete;
  AppPath& operator=(const AppPath&) = delete;

  [[nodiscard]] QString homeDirPath() const;
  [[nodiscard]] QString profilesPath() const;
  // Throws InvalidProfileIdError unless `isValidProfileId(id)`.
  [[nodiscard]] QString getProfilePath(const QString& id) const;
  [[nodiscard]] QString getProvidersRootPath() const;
  // Throws InvalidProfileIdError unless `isValidProfileId(id)`.
  [[nodiscard]] QString getProvidersDirPath(const QString& id) const;
  [[nodiscard]] QString configFilePath() const;
  // The folder of the configuration checks' files: home/temp.
  [[nodiscard]] QString tempPath() const;
  // A new file name under home/temp on every call.
  [[nodiscard]] QString validateFilePath() const;
  // Whether `name` has exactly the form of validateFilePath's names
  // ("validate", an id and ".yaml").
  [[nodiscard]] static bool isValidateFileName(const QString& name);
  [[nodiscard]] QString sharedPreferencesPath() const;
  [[nodiscard]] QString lockFilePath() const;
  [[nodiscard]] QString downloadDirPath() const;

  [[nodiscard]] QString executableDirPath() const;
  [[nodiscard]] static QString executableExtension();
  [[nodiscard]] QString corePath() const;
  [[nodiscard]] QString helperPath() const;

  // Ids that may become part of a path: 1 to 64 of [0-9A-Za-z_-].
  [[nodiscard]] static bool isValidProfileId(const QString& id);
  // True when `path` lies strictly inside the home directory (after resolving
  // "." and ".." and, where the files exist, symbolic links). Checked before
  // anything is deleted.
  [[nodiscard]] bool isInsideHome(const QString& path) const;
  // True when `path` lies strictly inside `folder`, both resolved as above.
  [[nodiscard]] static bool isInside(const QString& path, const QString& folder);

 private:
  friend AppPath& appPath();
  AppPath() = default;
};


AppPath& appPath();
