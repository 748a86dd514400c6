#pragma once

// An enumeration value's JSON name as text, for keys of widgets, messages and
// switched children.

#include <QString>

#include "base/enum_traits.h"

template <DescribedEnum E>
[[nodiscard]] QString enumJsonText(E value) {
  const std::string_view name = enumJsonName(value);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
