#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>

// Display labels of physical keys on the hot-key page: "A", "F5", "CTRL", "→";
// "Unknown" for a key outside the table. Keys come either as Qt keys (what the
// modifier table and key events give) or as USB HID usages, page and id, as the
// settings store them (0x00070004 is A; Fn is 0x00000012).
namespace KeyboardKeyExt {

[[nodiscard]] QString label(Qt::Key key);
[[nodiscard]] QString labelOfUsage(std::uint32_t usbHidUsage);

// The table's conversions; none for a key outside it. Left and right keys of a
// kind share one Qt key, which gives the left one's usage.
[[nodiscard]] std::optional<std::uint32_t> usageOf(Qt::Key key);
[[nodiscard]] std::optional<Qt::Key> keyOfUsage(std::uint32_t usbHidUsage);

}  // namespace KeyboardKeyExt
