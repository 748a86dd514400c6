#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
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

// The name of a new temporary file of this write beside `target`: the file's
// own name, the client's mark and a random part
// ("<file>.norvale-tmp-<16 hexadecimal digits>"). No name a user gives a file
// has that form by chance, so only the client's own leftovers are taken for
// leftovers.
[[nodiscard]] QString temporaryNameBeside(const QString& target);

// Whether `name` is the name of one of this write's temporary files.
[[nodiscard]] bool isLeftoverTempName(const QString& name);

// Removes the files of `folders` whose names `isOwn` accepts: regular files
// only, not in subfolders, and only in the client's own real folders. Each
// folder is `root` or lies inside it, and is reached from `root` through real
// folders only: a folder that is a link, or lies behind one, is not listed, so
// the files of another folder a link leads to are never removed (`root` itself
// may be a link, as the client's home may be). The removed paths.
QStringList removeOwnFiles(const QString& root, const QStringList& folders,
                           const std::function<bool(const QString& name)>& isOwn);

// Replaces `path` (or creates it) with `bytes`. A replaced file keeps its
// permissions (on Windows its security and attributes); a chain of symbolic
// links is followed to the file at its end, and the links stay. The folders of
// `path` that do not exist yet are made, but never through a link: where a
// link leads to a folder that does not exist (a link to nothing, a drive not
// mounted), the write fails as the system's own would. Safe to call from
// worker threads.
// With `onPart`, a long content goes to the disk in parts of kWritePart bytes,
// each synced before `onPart` is called: a caller can tell a slow disk, which
// goes on taking parts, from one that hangs.
inline constexpr qsizetype kWritePart = 8 << 20;
FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes,
                                    const std::function<void()>& onPart = {});

}  // namespace platform
