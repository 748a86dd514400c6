/*
 * A non-blocking flock takes the lock, which duplicates of the descriptor share.
 */
#include "platform/file_lock.h"

#include <sys/file.h>

namespace platform::file_lock {

bool tryLockExclusive(QFile& file) {
  const int fd = file.handle();
  return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace platform::file_lock
