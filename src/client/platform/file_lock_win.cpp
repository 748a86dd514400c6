/*
 * Locks through LockFileEx on the system handle behind the file's C runtime descriptor.
 */
#include "platform/file_lock.h"

#include <io.h>
#include <windows.h>

namespace platform::file_lock {

bool tryLockExclusive(QFile& file) {
  const int fd = file.handle();
  if (fd < 0) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED overlapped{};
  // From the zeroed offset, the maximum length also covers bytes later appended.
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &overlapped) != 0;
}

}  // namespace platform::file_lock
