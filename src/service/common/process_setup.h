#pragma once

namespace lumvik {

// Makes the process fit to serve: standard streams open (so pipes never take their numbers)
// and, on POSIX, writes to closed sockets and pipes reported as errors rather than signals.
void prepareProcess();

}  // namespace lumvik
