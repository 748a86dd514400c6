#pragma once

namespace lumvik {

// A file or pipe of the operating system: a descriptor on POSIX, a HANDLE on Windows.
#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

}  // namespace lumvik
