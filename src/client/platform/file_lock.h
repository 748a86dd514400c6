#pragma once

#include <QFile>

// An exclusive lock on a whole open file, held until the file is closed or the
// process ends.
namespace platform::file_lock {

// Takes the lock without waiting; false when another holder has it or the file
// is not open.
[[nodiscard]] bool tryLockExclusive(QFile& file);

}  // namespace platform::file_lock
