#pragma once

// One temporary home directory for the whole test program, set before main runs
// (the single-instance lock, once taken, stays with it). A child started by a
// test inherits it through NORVALE_TEST_HOME.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "common/app_path.h"

inline const QString& tempHome() {
  static std::optional<QTemporaryDir> owned;
  static const QString path = [] {
    auto home = qEnvironmentVariable("NORVALE_TEST_HOME");
    if (home.isEmpty()) {
      owned.emplace();
      home = owned->path();
    }
    qputenv("HOME", home.toUtf8());
    qputenv("NORVALE_TEST_HOME", home.toUtf8());
    qunsetenv("XDG_DATA_HOME");
    return home;
  }();
  return path;
}

inline const bool kTempHomeSet = !tempHome().isEmpty();

// Removes a file of the home directory, if present.
inline void removeHomeFile(const QString& name) {
  QFile::remove(QDir(appPath().homeDirPath()).filePath(name));
}
