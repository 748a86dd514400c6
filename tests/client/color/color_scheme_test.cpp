/*
 * Checks what generateColorScheme and toPureBlack return against rules that must hold over a grid
 * of seeds, variants and light and dark themes. Tables of member pointers let one loop visit many
 * roles and still name the one that failed. Contrast is worked out here from the sRGB channels,
 * while hues and tones come from the hct conversion, so those checks rest on that code as well.
 * The tests share constant tables and small helpers and set up nothing for each other; what can
 * carry over between them is what the generator remembers.
 */
#include "color/color_scheme.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "color/hct.h"
#include "base/enum_traits.h"

namespace {

using Role = QColor ColorScheme::*;

// Pairs a pointer to a QColor member with its spelling, so a loop can read the colour with
// s.*(role) and a failure message can still say which role it was.
struct NamedRole {
  Role role;
  const char* name;
};

// Takes the pointer and the text from the same token, so the two cannot drift apart. The argument
// must be a QColor member of ColorScheme; anything else does not compile.
#define ROLE(field)             \
  NamedRole {                   \
    &ColorScheme::field, #field \
  }

// Written by hand and walked by the opacity and monochrome tests. A role added to ColorScheme goes
// unchecked there until it is added here too.
const NamedRole kAllRoles[] = {
    ROLE(primary),
    ROLE(onPrimary),
    ROLE(primaryContainer),
    ROLE(onPrimaryContainer),
    ROLE(primaryFixed),
    ROLE(primaryFixedDim),
    ROLE(onPrimaryFixed),
    ROLE(onPrimaryFixedVariant),
    ROLE(secondary),
    ROLE(onSecondary),
    ROLE(secondaryContainer),
    ROLE(onSecondaryContainer),
    ROLE(secondaryFixed),
    ROLE(secondaryFixedDim),
    ROLE(onSecondaryFixed),
    ROLE(onSecondaryFixedVariant),
    ROLE(tertiary),
    ROLE(onTertiary),
    ROLE(tertiaryContainer),
    ROLE(onTertiaryContainer),
    ROLE(tertiaryFixed),
    ROLE(tertiaryFixedDim),
    ROLE(onTertiaryFixed),
    ROLE(onTertiaryFixedVariant),
    ROLE(error),
    ROLE(onError),
    ROLE(errorContainer),
    ROLE(onErrorContainer),
    ROLE(surface),
    ROLE(onSurface),
    ROLE(surfaceVariant),
    ROLE(onSurfaceVariant),
    ROLE(surfaceDim),
    ROLE(surfaceBright),
    ROLE(surfaceContainerLowest),
    ROLE(surfaceContainerLow),
    ROLE(surfaceContainer),
    ROLE(surfaceContainerHigh),
    ROLE(surfaceContainerHighest),
    ROLE(background),
    ROLE(onBackground),
    ROLE(outline),
    ROLE(outlineVariant),
    ROLE(shadow),
    ROLE(scrim),
    ROLE(inverseSurface),
    ROLE(onInverseSurface),
    ROLE(inversePrimary),
    ROLE(surfaceTint),
};

// Each fill and what is read on it, with the WCAG ratio it must reach: 4.5:1
// for the main roles and text, 3:1 for containers and fixed fills.
struct ContrastPair {
  // The contrast formula gives the same value either way round, so the order of the two matters
  // just for the "content on fill" wording of a failure.
  NamedRole fill, content;
  double ratio;
};

// One content role may appear on several fills: onSurface has to reach 4.5 on every container
// step, not just on the plain surface.
const ContrastPair kPairs[] = {
    {ROLE(primary), ROLE(onPrimary), 4.5},
    {ROLE(secondary), ROLE(onSecondary), 4.5},
    {ROLE(tertiary), ROLE(onTertiary), 4.5},
    {ROLE(error), ROLE(onError), 4.5},
    {ROLE(surface), ROLE(onSurface), 4.5},
    {ROLE(background), ROLE(onBackground), 4.5},
    {ROLE(surfaceVariant), ROLE(onSurfaceVariant), 4.5},
    {ROLE(inverseSurface), ROLE(onInverseSurface), 4.5},
    {ROLE(surfaceDim), ROLE(onSurface), 4.5},
    {ROLE(surfaceBright), ROLE(onSurface), 4.5},
    {ROLE(surfaceContainerLowest), ROLE(onSurface), 4.5},
    {ROLE(surfaceContainerLow), ROLE(onSurface), 4.5},
    {ROLE(surfaceContainer), ROLE(onSurface), 4.5},
    {ROLE(surfaceContainerHigh), ROLE(onSurface), 4.5},
    {ROLE(surfaceContainerHighest), ROLE(onSurface), 4.5},
    {ROLE(surfaceContainerHighest), ROLE(onSurfaceVariant), 4.5},
    {ROLE(primaryContainer), ROLE(onPrimaryContainer), 3},
    {ROLE(secondaryContainer), ROLE(onSecondaryContainer), 3},
    {ROLE(tertiaryContainer), ROLE(onTertiaryContainer), 3},
    {ROLE(errorContainer), ROLE(onErrorContainer), 3},
    {ROLE(primaryFixed), ROLE(onPrimaryFixed), 3},
    {ROLE(primaryFixedDim), ROLE(onPrimaryFixed), 3},
    {ROLE(primaryFixed), ROLE(onPrimaryFixedVariant), 3},
    {ROLE(secondaryFixed), ROLE(onSecondaryFixed), 3},
    {ROLE(secondaryFixedDim), ROLE(onSecondaryFixed), 3},
    {ROLE(secondaryFixed), ROLE(onSecondaryFixedVariant), 3},
    {ROLE(tertiaryFixed), ROLE(onTertiaryFixed), 3},
    {ROLE(tertiaryFixedDim), ROLE(onTertiaryFixed), 3},
    {ROLE(tertiaryFixed), ROLE(onTertiaryFixedVariant), 3},
    {ROLE(inverseSurface), ROLE(inversePrimary), 3},
};

// Also a hand-kept list, so a new variant is tested once it is named here. The pairwise tests walk
// it with j starting at i + 1, which gives 9 * 8 / 2 = 36 pairs, each met once.
const SchemeVariant kVariants[] = {
    SchemeVariant::tonalSpot, SchemeVariant::fidelity, SchemeVariant::monochrome,
    SchemeVariant::neutral,   SchemeVariant::vibrant,  SchemeVariant::expressive,
    SchemeVariant::content,   SchemeVariant::rainbow,  SchemeVariant::fruitSalad};

const Brightness kBrightnesses[] = {Brightness::light, Brightness::dark};

// Grey, the primaries, yellow, the ends of the tone range, the default seed
// and the user's palette.
const QRgb kSeeds[] = {0xFF808080, 0xFFFF0000, 0xFF0000FF, 0xFFFFFF00, 0xFF00FF00,
                       0xFF0A0A0A, 0xFFFAFAFA, 0xFF03A9F4, 0xFF795548, 0xFFBBC9CC,
                       0xFFABD397, 0xFFD8C0C3, 0xFF665390};

// Seeds with a clear hue, for the checks that need one.
const QRgb kChromaticSeeds[] = {0xFFFF0000, 0xFF0000FF, 0xFFFFFF00, 0xFF03A9F4,
                                0xFF795548, 0xFF665390, 0xFFABD397};

// Undoes the sRGB transfer curve for one 8-bit channel, giving 0 for 0 and 1 for 255. The curve is
// a straight line near black and a power above it: channel 10 (0.0392) takes the line, channel 11
// (0.0431) the power.
double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white gives 1 and black 0. Alpha plays no part, which is fine for
// the opaque roles the tests expect.
double relativeLuminance(const QColor& c) {
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// Puts the lighter colour on top whichever argument it is, so the result runs from 1 for equal
// colours to 1.05 / 0.05 = 21 for black and white. The 0.05 also keeps the divisor above zero for
// black.
double contrast(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Labels a failure with the three inputs needed to repeat it. The mask drops the alpha byte and
// the zero padding keeps six digits, so 0xFF03A9F4 starts the label as #03a9f4. The enum name is
// passed with its length, so it need not end in a null byte.
std::string caseName(QRgb seed, Brightness brightness, SchemeVariant variant) {
  return QStringLiteral("#%1 %2 %3")
      .arg(seed & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
      .arg(QString::fromUtf8(enumName(variant).data(), static_cast<int>(enumName(variant).size())))
      .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
      .toStdString();
}

// QColor::fromRgb ignores the alpha byte of the seed and gives an opaque colour. A test about
// transparent seeds therefore has to call generateColorScheme itself.
ColorScheme scheme(QRgb seed, Brightness brightness, SchemeVariant variant) {
  return generateColorScheme(QColor::fromRgb(seed), brightness, variant);
}

// The hue of a nearly grey colour says little, so callers pass colours made from seeds with a
// clear hue.
double hueOf(const QColor& c) {
  return hct::fromRgb(c.rgb()).hue;
}

// The shorter way round the circle, from 0 to 180: 350 and 10 differ by 340, which gives 20. The
// fmod lets a caller pass a sum outside 0 to 360, so 522.8 against 162.8 gives 0.
double hueDistance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// Runs 13 seeds, 9 variants and 2 themes, that is 234 schemes with 30 pairs each. EXPECT rather
// than ASSERT lets one run report every pair that falls short.
TEST(ColorSchemeTest, EveryPairIsReadableInEveryVariant) {
  for (const QRgb seed : kSeeds) {
    for (const SchemeVariant variant : kVariants) {
      for (const Brightness brightness : kBrightnesses) {
        const ColorScheme s = scheme(seed, brightness, variant);
        for (const auto& pair : kPairs) {
          const double ratio = contrast(s.*(pair.fill.role), s.*(pair.content.role));
          EXPECT_GE(ratio, pair.ratio)
              << caseName(seed, brightness, variant) << ": " << pair.content.name << " on "
              << pair.fill.name << " (" << qPrintable((s.*(pair.content.role)).name()) << " on "
              << qPrintable((s.*(pair.fill.role)).name()) << ")";
        }
      }
    }
  }
}

// Two seeds are enough here, one grey and one blue, since the rule is about each role being filled
// in and not about its shade.
TEST(ColorSchemeTest, EveryRoleIsOpaqueAndTheBrightnessIsKept) {
  for (const QRgb seed : {0xFF808080u, 0xFF03A9F4u}) {
    for (const SchemeVariant variant : kVariants) {
      for (const Brightness brightness : kBrightnesses) {
        const ColorScheme s = scheme(seed, brightness, variant);
        EXPECT_EQ(s.brightness, brightness);
        for (const auto& role : kAllRoles) {
          // Needed beside the alpha check: a default-constructed QColor is invalid yet reports
          // alpha 255, so a role that was never set would pass on alpha alone.
          EXPECT_TRUE((s.*(role.role)).isValid())
              << caseName(seed, brightness, variant) << ": " << role.name;
          EXPECT_EQ((s.*(role.role)).alpha(), 255)
              << caseName(seed, brightness, variant) << ": " << role.name;
        }
      }
    }
  }
}

// The nine variants of one seed give nine different schemes. One exception:
// content and fidelity differ only in their third colour, the seed's warmer
// or cooler neighbour, and a seed without colour (black and the greys next to
// it) has neither, so there the two coincide.
TEST(ColorSchemeTest, VariantsOfOneSeedAreDistinct) {
  // Accepts the two variants in either order, so the exception does not depend on where they stand
  // in kVariants. As listed now, fidelity comes first.
  auto faithfulPair = [](SchemeVariant a, SchemeVariant b) {
    return (a == SchemeVariant::content && b == SchemeVariant::fidelity) ||
           (a == SchemeVariant::fidelity && b == SchemeVariant::content);
  };
  for (const QRgb seed : kSeeds) {
    const bool colourless = hct::fromRgb(seed).chroma < 1;
    for (const Brightness brightness : kBrightnesses) {
      for (std::size_t i = 0; i < std::size(kVariants); ++i) {
        for (std::size_t j = i + 1; j < std::size(kVariants); ++j) {
          // Skips just this one pair; a colourless seed must still give different schemes for all
          // the others.
          if (colourless && faithfulPair(kVariants[i], kVariants[j])) continue;
          EXPECT_NE(scheme(seed, brightness, kVariants[i]), scheme(seed, brightness, kVariants[j]))
              << caseName(seed, brightness, kVariants[i]) << " vs " << enumName(kVariants[j]);
        }
      }
    }
  }
}

// With a seed that has a hue, the variants differ visibly in their accents,
// not by a rounding step somewhere.
TEST(ColorSchemeTest, VariantsOfAColourfulSeedDifferInTheirAccents) {
  // Sum of the channel differences, from 0 to 765. A change of 4 in red and 8 in blue gives 12,
  // which just passes the limit below.
  auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  for (const QRgb seed : kChromaticSeeds) {
    for (const Brightness brightness : kBrightnesses) {
      for (std::size_t i = 0; i < std::size(kVariants); ++i) {
        for (std::size_t j = i + 1; j < std::size(kVariants); ++j) {
          const ColorScheme a = scheme(seed, brightness, kVariants[i]);
          const ColorScheme b = scheme(seed, brightness, kVariants[j]);
          // One of these seven roles moving far enough is sufficient, so two variants may share a
          // primary as long as another role tells them apart. Error roles are left out because
          // they are the same in every variant.
          const int largest = std::max(
              {distance(a.primary, b.primary), distance(a.secondary, b.secondary),
               distance(a.tertiary, b.tertiary), distance(a.primaryContainer, b.primaryContainer),
               distance(a.secondaryContainer, b.secondaryContainer),
               distance(a.tertiaryContainer, b.tertiaryContainer), distance(a.surface, b.surface)});
          EXPECT_GE(largest, 12) << caseName(seed, brightness, kVariants[i]) << " vs "
                                 << enumName(kVariants[j]);
        }
      }
    }
  }
}

// An accent and its container stay at least ten tones apart, the accent
// farther from the surface, so a filled button never melts into a container;
// the fixed fill and its dim twin likewise. Seeds whose own tone lands near
// the accent's (content and fidelity use it for the container) test this.
TEST(ColorSchemeTest, AccentsKeepApartFromTheirContainers) {
  // HCT tone is a lightness from 0 for black to 100 for white, so differences can be read as steps
  // of lightness whatever the hue.
  auto tone = [](const QColor& c) { return hct::fromRgb(c.rgb()).tone; };
  const QRgb seeds[] = {0xFF6A5A9A, 0xFF3F7F3F, 0xFFB0406A, 0xFF8AB4F8, 0xFF6F8F2F, 0xFF7A6A20};
  for (const QRgb seed : seeds) {
    for (const SchemeVariant variant : kVariants) {
      for (const Brightness brightness : kBrightnesses) {
        const ColorScheme s = scheme(seed, brightness, variant);
        // Sign that makes the difference positive when the accent lies on the far side of its
        // container: lighter in dark themes, darker in light ones. With tones 80 over 30 in dark,
        // or 40 over 90 in light, both products are 50; an accent on the wrong side gives a
        // negative number and fails.
        const double away = brightness == Brightness::dark ? 1 : -1;
        const std::pair<NamedRole, NamedRole> pairs[] = {
            {ROLE(primaryContainer), ROLE(primary)},
            {ROLE(secondaryContainer), ROLE(secondary)},
            {ROLE(tertiaryContainer), ROLE(tertiary)},
            {ROLE(errorContainer), ROLE(error)},
        };
        for (const auto& [container, accent] : pairs) {
          // The limit is half a tone under the ten that are wanted, because tones read back from
          // 8-bit colours are slightly off.
          EXPECT_GE((tone(s.*(accent.role)) - tone(s.*(container.role))) * away, 9.5)
              << caseName(seed, brightness, variant) << ": " << accent.name << " vs "
              << container.name;
        }
        // No sign is applied here: the fixed fill must be the lighter of the two in both themes.
        for (const auto& [fixed, dim] : {std::pair{ROLE(primaryFixed), ROLE(primaryFixedDim)},
                                         std::pair{ROLE(secondaryFixed), ROLE(secondaryFixedDim)},
                                         std::pair{ROLE(tertiaryFixed), ROLE(tertiaryFixedDim)}}) {
          EXPECT_GE(tone(s.*(fixed.role)) - tone(s.*(dim.role)), 9.5)
              << caseName(seed, brightness, variant) << ": " << fixed.name << " vs " << dim.name;
        }
      }
    }
  }
}

// Where each variant puts its accent hues, as turns from the seed's hue; the
// fixed fills have a light tone in both themes and a well-defined hue.
TEST(ColorSchemeTest, AccentHuesFollowTheVariant) {
  // Turns are in degrees and may be negative or pass a full circle. NAN in secondary or tertiary
  // means that hue is not checked for this row; primary has to be a number, since a NAN there
  // would fail the comparison.
  struct Case {
    SchemeVariant variant;
    double primary, secondary, tertiary;
  };
  // Monochrome has no row, as its accents are grey and have no hue to follow.
  const Case cases[] = {
      {SchemeVariant::tonalSpot, 0, 0, 60},       {SchemeVariant::neutral, 0, 0, 0},
      {SchemeVariant::rainbow, 0, 0, 60},         {SchemeVariant::fruitSalad, -50, -50, 0},
      {SchemeVariant::expressive, 240, NAN, NAN}, {SchemeVariant::vibrant, 0, NAN, NAN},
      {SchemeVariant::content, 0, 0, NAN},        {SchemeVariant::fidelity, 0, 0, NAN},
  };
  // Allows less than 6 degrees of drift. The sum of seed hue and turn is not wrapped, because
  // hueDistance does that: fruitSalad on red asks for 27.4 - 50 = -22.6, which matches a hue of
  // 337.4.
  auto check = [](const ColorScheme& s, double seedHue, const Case& c, const std::string& name) {
    EXPECT_LT(hueDistance(hueOf(s.primaryFixed), seedHue + c.primary), 6) << name << ": primary";
    if (!std::isnan(c.secondary)) {
      EXPECT_LT(hueDistance(hueOf(s.secondaryFixed), seedHue + c.secondary), 6)
          << name << ": secondary";
    }
    if (!std::isnan(c.tertiary)) {
      EXPECT_LT(hueDistance(hueOf(s.tertiaryFixed), seedHue + c.tertiary), 6)
          << name << ": tertiary";
    }
  };
  for (const QRgb seed : kChromaticSeeds) {
    const double seedHue = hct::fromRgb(seed).hue;
    for (const auto& c : cases) {
      for (const Brightness brightness : kBrightnesses) {
        check(scheme(seed, brightness, c.variant), seedHue, c,
              caseName(seed, brightness, c.variant));
      }
    }
  }
  // Vibrant and expressive turn secondary and tertiary by the band the seed's
  // hue falls in: red (27.4) and blue (282.8).
  struct Banded {
    QRgb seed;
    Case turns;
  };
  // These rows fill in the turns left as NAN above. For red, vibrant should put secondary near
  // 27.4 + 18 = 45.4 and tertiary near 62.4; for blue, expressive should put primary near 282.8 +
  // 240 = 522.8, the same hue as 162.8.
  const Banded banded[] = {{0xFFFF0000, {SchemeVariant::vibrant, 0, 18, 35}},
                           {0xFFFF0000, {SchemeVariant::expressive, 240, 95, 120}},
                           {0xFF0000FF, {SchemeVariant::vibrant, 0, 15, 30}},
                           {0xFF0000FF, {SchemeVariant::expressive, 240, 45, 20}}};
  for (const auto& b : banded) {
    check(scheme(b.seed, Brightness::light, b.turns.variant), hct::fromRgb(b.seed).hue, b.turns,
          caseName(b.seed, Brightness::light, b.turns.variant));
  }
}

TEST(ColorSchemeTest, MonochromeIsGreyButForErrors) {
  for (const QRgb seed : kSeeds) {
    for (const Brightness brightness : kBrightnesses) {
      const ColorScheme s = scheme(seed, brightness, SchemeVariant::monochrome);
      for (const auto& role : kAllRoles) {
        // Leaving off the first letter matches both error and onError, whose E differs in case,
        // and so skips all four error roles.
        if (std::string(role.name).find("rror") != std::string::npos) continue;
        const QColor c = s.*(role.role);
        EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue())
            << caseName(seed, brightness, SchemeVariant::monochrome) << ": " << role.name << " "
            << qPrintable(c.name());
      }
      // Shows that the skipped roles had a reason to be skipped: the error colour must not be grey
      // even in this variant.
      EXPECT_NE(s.error.red(), s.error.blue());
    }
  }
}

// Content and fidelity keep the seed itself as the primary container (for
// seeds whose tone needs no move for contrast).
TEST(ColorSchemeTest, FaithfulVariantsKeepTheSeedAsPrimaryContainer) {
  for (const QRgb seed : {0xFF03A9F4u, 0xFF795548u, 0xFF665390u, 0xFF0000FFu, 0xFFABD397u}) {
    for (const SchemeVariant variant : {SchemeVariant::content, SchemeVariant::fidelity}) {
      for (const Brightness brightness : kBrightnesses) {
        // An exact match with no tolerance, so a seed that came back one step off after a
        // conversion would fail. Both sides carry alpha 255, which rgb() includes.
        EXPECT_EQ(scheme(seed, brightness, variant).primaryContainer.rgb(), seed)
            << caseName(seed, brightness, variant);
      }
    }
  }
}

// Content's third colour is a neighbour of the seed's hue; fidelity's is its
// opposite in warmth, well away from the seed and farther than content's.
TEST(ColorSchemeTest, ContentTertiaryIsNearTheSeedAndFidelityTertiaryAcross) {
  for (const QRgb seed : kChromaticSeeds) {
    const double seedHue = hct::fromRgb(seed).hue;
    const ColorScheme content = scheme(seed, Brightness::light, SchemeVariant::content);
    const ColorScheme fidelity = scheme(seed, Brightness::light, SchemeVariant::fidelity);
    const double near = hueDistance(hueOf(content.tertiaryFixed), seedHue);
    const double across = hueDistance(hueOf(fidelity.tertiaryFixed), seedHue);
    EXPECT_LT(near, 90) << caseName(seed, Brightness::light, SchemeVariant::content);
    EXPECT_GT(across, 60) << caseName(seed, Brightness::light, SchemeVariant::fidelity);
    // The two limits above overlap between 60 and 90, so they alone would let both hues sit
    // equally far away. This one forces a gap: with content at 70, fidelity must be beyond 90.
    EXPECT_GT(across, near + 20) << caseName(seed, Brightness::light, SchemeVariant::fidelity);
  }
}

// The error colours come from one fixed red palette, whatever the seed and variant.
TEST(ColorSchemeTest, ErrorRolesDoNotDependOnTheSeed) {
  for (const Brightness brightness : kBrightnesses) {
    // Taken once for each theme, since the error colours may differ between light and dark; within
    // a theme every seed and variant must match it exactly.
    const ColorScheme reference = scheme(0xFF03A9F4, brightness, SchemeVariant::tonalSpot);
    for (const QRgb seed : kSeeds) {
      for (const SchemeVariant variant : kVariants) {
        const ColorScheme s = scheme(seed, brightness, variant);
        EXPECT_EQ(s.error, reference.error) << caseName(seed, brightness, variant);
        EXPECT_EQ(s.errorContainer, reference.errorContainer)
            << caseName(seed, brightness, variant);
      }
    }
    // Without this the test would also pass if every scheme shared the same grey or blue as its
    // error colour.
    EXPECT_GT(reference.error.red(), reference.error.blue());
  }
}

// Light surfaces are light and step darker from the lowest container to the
// highest; dark ones the other way.
TEST(ColorSchemeTest, SurfaceContainersStepAwayFromTheSurface) {
  for (const QRgb seed : kSeeds) {
    for (const SchemeVariant variant : kVariants) {
      for (const Brightness brightness : kBrightnesses) {
        const ColorScheme s = scheme(seed, brightness, variant);
        const bool dark = brightness == Brightness::dark;
        const double surfaceTone = hct::fromRgb(s.surface.rgb()).tone;
        // Pins down the end of the scale the surface sits at; the step checks that follow compare
        // neighbours and would not notice a mid-grey surface.
        EXPECT_TRUE(dark ? surfaceTone < 10 : surfaceTone > 90)
            << caseName(seed, brightness, variant);
        // The order matters, as each entry is compared with the one before it. The comparison is
        // strict, so two equal neighbouring steps fail.
        const QColor steps[] = {s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer,
                                s.surfaceContainerHigh, s.surfaceContainerHighest};
        for (std::size_t i = 1; i < std::size(steps); ++i) {
          const double before = relativeLuminance(steps[i - 1]),
                       after = relativeLuminance(steps[i]);
          EXPECT_TRUE(dark ? after > before : after < before)
              << caseName(seed, brightness, variant) << " step " << i;
        }
      }
    }
  }
}

TEST(ColorSchemeTest, SeedAlphaIsIgnored) {
  // Content is included because it can use the seed itself as the primary container, the place
  // where a seed's alpha would most easily slip into the result.
  for (const SchemeVariant variant : {SchemeVariant::tonalSpot, SchemeVariant::content}) {
    const ColorScheme opaque =
        generateColorScheme(QColor(0x03, 0xA9, 0xF4), Brightness::light, variant);
    EXPECT_EQ(generateColorScheme(QColor(0x03, 0xA9, 0xF4, 0x40), Brightness::light, variant),
              opaque);
    EXPECT_EQ(generateColorScheme(QColor(0x03, 0xA9, 0xF4, 0), Brightness::light, variant), opaque);
  }
}

// Schemes asked for again, in the same and in reversed order, are the same as
// the first time (what is remembered is keyed by all three arguments).
TEST(ColorSchemeTest, RepeatedRequestsGiveTheSameSchemes) {
  // Holds the first answer by value, so the later passes compare against a copy of their own.
  struct Request {
    QRgb seed;
    Brightness brightness;
    SchemeVariant variant;
    ColorScheme first;
  };
  std::vector<Request> requests;
  for (const QRgb seed : kSeeds) {
    for (const SchemeVariant variant :
         {SchemeVariant::content, SchemeVariant::tonalSpot, SchemeVariant::vibrant}) {
      for (const Brightness brightness : kBrightnesses) {
        requests.push_back({seed, brightness, variant, scheme(seed, brightness, variant)});
      }
    }
  }
  // 13 seeds, 3 variants and 2 themes make 78 requests. Each seed adds 6, so with fewer than 11
  // seeds the test stops here instead of passing without ever overfilling what is remembered.
  ASSERT_GT(requests.size(), 64u);  // more than are remembered
  for (const auto& r : requests) {
    EXPECT_EQ(scheme(r.seed, r.brightness, r.variant), r.first)
        << caseName(r.seed, r.brightness, r.variant);
  }
  // Starts from the requests made last in the pass above and works back to the oldest, so recent
  // and long-past ones are asked for in a different order.
  for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
    EXPECT_EQ(scheme(r->seed, r->brightness, r->variant), r->first)
        << caseName(r->seed, r->brightness, r->variant);
  }
}

// Pure black: black surface and background, the surface container 5 points
// of HSL lightness darker, nothing else touched.
TEST(ColorSchemeTest, PureBlack) {
  for (const QRgb seed : {0xFF03A9F4u, 0xFF808080u, 0xFFFFFF00u}) {
    for (const Brightness brightness : kBrightnesses) {
      const ColorScheme s = scheme(seed, brightness, SchemeVariant::content);
      // With the flag off the scheme must come back unchanged, in every field.
      EXPECT_EQ(toPureBlack(s, false), s);

      const ColorScheme black = toPureBlack(s, true);
      EXPECT_EQ(black.surface, QColor(Qt::black));
      EXPECT_EQ(black.background, QColor(Qt::black));
      EXPECT_EQ(black.surface.alpha(), 255);
      const QColor before = s.surfaceContainer.toHsl();
      const QColor after = black.surfaceContainer.toHsl();
      // The expected lightness stops at zero: 0.94 becomes 0.89, but 0.03 becomes 0 and not a
      // negative number. The tolerance of one and a half 8-bit steps covers the rounding of the
      // stored channels.
      EXPECT_NEAR(after.lightnessF(), std::max(0.0f, before.lightnessF() - 0.05f), 1.5 / 255);
      EXPECT_EQ(black.surfaceContainer.alpha(), 255);
      // Qt reports hue -1 for a colour without one, and at low saturation a single channel step
      // can swing the hue by many degrees, so it is compared only where it is stable.
      if (before.hslSaturationF() > 0.1f && before.hslHue() >= 0) {
        EXPECT_NEAR(after.hslHue(), before.hslHue(), 3);
      }

      // Puts the three changed fields back and compares whole schemes, which proves that no other
      // field moved without listing them. If toPureBlack is made to change another role, that role
      // has to be restored here too.
      ColorScheme rest = black;
      rest.surface = s.surface, rest.background = s.background,
      rest.surfaceContainer = s.surfaceContainer;
      EXPECT_EQ(rest, s);
    }
  }
}

}  // namespace
