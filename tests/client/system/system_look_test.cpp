#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/system_look.h"

namespace {

using namespace platform::system_look;

// The registry forms of the Windows readings, read the same on every platform.
TEST(SystemLook, WindowsColoursAndTextSizeFromTheirStoredForms) {
  // "AccentColor" is 0xAABBGGRR.
  EXPECT_EQ(fromAbgr(0xFFD47800), QColor(0x00, 0x78, 0xD4));
  EXPECT_EQ(fromAbgr(0x00D47800).alpha(), 255) << "the accent colour is opaque";

  // "AccentPalette": eight RGBA shades, lightest first.
  QByteArray shades;
  for (int i = 0; i < 8; ++i) {
    for (const int byte : {10 * i, 10 * i + 1, 10 * i + 2, 0xFF}) shades.append(static_cast<char>(byte));
  }
  const auto palette = paletteFromAccentShades(shades);
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->lightPrimary, QColor(40, 41, 42)) << "the light theme takes the first dark shade";
  EXPECT_EQ(palette->darkPrimary, QColor(10, 11, 12)) << "the dark theme takes the second light shade";
  EXPECT_FALSE(paletteFromAccentShades(shades.left(28)));
  EXPECT_FALSE(paletteFromAccentShades(QByteArray()));

  // "TextScaleFactor" in percent, 100 to 225.
  const struct {
    quint32 percent;
    std::optional<double> factor;
  } sizes[] = {{100, 1.0}, {150, 1.5}, {225, 2.25}, {99, std::nullopt}, {226, std::nullopt}, {0, std::nullopt}};
  for (const auto& c : sizes) EXPECT_EQ(textScaleFromPercent(c.percent), c.factor) << c.percent;

  // The stand-in: the system font against the generic desktop's size.
  EXPECT_EQ(textScaleFromFontSize(9, 9), 1.0);
  EXPECT_EQ(textScaleFromFontSize(13.5, 9), 1.5);
  EXPECT_EQ(textScaleFromFontSize(-1, 9), std::nullopt);
  EXPECT_EQ(textScaleFromFontSize(9, 0), std::nullopt);
}

// A test platform has no desktop behind it: it reports nothing, so the client
// keeps its defaults there.
TEST(SystemLook, TheTestPlatformReportsNothing) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  EXPECT_EQ(accentColor(), std::nullopt);
  EXPECT_EQ(accentPalette(), std::nullopt);
  EXPECT_EQ(textScaleFactor(), std::nullopt);
}

}  // namespace
