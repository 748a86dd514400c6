#pragma once

#include <array>
#include <string_view>

#include "base/enum_traits.h"

// The operating system's light or dark appearance.
enum class Brightness { light, dark };
template <>
struct EnumInfo<Brightness> {
  static constexpr std::string_view typeName = "Brightness";
  static constexpr std::array entries{EnumEntry{Brightness::light, "light"}, EnumEntry{Brightness::dark, "dark"}};
};
