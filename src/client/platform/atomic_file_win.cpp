#include "platform/atomic_file.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace platform {
namespace {

constexpr int kNameAttempts = 16;

QString reasonOf(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                              : QStringLiteral("system error %1").arg(error);
  if (text) LocalFree(text);
  return reason;
}

FileWriteResult failure(const QString& path, const QString& reason, FileWriteCause cause = FileWriteCause::other) {
  return {QStringLiteral("cannot write %1: %2").arg(path, reason), cause};
}

// ERROR_DISK_QUOTA_EXCEEDED of the system's headers, which mingw-w64's lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

FileWriteCause causeOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return FileWriteCause::noSpace;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileWriteCause::denied;
    default:
      return FileWriteCause::other;
  }
}

FileWriteResult failure(const QString& path, DWORD error) {
  FileWriteResult result = failure(path, reasonOf(error), causeOf(error));
  result.systemWords = reasonOf(error);
  return result;
}

std::wstring nativeName(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

// The system's own limit on the reparse points one path lookup follows.
constexpr int kMaxLinks = 63;

}  // namespace

std::optional<QString> linkChainTarget(const QString& path) {
  QFileInfo info(path);
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    // A relative link is resolved against the real folder it lives in, as the
    // system does, not against the way the path reached it.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty()) info = QFileInfo(QDir(folder).filePath(info.fileName()));
    if (!info.isSymLink()) return info.absoluteFilePath();
    if (hop == kMaxLinks) break;
    const QString next = info.symLinkTarget();
    if (next.isEmpty()) return std::nullopt;
    info = QFileInfo(next);
  }
  return std::nullopt;
}

FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes) {
  const auto resolved = linkChainTarget(path);
  if (!resolved) return failure(path, reasonOf(ERROR_CANT_RESOLVE_FILENAME));
  const QString& target = *resolved;
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) return failure(path, QStringLiteral("its folder cannot be created"));

  std::wstring tempName;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    tempName = nativeName(target + QStringLiteral(".tmp-") +
                          QString::number(QRandomGenerator::global()->generate64(), 36));
    file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return failure(path, GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) return failure(path, QStringLiteral("no temporary file could be created beside it"));

  DWORD error = ERROR_SUCCESS;
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (error == ERROR_SUCCESS && left > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      error = GetLastError();
    } else if (written == 0) {
      error = ERROR_WRITE_FAULT;
    } else {
      data += written;
      left -= written;
    }
  }
  // A full disk or an I/O error may show only here.
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  // Write-through: the rename is on the disk when the call returns.
  if (error == ERROR_SUCCESS &&
      !MoveFileExW(tempName.c_str(), nativeName(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error != ERROR_SUCCESS) {
    DeleteFileW(tempName.c_str());
    return failure(path, error);
  }
  return {};
}

}  // namespace platform
