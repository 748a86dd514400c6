#pragma once

#include <QByteArrayView>
#include <QString>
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

  [[nodiscard]] bool ok() const { return error.isEmpty(); }
  explicit operator bool() const { return ok(); }
};

// The file that `path` finally names: a chain of symbolic links is followed to
// its end (which need not exist yet); none when the chain loops or is too long.
[[nodiscard]] std::optional<QString> linkChainTarget(const QString& path);

// Replaces `path` (or creates it, with its missing folders) with `bytes`. A
// replaced file keeps its permissions; a chain of symbolic links is followed to
// the file at its end, and the links stay. Safe to call from worker threads.
FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes);

}  // namespace platform
