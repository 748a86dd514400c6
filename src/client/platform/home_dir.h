#pragma once

#include <QString>

inline constexpr auto kApplicationName = "norvale";

namespace platform {

// The client's home directory: the per-user application data location (on Linux
// `$XDG_DATA_HOME/norvale`, else `$HOME/.local/share/norvale`), looked up on every
// call. AppPath forms every other path from it; the Linux stand-ins keep their
// files in it.
[[nodiscard]] QString homeDirPath();

}  // namespace platform
