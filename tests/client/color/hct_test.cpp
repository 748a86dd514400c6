#include "color/hct.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>

namespace {

QString hexOf(QRgb rgb) {
  return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

double hctTestHueDistance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// sRGB -> HCT -> sRGB gives the same colour back.
TEST(HctTest, RoundTripsTableOfColours) {
  const QRgb colours[] = {
      0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF010101, 0xFFFEFEFE, 0xFF0A0A0A, 0xFFFAFAFA,  // greys
      0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,  // cube corners
      0xFF03A9F4, 0xFF795548, 0xFFBBC9CC, 0xFFABD397, 0xFFD8C0C3, 0xFF665390,  // the palette
      0xFF6750A4, 0xFF010203, 0xFFFDFEFF, 0xFF7F0000, 0xFF00007F, 0xFF123456, 0xFFFFAB40,
  };
  for (const QRgb rgb : colours) {
    const Hct hct = hct::fromRgb(rgb);
    EXPECT_EQ(hexOf(hct::toRgb(hct)), hexOf(rgb))
        << "hue " << hct.hue << " chroma " << hct.chroma << " tone " << hct.tone;
  }
}

// The same over a lattice through the whole cube, where a solver that fails at
// the gamut's faces or in its dark corner shows up.
TEST(HctTest, RoundTripsLatticeThroughTheCube) {
  int failures = 0;
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        const QRgb rgb = qRgb(r, g, b);
        const QRgb back = hct::toRgb(hct::fromRgb(rgb));
        if (back != rgb && ++failures <= 5)
          ADD_FAILURE() << qPrintable(hexOf(rgb)) << " came back as " << qPrintable(hexOf(back));
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Anchors of the model: tone is CIE L*, hue and chroma are CAM16's under the
// standard viewing conditions (a wrong matrix or white point moves these).
TEST(HctTest, KnownColoursHaveTheirAppearance) {
  struct Case {
    QRgb rgb;
    double hue, chroma, tone;
  };
  const Case cases[] = {
      {0xFFFF0000, 27.41, 113.36, 53.24}, {0xFF00FF00, 142.14, 108.41, 87.74},
      {0xFF0000FF, 282.76, 87.23, 32.30}, {0xFFFFFFFF, 209.54, 2.87, 100.00},
      {0xFF000000, 0.00, 0.00, 0.00},
  };
  for (const auto& c : cases) {
    const Hct hct = hct::fromRgb(c.rgb);
    EXPECT_NEAR(hct.tone, c.tone, 0.01) << qPrintable(hexOf(c.rgb));
    EXPECT_NEAR(hct.chroma, c.chroma, 0.01) << qPrintable(hexOf(c.rgb));
    if (c.chroma > 0) {
      EXPECT_NEAR(hct.hue, c.hue, 0.01) << qPrintable(hexOf(c.rgb));
    }
  }
}

TEST(HctTest, ToneAndLuminanceAreInverse) {
  for (const double tone : {0.0, 1.0, 7.9, 8.0, 8.1, 25.0, 50.0, 73.3, 99.0, 100.0}) {
    EXPECT_NEAR(hct::toneFromY(hct::yFromTone(tone)), tone, 1e-9);
  }
  EXPECT_NEAR(hct::yFromTone(50), 18.418, 0.001);
  EXPECT_NEAR(hct::yFromTone(100), 100, 1e-9);
}

// A reachable hue, chroma and tone comes back as asked (within what 8-bit
// channels can hold).
TEST(HctTest, SolvesReachableColours) {
  struct Case {
    double hue, chroma, tone;
  };
  const Case cases[] = {{27, 40, 50},  {120, 30, 80}, {210, 20, 30}, {282, 60, 35},
                        {330, 10, 95}, {5, 8, 5},     {90, 16, 60}};
  for (const auto& c : cases) {
    const Hct got = hct::solve(c.hue, c.chroma, c.tone);
    EXPECT_NEAR(got.tone, c.tone, 0.5) << c.hue << "/" << c.chroma << "/" << c.tone;
    EXPECT_NEAR(got.chroma, c.chroma, 1.5) << c.hue << "/" << c.chroma << "/" << c.tone;
    EXPECT_LT(hctTestHueDistance(got.hue, c.hue), 2.5) << c.hue << "/" << c.chroma << "/" << c.tone;
  }
}

// Past the gamut's edge: the tone and hue hold and the chroma is the most the
// gamut has there, so the colour lies on a face of the RGB cube.
TEST(HctTest, ClampsChromaToTheGamut) {
  for (const double hue : {0.0, 27.0, 60.0, 100.0, 142.0, 200.0, 250.0, 282.0, 320.0}) {
    for (const double tone : {10.0, 30.0, 50.0, 70.0, 90.0}) {
      const QRgb rgb = hct::toRgb(hue, 200, tone);
      const Hct got = hct::fromRgb(rgb);
      EXPECT_NEAR(got.tone, tone, 0.5) << hue << "/" << tone;
      EXPECT_LT(hctTestHueDistance(got.hue, hue), 2.5) << hue << "/" << tone;
      const int channels[] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
      const bool onFace = std::any_of(std::begin(channels), std::end(channels),
                                      [](int c) { return c == 0 || c == 255; });
      EXPECT_TRUE(onFace) << hue << "/" << tone << " gave " << qPrintable(hexOf(rgb));
      // A lower chroma of the same hue and tone is less colourful.
      EXPECT_LT(hct::solve(hue, got.chroma * 0.8, tone).chroma, got.chroma) << hue << "/" << tone;
    }
  }
}

TEST(HctTest, GreysAndEndsOfTheToneRange) {
  EXPECT_EQ(hexOf(hct::toRgb(123, 50, 0)), QStringLiteral("#000000"));
  EXPECT_EQ(hexOf(hct::toRgb(123, 50, 100)), QStringLiteral("#ffffff"));
  for (const double tone : {5.0, 40.0, 77.0}) {
    const QRgb grey = hct::toRgb(200, 0, tone);
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey))
        << qPrintable(hexOf(grey));
    EXPECT_NEAR(hct::fromRgb(grey).tone, tone, 0.5);
  }
}

// The whole circle at once gives what single solves give.
TEST(HctTest, HueCircleMatchesSingleSolves) {
  struct Case {
    double chroma, tone;
  };
  for (const auto& c : {Case{113.4, 53.2}, Case{18.4, 39.6}, Case{57.4, 65.7}, Case{0, 50}}) {
    const auto circle = hct::hueCircle(c.chroma, c.tone);
    for (int hue = 0; hue < 360; hue += 7) {
      const QRgb single = hct::toRgb(hue, c.chroma, c.tone);
      const QRgb fromCircle = circle[hue];
      EXPECT_LE(std::abs(qRed(single) - qRed(fromCircle)) +
                    std::abs(qGreen(single) - qGreen(fromCircle)) +
                    std::abs(qBlue(single) - qBlue(fromCircle)),
                1)
          << hue << ": " << qPrintable(hexOf(single)) << " vs " << qPrintable(hexOf(fromCircle));
    }
  }
}

TEST(HctTest, LabOfKnownColours) {
  const hct::Lab white = hct::labFromRgb(0xFFFFFFFF);
  EXPECT_NEAR(white.l, 100, 1e-6);
  EXPECT_NEAR(white.a, 0, 1e-6);
  EXPECT_NEAR(white.b, 0, 1e-6);
  const hct::Lab red = hct::labFromRgb(0xFFFF0000);
  EXPECT_NEAR(red.l, 53.24, 0.01);
  EXPECT_NEAR(red.a, 80.09, 0.05);
  EXPECT_NEAR(red.b, 67.20, 0.05);
}

}  // namespace
