#pragma once

// Appearance settings.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/enum_traits.h"
#include "base/json_io.h"

// The toolkit's theme mode.
enum class ThemeMode { system, light, dark };
template <>
struct EnumInfo<ThemeMode> {
  static constexpr std::string_view typeName = "ThemeMode";
  static constexpr std::array entries{EnumEntry{ThemeMode::system, "system"}, EnumEntry{ThemeMode::light, "light"},
                                      EnumEntry{ThemeMode::dark, "dark"}};
};

// The variant of the dynamic colour scheme built from the seed colour.
enum class SchemeVariant { tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow, fruitSalad };
template <>
struct EnumInfo<SchemeVariant> {
  using V = SchemeVariant;
  static constexpr std::string_view typeName = "DynamicSchemeVariant";
  static constexpr std::array entries{
      EnumEntry{V::tonalSpot, "tonalSpot"},   EnumEntry{V::fidelity, "fidelity"},
      EnumEntry{V::monochrome, "monochrome"}, EnumEntry{V::neutral, "neutral"},
      EnumEntry{V::vibrant, "vibrant"},       EnumEntry{V::expressive, "expressive"},
      EnumEntry{V::content, "content"},       EnumEntry{V::rainbow, "rainbow"},
      EnumEntry{V::fruitSalad, "fruitSalad"}};
};

// The client's own text scaling.
struct TextScale {
  bool enable = false;
  double scale = 1.0;

  bool operator==(const TextScale&) const = default;

  static TextScale fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

struct ThemeProps {
  // Seed colour as a 32-bit ARGB value; absent means no chosen colour.
  std::optional<std::int64_t> primaryColor;
  std::vector<std::int64_t> primaryColors{0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC,
                                          0xFFABD397, 0xFFD8C0C3, 0xFF665390};
  ThemeMode themeMode = ThemeMode::light;
  SchemeVariant schemeVariant = SchemeVariant::content;
  bool pureBlack = false;
  TextScale textScale;

  bool operator==(const ThemeProps&) const = default;

  // Strict reader: a missing "primaryColor" gives no primary colour.
  static ThemeProps fromJson(const Json& json);
  // Missing (null) gives defaultThemeProps(); so does any reading error inside
  // the object. A value that is not an object is the caller's error.
  static ThemeProps safeFromJson(const Json* json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

// The theme used when no theme is stored or the stored one cannot be read.
const ThemeProps& defaultThemeProps();
