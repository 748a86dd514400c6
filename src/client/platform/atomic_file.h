#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// The client's one way to replace a file that holds user data (the preference
// store, profile files, config.yaml, the registry and system-proxy records,
// exported files). The new content goes to a new file beside the old one; every
// byte is written and checked, the file is synced to the disk and renamed over
// the old one, and the folder is synced so that the rename lasts. Any failure
// before the rename removes the new file and leaves the old one whole.
namespace platform {

// Why a write failed, as far as the system tells: the disk (or the user's
// quota) is full, or the file or its folder may not be written (access denied,
// a read-only disk).
enum class FileWriteCause { none, noSpace, denied, other };

// The outcome of a write: empty `error` on success, else a sentence naming the
// file and the system's reason ("cannot write <path>: No space left on device").
struct [[nodiscard]] FileWriteResult {
  QString error;
  FileWriteCause cause = FileWriteCause::none;
  // The system's own words for the failure, when it gave an error of its own.
  QString systemWords;

  [[nodiscard]] bool ok() const { return error.isEmpty(); }
  explicit operator bool() const { return ok(); }
};

// The file that `path` finally names, as the system finds it when it opens the
// path: every link on the way is followed, each resolved against the real
// folder it lives in, to the end of the chain (which need not exist yet); none
// when the links loop or exceed the system's own limit (40 on Linux).
[[nodiscard]] std::optional<QString> linkChainTarget(const QString& path);

// Whether `name` is one of this write's temporary files ("<file>.tmp-<random>").
[[nodiscard]] bool isLeftoverTempName(const QString& name);

// Removes the temporary files a write left in `folders` when the process was
// killed before its rename (only names of that form, only regular files, not
// in subfolders); the removed paths. Run at start-up, while no write of this
// client can be under way.
QStringList removeLeftoverTempFiles(const QStringList& folders);

// Replaces `path` (or creates it, with its missing folders) with `bytes`. A
// replaced file keeps its permissions; a chain of symbolic links is followed to
// the file at its end, and the links stay. Safe to call from worker threads.
FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes);

}  // namespace platform
