/*
 * Compares what the colour scheme cells yield with schemes built directly by generateColorScheme.
 * A member of the family is picked by brightness, an optional colour and an ignoreConfig flag, and
 * its result also depends on the theme settings and the dynamic palette in the global state. The
 * tests change those inputs and then read the member or collect what its watchers receive, which
 * shows both the chosen seed and which changes cause a new scheme.
 */
#include <gtest/gtest.h>

#include "cells/cell.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"

namespace {

using ColorSchemeCell = StateTest;

// The same colour as the 0xFFE53935 passed to setPrimary, so a scheme seeded with kRed proves that
// the configured colour was used.
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kPalette(0x5E, 0x35, 0xB1);
const QColor kPaletteDark(0x8E, 0x24, 0xAA);

// Replaces just the primary colour and keeps the other theme settings; nullopt means that no
// colour is configured.
void setPrimary(std::optional<std::int64_t> argb) {
  themeSettingProvider().updateState([argb](ThemeProps t) {
    t.primaryColor = argb;
    return t;
  });
}

// The seed is the first that applies: the argument, the configured colour
// (unless ignored), the system palette for the brightness, the accent colour.
TEST_F(ColorSchemeCell, TheSeedIsChosenInOrder) {
  struct Case {
    const char* what;
    std::optional<QColor> color;
    bool ignoreConfig;
    std::optional<std::int64_t> primary;
    bool palette;
    Brightness brightness;
    QColor seed;
  };
  const std::vector<Case> cases{
      {"argument first", kGreen, false, 0xFFE53935, true, Brightness::light, kGreen},
      {"configured colour", std::nullopt, false, 0xFFE53935, true, Brightness::light, kRed},
      {"swatches ignore the configured colour", std::nullopt, true, 0xFFE53935, true, Brightness::light, kPalette},
      {"the palette's dark primary", std::nullopt, false, std::nullopt, true, Brightness::dark, kPaletteDark},
      {"the accent colour last", std::nullopt, false, std::nullopt, false, Brightness::light, QColor(3, 169, 244)},
  };
  for (const auto& c : cases) {
    // Runs the fixture's setup again for each row. The last row expects the accent colour, so a
    // palette kept from the row before it would win and fail the check.
    SetUp();
    setPrimary(c.primary);
    if (c.palette) globalState().dynamicPalette = DynamicPalette{kPalette, kPaletteDark};
    const auto scheme = cells::read(genColorSchemeProvider()({c.brightness, c.color, c.ignoreConfig}));
    EXPECT_EQ(scheme, generateColorScheme(c.seed, c.brightness, SchemeVariant::content)) << c.what;
  }
}

TEST_F(ColorSchemeCell, TheVariantAndPrimaryColourRegenerateSchemesInUse) {
  // The two members differ only in ignoreConfig. They must stay distinct even while no primary
  // colour is set and both would produce the same scheme.
  const auto app = genColorSchemeProvider()({Brightness::light});
  const auto swatch = genColorSchemeProvider()({Brightness::light, std::nullopt, true});
  EXPECT_FALSE(app == swatch);
  cells::Scope scope;
  std::vector<ColorScheme> appSchemes, swatchSchemes;
  scope.watch(app, [&](const ColorScheme& s) { appSchemes.push_back(s); });
  scope.watch(swatch, [&](const ColorScheme& s) { swatchSchemes.push_back(s); });

  themeSettingProvider().updateState([](ThemeProps t) {
    t.schemeVariant = SchemeVariant::vibrant;
    return t;
  });
  const QColor accent(3, 169, 244);
  // Watchers hear of the new variant whenever its scheme differs.
  const auto before = generateColorScheme(accent, Brightness::light, SchemeVariant::content);
  const auto after = generateColorScheme(accent, Brightness::light, SchemeVariant::vibrant);
  // A watcher is called once on registration and again for a differing scheme, so 2 is expected
  // normally and 1 if both variants happen to give equal schemes for this accent.
  const std::size_t told = before == after ? 1U : 2U;
  ASSERT_EQ(appSchemes.size(), told);
  ASSERT_EQ(swatchSchemes.size(), told);
  EXPECT_EQ(cells::read(app), after);

  // Only the member that honours the configuration gets one more scheme, now seeded with kRed and
  // still using the vibrant variant set above.
  setPrimary(0xFFE53935);
  ASSERT_EQ(appSchemes.size(), told + 1);
  EXPECT_EQ(appSchemes.back(), generateColorScheme(kRed, Brightness::light, SchemeVariant::vibrant));
  EXPECT_EQ(swatchSchemes.size(), told) << "a swatch's scheme does not depend on the configured colour";

  themeSettingProvider().updateState([](ThemeProps t) {
    t.textScale.scale = 1.2;
    return t;
  });
  EXPECT_EQ(appSchemes.size(), told + 1) << "other theme settings regenerate nothing";
}

TEST_F(ColorSchemeCell, PureBlackDarkensOnlyTheApplicationsDarkScheme) {
  themeSettingProvider().updateState([](ThemeProps t) {
    t.pureBlack = true;
    return t;
  });
  const QColor accent(3, 169, 244);
  const auto dark = generateColorScheme(accent, Brightness::dark, SchemeVariant::content);
  // Pure black applies when the brightness is dark and ignoreConfig is false; the swatch and the
  // light scheme below must come out unmodified.
  EXPECT_EQ(cells::read(genColorSchemeProvider()({Brightness::dark})), toPureBlack(dark, true));
  EXPECT_EQ(cells::read(genColorSchemeProvider()({Brightness::dark, std::nullopt, true})), dark);
  EXPECT_EQ(cells::read(genColorSchemeProvider()({Brightness::light})),
            generateColorScheme(accent, Brightness::light, SchemeVariant::content));
}

TEST_F(ColorSchemeCell, MembersNameTheirArguments) {
  // The text spells out omitted arguments too, with null for a missing colour, so members with
  // different arguments can be told apart by their text.
  EXPECT_EQ(genColorSchemeProvider()({Brightness::dark}).toString(),
            QStringLiteral("genColorSchemeProvider(Brightness.dark, color: null, ignoreConfig: false)"));
  EXPECT_EQ(genColorSchemeProvider()({Brightness::light, QColor(0xFF, 0, 0), true}).toString(),
            QStringLiteral("genColorSchemeProvider(Brightness.light, color: Color(0xffff0000), ignoreConfig: true)"));
}

}  // namespace
