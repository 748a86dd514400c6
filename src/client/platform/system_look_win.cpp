/*
 * Reads the accent colour, the accent shades and the text scale from the current user's registry
 * and hands the raw values to shared converters. Each function gives none when its value cannot be
 * read. The accent colour has a second source, the window manager's colourisation colour, asked
 * for when the registry value is missing.
 */
#include "platform/system_look.h"

#include <windows.h>

namespace platform::system_look {

namespace {

// One value of the current user's registry, read whole; none when it is missing
// or of another type or size.
template <class T>
std::optional<T> userValue(const wchar_t* key, const wchar_t* name, DWORD flags) {
  T value{};
  // Goes in as the buffer's capacity and comes back as the bytes stored: a longer value fails the
  // call, a shorter one fails the size check below.
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, flags, nullptr, &value, &size) != ERROR_SUCCESS) return std::nullopt;
  if (size != sizeof(value)) return std::nullopt;
  return value;
}

constexpr const wchar_t* kDwmKey = L"Software\\Microsoft\\Windows\\DWM";
constexpr const wchar_t* kAccentKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";
constexpr const wchar_t* kAccessibilityKey = L"Software\\Microsoft\\Accessibility";
constexpr DWORD kShadesSize = 32;

}  // namespace

std::optional<QColor> accentColor() {
  if (const auto stored = userValue<DWORD>(kDwmKey, L"AccentColor", RRF_RT_REG_DWORD))
    return fromAbgr(static_cast<quint32>(*stored));
  // Older systems keep only the colourisation colour (0xAARRGGBB).
  DWORD colorization = 0;
  BOOL opaque = FALSE;
  using DwmGetColorizationColorFn = HRESULT(WINAPI*)(DWORD*, BOOL*);
  const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  if (!dwm) return std::nullopt;
  const auto function = reinterpret_cast<DwmGetColorizationColorFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(dwm, "DwmGetColorizationColor")));
  std::optional<QColor> result;
  // The top byte is dropped: 0xC4102030 gives red 0x10, green 0x20, blue 0x30.
  if (function && SUCCEEDED(function(&colorization, &opaque)))
    result = QColor((colorization >> 16) & 0xFF, (colorization >> 8) & 0xFF, colorization & 0xFF);
  FreeLibrary(dwm);
  return result;
}

std::optional<AccentPalette> accentPalette() {
  QByteArray shades(kShadesSize, '\0');
  DWORD size = kShadesSize;
  if (RegGetValueW(HKEY_CURRENT_USER, kAccentKey, L"AccentPalette", RRF_RT_REG_BINARY, nullptr, shades.data(),
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  // Cuts the zero padding off a value shorter than 32 bytes, so the converter sees its real
  // length.
  shades.resize(static_cast<int>(size));
  return paletteFromAccentShades(shades);
}

std::optional<double> textScaleFactor() {
  const auto percent = userValue<DWORD>(kAccessibilityKey, L"TextScaleFactor", RRF_RT_REG_DWORD);
  if (!percent) return std::nullopt;
  return textScaleFromPercent(static_cast<quint32>(*percent));
}

}  // namespace platform::system_look
