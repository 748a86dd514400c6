/*
 * Reads and writes the appearance settings and holds the fallback theme. fromJson lets reading
 * errors out, while safeFromJson catches them and answers with defaultThemeProps, whose primary
 * colour is set, unlike that of a plain ThemeProps.
 */
#include "models/theme_props.h"

#include "models/text_form.h"

namespace {
// Fully opaque, and also the second entry of the default primaryColors.
constexpr std::int64_t kDefaultPrimaryColor = 0xFF03A9F4;
}  // namespace

TextScale TextScale::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "TextScale");
  return {jsonio::field<bool>(o, "enable", false), jsonio::field<double>(o, "scale", 1.0)};
}

Json TextScale::toJson() const { return {{"enable", enable}, {"scale", scale}}; }

QString TextScale::toString() const {
  return TextForm(QStringLiteral("TextScale")).add("enable", enable).add("scale", scale).str();
}

ThemeProps ThemeProps::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ThemeProps");
  // A default-made record supplies the fallbacks, so the default values are stated once, in the
  // struct. The list below fills the members by position and must follow their order.
  const ThemeProps d;
  return {
      jsonio::optional<std::int64_t>(o, "primaryColor"),
      jsonio::field<std::vector<std::int64_t>>(o, "primaryColors", d.primaryColors),
      jsonio::field<ThemeMode>(o, "themeMode", d.themeMode),
      jsonio::field<SchemeVariant>(o, "schemeVariant", d.schemeVariant),
      jsonio::field<bool>(o, "pureBlack", d.pureBlack),
      jsonio::field<TextScale>(o, "textScale", d.textScale),
  };
}

ThemeProps ThemeProps::safeFromJson(const Json* json) {
  if (!json || json->is_null()) return defaultThemeProps();
  // One unreadable field discards the whole stored theme; the fields that could be read are not
  // kept.
  try {
    return fromJson(*json);
  } catch (const std::exception&) {
    return defaultThemeProps();
  }
}

Json ThemeProps::toJson() const {
  return {
      {"primaryColor", jsonio::write(primaryColor)},
      {"primaryColors", jsonio::write(primaryColors)},
      {"themeMode", jsonio::write(themeMode)},
      {"schemeVariant", jsonio::write(schemeVariant)},
      {"pureBlack", pureBlack},
      {"textScale", textScale.toJson()},
  };
}

QString ThemeProps::toString() const {
  return TextForm(QStringLiteral("ThemeProps"))
      .add("primaryColor", primaryColor)
      .add("primaryColors", primaryColors)
      .add("themeMode", themeMode)
      .add("schemeVariant", schemeVariant)
      .add("pureBlack", pureBlack)
      .add("textScale", textScale)
      .str();
}

// Built on the first call and shared afterwards; safeFromJson returns a copy of it.
const ThemeProps& defaultThemeProps() {
  static const ThemeProps props = [] {
    ThemeProps p;
    p.primaryColor = kDefaultPrimaryColor;
    return p;
  }();
  return props;
}
