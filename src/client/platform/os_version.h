#pragma once

// The Windows major version number (10 on Windows 10 and 11). The Linux
// stand-in reports 10.
namespace platform::os_version {

[[nodiscard]] int windowsMajorVersion();

}  // namespace platform::os_version
