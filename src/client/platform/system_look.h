#pragma once

// What the desktop says about the client's look: its accent colour, a palette
// of that accent's shades, and the user's text size.
//
// Windows: the accent colour and its shades from the desktop window manager's
// and Explorer's settings of the current user, the text size from the
// accessibility setting "Make text bigger". The Linux stand-in: the platform
// palette's highlight as the accent colour, no palette, and the system font's
// size relative to the generic desktop's default.

#include <QByteArray>
#include <QColor>
#include <optional>

namespace platform::system_look {

// The primary colour for each brightness.
struct AccentPalette {
  QColor lightPrimary;
  QColor darkPrimary;

  bool operator==(const AccentPalette&) const = default;
};

// None where the system reports none; never throws.
[[nodiscard]] std::optional<QColor> accentColor();
[[nodiscard]] std::optional<AccentPalette> accentPalette();
// The user's text size as a factor of the normal size (1.5 for 150 %).
[[nodiscard]] std::optional<double> textScaleFactor();

// ---- the readings' pure parts (shared by both platforms, tested everywhere) ----

// A colour stored as 0xAABBGGRR (the desktop window manager's "AccentColor"), opaque.
[[nodiscard]] QColor fromAbgr(quint32 value);
// Explorer's "AccentPalette": eight 4-byte RGBA entries from the lightest shade
// to the darkest; the light theme takes the first dark shade (entry 4) and the
// dark theme the second light shade (entry 1). None for any other size.
[[nodiscard]] std::optional<AccentPalette> paletteFromAccentShades(const QByteArray& shades);
// "TextScaleFactor" in percent (100 to 225); none outside that range.
[[nodiscard]] std::optional<double> textScaleFromPercent(quint32 percent);
// A system font's point size against the size the platform uses by default;
// none when either is not a positive size.
[[nodiscard]] std::optional<double> textScaleFromFontSize(double systemPointSize, double defaultPointSize);

}  // namespace platform::system_look
