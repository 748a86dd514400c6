#include "color/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "color/hct.h"
#include "color/temperature.h"
#include "color/tonal_palette.h"
#include "common/color_ext.h"

namespace {

// ---- Contrast between tones -------------------------------------------------

// Added to a computed tone so the contrast it was chosen for survives rounding
// to 8-bit channels.
constexpr double kToneMargin = 0.4;

// WCAG contrast ratio of two tones, 1 to 21.
double contrastOfTones(double a, double b) {
  const double ya = hct::yFromTone(std::clamp(a, 0.0, 100.0));
  const double yb = hct::yFromTone(std::clamp(b, 0.0, 100.0));
  return (std::max(ya, yb) + 5) / (std::min(ya, yb) + 5);
}

// The nearest tone above `tone` with `ratio` against it; none when even white falls short.
std::optional<double> lighterTone(double tone, double ratio) {
  const double y = ratio * (hct::yFromTone(tone) + 5) - 5;
  if (y > 100) return std::nullopt;
  return std::min(100.0, hct::toneFromY(y) + kToneMargin);
}

// The nearest tone below `tone` with `ratio` against it; none when even black falls short.
std::optional<double> darkerTone(double tone, double ratio) {
  const double y = (hct::yFromTone(tone) + 5) / ratio - 5;
  if (y < 0) return std::nullopt;
  return std::max(0.0, hct::toneFromY(y) - kToneMargin);
}

bool prefersLightForeground(double tone) {
  return std::round(tone) < 60;
}

// A tone for content on `background` with at least `ratio`, on the side the
// background favours; where neither side reaches it, the side that comes nearer.
double foregroundTone(double background, double ratio) {
  const double light = lighterTone(background, ratio).value_or(100);
  const double dark = darkerTone(background, ratio).value_or(0);
  const double lightRatio = contrastOfTones(light, background);
  const double darkRatio = contrastOfTones(dark, background);
  if (prefersLightForeground(background)) {
    const bool bothShortAndClose =
        std::abs(lightRatio - darkRatio) < 0.1 && lightRatio < ratio && darkRatio < ratio;
    return lightRatio >= ratio || lightRatio >= darkRatio || bothShortAndClose ? light : dark;
  }
  return darkRatio >= ratio || darkRatio >= lightRatio ? dark : light;
}

// ---- Palettes of each variant -------------------------------------------------

struct Palettes {
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

constexpr double kErrorHue = 25;
constexpr double kErrorChroma = 84;

// Rotation of a hue by the band it falls in: `bands` are the band limits,
// `rotations` the turn within each band; a hue on a limit is not turned.
double rotatedHue(double hue, const std::array<double, 9>& bands,
                  const std::array<double, 9>& rotations) {
  for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
    if (bands[i] < hue && hue < bands[i + 1]) return hct::wrapHue(hue + rotations[i]);
  }
  return hue;
}

constexpr std::array<double, 9> kVibrantBands{0, 41, 61, 101, 131, 181, 251, 301, 360};
constexpr std::array<double, 9> kVibrantSecondary{18, 15, 10, 12, 15, 18, 15, 12, 12};
constexpr std::array<double, 9> kVibrantTertiary{35, 30, 20, 25, 30, 35, 30, 25, 25};
constexpr std::array<double, 9> kExpressiveBands{0, 21, 51, 121, 151, 191, 271, 321, 360};
constexpr std::array<double, 9> kExpressiveSecondary{45, 95, 45, 20, 45, 90, 45, 45, 45};
constexpr std::array<double, 9> kExpressiveTertiary{120, 120, 20, 45, 20, 15, 20, 120, 120};

// Dark yellow-greens read as unpleasant; such a colour is lifted to a light tone.
Hct liked(const Hct& color) {
  const bool disliked = std::round(color.hue) >= 90 && std::round(color.hue) <= 111 &&
                        std::round(color.chroma) > 16 && std::round(color.tone) < 65;
  return disliked ? hct::solve(color.hue, color.chroma, 70) : color;
}

Palettes palettesFor(QRgb seedRgb, const Hct& seed, SchemeVariant variant) {
  const double h = seed.hue;
  const double c = seed.chroma;
  Palettes p;
  p.error = {kErrorHue, kErrorChroma};
  switch (variant) {
    case SchemeVariant::tonalSpot:  // calm: the seed's hue at low chroma, a third turned 60°
      p.primary = {h, 36}, p.secondary = {h, 16}, p.tertiary = {h + 60, 24};
      p.neutral = {h, 6}, p.neutralVariant = {h, 8};
      break;
    case SchemeVariant::neutral:  // nearly grey, with a trace of the seed's hue
      p.primary = {h, 12}, p.secondary = {h, 8}, p.tertiary = {h, 16};
      p.neutral = {h, 2}, p.neutralVariant = {h, 2};
      break;
    case SchemeVariant::monochrome:  // greys only; the roles differ by tone
      p.primary = p.secondary = p.tertiary = p.neutral = p.neutralVariant = {h, 0};
      break;
    case SchemeVariant::vibrant:  // the most colourful primary the gamut allows
      p.primary = {h, 200};
      p.secondary = {rotatedHue(h, kVibrantBands, kVibrantSecondary), 24};
      p.tertiary = {rotatedHue(h, kVibrantBands, kVibrantTertiary), 32};
      p.neutral = {h, 10}, p.neutralVariant = {h, 12};
      break;
    case SchemeVariant::expressive:  // the primary turned away from the seed's hue
      p.primary = {h + 240, 40};
      p.secondary = {rotatedHue(h, kExpressiveBands, kExpressiveSecondary), 24};
      p.tertiary = {rotatedHue(h, kExpressiveBands, kExpressiveTertiary), 32};
      p.neutral = {h + 15, 8}, p.neutralVariant = {h + 15, 12};
      break;
    case SchemeVariant::fidelity:  // the seed itself, and its opposite in warmth
    case SchemeVariant::content: {  // the seed itself, and a neighbour in warmth
      p.primary = {h, c};
      p.secondary = {h, std::max(c - 32, c * 0.5)};
      const HueTemperature temperature(seedRgb, seed);
      p.tertiary = TonalPalette::of(liked(
          variant == SchemeVariant::fidelity ? temperature.complement() : temperature.analogous()));
      p.neutral = {h, c / 8}, p.neutralVariant = {h, c / 8 + 4};
      break;
    }
    case SchemeVariant::rainbow:  // colourful accents on grey surfaces
      p.primary = {h, 48}, p.secondary = {h, 16}, p.tertiary = {h + 60, 24};
      p.neutral = {h, 0}, p.neutralVariant = {h, 0};
      break;
    case SchemeVariant::fruitSalad:  // accents turned 50° back; the seed's hue goes to the third
      p.primary = {h - 50, 48}, p.secondary = {h - 50, 36}, p.tertiary = {h, 36};
      p.neutral = {h, 10}, p.neutralVariant = {h, 16};
      break;
  }
  return p;
}

// ---- Roles and their tones ----------------------------------------------------

enum PaletteId {
  kPrimaryPalette,
  kSecondaryPalette,
  kTertiaryPalette,
  kErrorPalette,
  kNeutralPalette,
  kNeutralVariantPalette
};

// The surface roles (with the tint and the inverse primary read on them), then
// eight roles for each accent.
enum SurfaceRole {
  kBackground,
  kOnBackground,
  kSurface,
  kSurfaceDim,
  kSurfaceBright,
  kSurfaceContainerLowest,
  kSurfaceContainerLow,
  kSurfaceContainer,
  kSurfaceContainerHigh,
  kSurfaceContainerHighest,
  kOnSurface,
  kSurfaceVariant,
  kOnSurfaceVariant,
  kInverseSurface,
  kInverseOnSurface,
  kOutline,
  kOutlineVariant,
  kShadow,
  kScrim,
  kSurfaceTint,
  kInversePrimary,
  kSurfaceRoles
};

// The accents in palette order; error has no fixed roles.
enum Accent { kPrimary, kSecondary, kTertiary, kError, kAccents };
enum AccentKind {
  kMain,
  kOn,
  kContainer,
  kOnContainer,
  kFixed,
  kFixedDim,
  kOnFixed,
  kOnFixedVariant,
  kKinds
};

constexpr int kKindCount = kKinds;
constexpr int role(Accent accent, AccentKind kind) {
  return kSurfaceRoles + static_cast<int>(accent) * kKindCount + static_cast<int>(kind);
}
constexpr int kRoles = kSurfaceRoles + static_cast<int>(kAccents) * kKindCount;
constexpr int kNone = -1;

// Contrast wanted against a role's background.
constexpr double kTextContrast = 7;      // text on a fill
constexpr double kAccentContrast = 4.5;  // an accent, or secondary text, on the surface
constexpr double kLineContrast = 3;      // outlines, and text on the background

// How a role's tone is kept apart from what lies under it.
struct RoleRule {
  int palette = kNeutralPalette;
  int background = kNone;        // the role it is read against
  int secondBackground = kNone;  // and a second one, for content on both fixed fills
  double contrast = 1;           // wanted against the background(s)
  bool isFill = false;           // a fill: kept off the muddy tones 50 to 59
  // For an accent and its container, or a fixed fill and its dim twin: the
  // twin it keeps at least kPairDelta tones from, away from the surface.
  int twin = kNone;
};

constexpr double kPairDelta = 10;

// The highest-contrast surface: the dim surface in light, the bright one in dark.
constexpr int kHighestSurface = kNone - 1;

std::array<RoleRule, kRoles> makeRules() {
  std::array<RoleRule, kRoles> r{};
  for (int fill : {kBackground, kSurface, kSurfaceDim, kSurfaceBright, kSurfaceContainerLowest,
                   kSurfaceContainerLow, kSurfaceContainer, kSurfaceContainerHigh,
                   kSurfaceContainerHighest, kInverseSurface}) {
    r[fill].isFill = true;
  }
  r[kSurfaceVariant] = {kNeutralVariantPalette, kNone, kNone, 1, true};
  r[kOnBackground] = {kNeutralPalette, kBackground, kNone, kLineContrast};
  r[kOnSurface] = {kNeutralPalette, kHighestSurface, kNone, kTextContrast};
  r[kOnSurfaceVariant] = {kNeutralVariantPalette, kHighestSurface, kNone, kAccentContrast};
  r[kInverseOnSurface] = {kNeutralPalette, kInverseSurface, kNone, kTextContrast};
  r[kOutline] = {kNeutralVariantPalette, kHighestSurface, kNone, kLineContrast};
  r[kOutlineVariant] = {kNeutralVariantPalette, kHighestSurface, kNone, 1};
  r[kSurfaceTint] = {kPrimaryPalette, kNone, kNone, 1, true};
  r[kInversePrimary] = {kPrimaryPalette, kInverseSurface, kNone, kAccentContrast};
  for (int a = 0; a < kAccents; ++a) {
    const auto accent = static_cast<Accent>(a);
    const int main = role(accent, kMain), container = role(accent, kContainer);
    r[main] = {a, kHighestSurface, kNone, kAccentContrast, true, container};
    r[role(accent, kOn)] = {a, main, kNone, kTextContrast};
    r[container] = {a, kHighestSurface, kNone, 1, true, main};
    r[role(accent, kOnContainer)] = {a, container, kNone, kTextContrast};
    if (accent == kError) continue;
    const int fixed = role(accent, kFixed), fixedDim = role(accent, kFixedDim);
    r[fixed] = {a, kHighestSurface, kNone, 1, true, fixedDim};
    r[fixedDim] = {a, kHighestSurface, kNone, 1, true, fixed};
    r[role(accent, kOnFixed)] = {a, fixedDim, fixed, kTextContrast};
    r[role(accent, kOnFixedVariant)] = {a, fixedDim, fixed, kAccentContrast};
  }
  return r;
}

const std::array<RoleRule, kRoles>& rules() {
  static const auto table = makeRules();
  return table;
}

class SchemeBuilder {
 public:
  SchemeBuilder(QColor seed, Brightness brightness, SchemeVariant variant)
      : seedRgb_(seed.rgb() | 0xFF000000u),
        seed_(hct::fromRgb(seedRgb_)),
        dark_(brightness == Brightness::dark),
        variant_(variant),
        palettes_(palettesFor(seedRgb_, seed_, variant)) {}

  QColor color(int role) {
    const TonalPalette* palettes[] = {&palettes_.primary,  &palettes_.secondary,
                                      &palettes_.tertiary, &palettes_.error,
                                      &palettes_.neutral,  &palettes_.neutralVariant};
    return QColor::fromRgb(palettes[rules()[role].palette]->tone(tone(role)));
  }

 private:
  bool monochrome() const { return variant_ == SchemeVariant::monochrome; }
  // The variants that keep the seed's own colour for the primary container.
  bool faithful() const {
    return variant_ == SchemeVariant::fidelity || variant_ == SchemeVariant::content;
  }
  double pick(double light, double dark) const { return dark_ ? dark : light; }

  int resolve(int role) const {
    if (role != kHighestSurface) return role;
    return dark_ ? kSurfaceBright : kSurfaceDim;
  }

  // The tone a role starts from, before contrast is checked.
  double initialTone(int r);
  double surfaceTone(SurfaceRole r) const;
  double accentTone(Accent accent, AccentKind kind);
  // Stepping from `tone` toward darker (light theme) or lighter (dark theme),
  // the tone where the palette's colour comes nearest its full chroma.
  double toneForChroma(const TonalPalette& palette, double tone) const;

  double tone(int role);
  double twinTone(int role);
  double tone(int role, const RoleRule& rule);

  QRgb seedRgb_;
  Hct seed_;
  bool dark_;
  SchemeVariant variant_;
  Palettes palettes_;
  std::array<std::optional<double>, kRoles> initialTones_{};
  std::array<std::optional<double>, kRoles> tones_{};
};

double SchemeBuilder::initialTone(int r) {
  if (!initialTones_[r]) {
    const int index = r - kSurfaceRoles;
    initialTones_[r] = r < kSurfaceRoles ? surfaceTone(static_cast<SurfaceRole>(r))
                                         : accentTone(static_cast<Accent>(index / kKindCount),
                                                      static_cast<AccentKind>(index % kKindCount));
  }
  return *initialTones_[r];
}

double SchemeBuilder::surfaceTone(SurfaceRole r) const {
  switch (r) {
    case kBackground:
    case kSurface:
      return pick(98, 6);
    case kSurfaceDim:
      return pick(87, 6);
    case kSurfaceBright:
      return pick(98, 24);
    case kSurfaceContainerLowest:
      return pick(100, 4);
    case kSurfaceContainerLow:
      return pick(96, 10);
    case kSurfaceContainer:
      return pick(94, 12);
    case kSurfaceContainerHigh:
      return pick(92, 17);
    case kSurfaceContainerHighest:
      return pick(90, 22);
    case kOnBackground:
    case kOnSurface:
      return pick(10, 90);
    case kSurfaceVariant:
      return pick(90, 30);
    case kOnSurfaceVariant:
      return pick(30, 80);
    case kInverseSurface:
      return pick(20, 90);
    case kInverseOnSurface:
      return pick(95, 20);
    case kOutline:
      return pick(50, 60);
    case kOutlineVariant:
      return pick(80, 30);
    case kShadow:
    case kScrim:
      return 0;
    case kSurfaceTint:
      return pick(40, 80);
    case kInversePrimary:
      return pick(80, 40);
    case kSurfaceRoles:
      break;
  }
  return 0;
}

double SchemeBuilder::accentTone(Accent accent, AccentKind kind) {
  const bool mono = monochrome();
  if (accent == kError) {
    switch (kind) {
      case kMain:
        return pick(40, 80);
      case kOn:
        return pick(100, 20);
      case kContainer:
        return pick(90, 30);
      default:
        return pick(10, 90);
    }
  }
  // Fixed fills keep their tones in light and dark alike.
  switch (kind) {
    case kFixed:
      return mono ? (accent == kSecondary ? 80 : 40) : 90;
    case kFixedDim:
      return mono ? (accent == kSecondary ? 70 : 30) : 80;
    case kOnFixed:
      return mono && accent != kSecondary ? 100 : 10;
    case kOnFixedVariant:
      return mono ? (accent == kSecondary ? 25 : 90) : 30;
    default:
      break;
  }
  if (mono) {
    // Greys: the accents differ by tone alone.
    static constexpr double kMono[3][4][2] = {
        {{0, 100}, {90, 10}, {25, 85}, {100, 0}},   // primary: main, on, container, on container
        {{40, 80}, {100, 10}, {85, 30}, {10, 90}},  // secondary
        {{25, 90}, {90, 10}, {49, 60}, {100, 0}},   // tertiary
    };
    const auto& light = kMono[accent][kind];
    return pick(light[0], light[1]);
  }
  switch (kind) {
    case kMain:
      return pick(40, 80);
    case kOn:
      return pick(100, 20);
    case kContainer:
      if (!faithful()) return pick(90, 30);
      if (accent == kPrimary) return seed_.tone;
      if (accent == kSecondary) return toneForChroma(palettes_.secondary, pick(90, 30));
      return liked(hct::solve(palettes_.tertiary.hue(), palettes_.tertiary.chroma(), seed_.tone))
          .tone;
    case kOnContainer:
      if (!faithful()) return pick(10, 90);
      return foregroundTone(initialTone(role(accent, kContainer)), kAccentContrast);
    default:
      return 0;
  }
}

double SchemeBuilder::toneForChroma(const TonalPalette& palette, double start) const {
  constexpr double kCloseEnough = 0.4;
  const double step = dark_ ? 1 : -1;
  double best = start;
  double bestChroma = hct::solve(palette.hue(), palette.chroma(), start).chroma;
  for (double t = start + step; t >= 0 && t <= 100 && bestChroma < palette.chroma() - kCloseEnough;
       t += step) {
    const double chroma = hct::solve(palette.hue(), palette.chroma(), t).chroma;
    if (chroma < bestChroma) break;  // past the most colourful tone
    best = t;
    bestChroma = chroma;
  }
  return best;
}

double SchemeBuilder::tone(int role) {
  if (!tones_[role]) tones_[role] = tone(role, rules()[role]);
  return *tones_[role];
}

double SchemeBuilder::tone(int role, const RoleRule& rule) {
  if (rule.twin != kNone) return twinTone(role);
  double t = initialTone(role);
  if (rule.background == kNone) return t;
  const double background = tone(resolve(rule.background));
  if (contrastOfTones(background, t) < rule.contrast) t = foregroundTone(background, rule.contrast);
  if (rule.isFill && t >= 50 && t < 60) {
    t = contrastOfTones(49, background) >= rule.contrast ? 49 : 60;
  }
  if (rule.secondBackground == kNone) return t;

  // Content on two fills must read on both.
  const double other = tone(resolve(rule.secondBackground));
  const double upper = std::max(background, other);
  const double lower = std::min(background, other);
  if (contrastOfTones(upper, t) >= rule.contrast && contrastOfTones(lower, t) >= rule.contrast) {
    return t;
  }
  const auto light = lighterTone(upper, rule.contrast);
  const auto dark = darkerTone(lower, rule.contrast);
  if (prefersLightForeground(background) || prefersLightForeground(other)) {
    return light.value_or(100);
  }
  if (light && !dark) return *light;
  return dark.value_or(0);
}

// An accent and its container (or a fixed fill and its dim twin) are solved
// together: each reads against the surface, and the one farther from the
// surface keeps kPairDelta tones beyond the nearer, away from the muddy tones.
double SchemeBuilder::twinTone(int role) {
  const RoleRule& rule = rules()[role];
  const int index = role - kSurfaceRoles;
  const auto kind = static_cast<AccentKind>(index % kKindCount);
  const bool fixedPair = kind == kFixed || kind == kFixedDim;
  // The container is always nearer the surface; of the fixed pair, the lighter
  // one in light and the dim one in dark.
  int nearer, farther;
  if (fixedPair) {
    const int fixed = kind == kFixed ? role : rule.twin;
    const int dim = kind == kFixed ? rule.twin : role;
    nearer = dark_ ? dim : fixed;
    farther = dark_ ? fixed : dim;
  } else {
    nearer = kind == kContainer ? role : rule.twin;
    farther = kind == kContainer ? rule.twin : role;
  }
  const bool stayTogether = fixedPair;
  const double background = tone(resolve(rule.background));
  auto readable = [&](int r) {
    const double t = initialTone(r);
    const double wanted = rules()[r].contrast;
    return contrastOfTones(background, t) >= wanted ? t : foregroundTone(background, wanted);
  };
  double near = readable(nearer);
  double far = readable(farther);
  const double away = dark_ ? 1 : -1;  // away from the surface
  if ((far - near) * away < kPairDelta) {
    far = std::clamp(near + kPairDelta * away, 0.0, 100.0);
    if ((far - near) * away < kPairDelta) near = std::clamp(far - kPairDelta * away, 0.0, 100.0);
  }
  auto moveNearOutOfMud = [&] {
    near = dark_ ? 60 : 49;
    far = dark_ ? std::max(far, near + kPairDelta) : std::min(far, near - kPairDelta);
  };
  if (near >= 50 && near < 60) {
    moveNearOutOfMud();
  } else if (far >= 50 && far < 60) {
    if (stayTogether) {
      moveNearOutOfMud();
    } else {
      far = dark_ ? 60 : 49;
    }
  }
  return role == nearer ? near : far;
}

ColorScheme build(QColor seed, Brightness brightness, SchemeVariant variant) {
  SchemeBuilder b(seed, brightness, variant);
  ColorScheme c;
  c.brightness = brightness;
  auto accent = [&](Accent a, QColor& main, QColor& on, QColor& container, QColor& onContainer) {
    main = b.color(role(a, kMain));
    on = b.color(role(a, kOn));
    container = b.color(role(a, kContainer));
    onContainer = b.color(role(a, kOnContainer));
  };
  auto fixed = [&](Accent a, QColor& fixed, QColor& dim, QColor& on, QColor& onVariant) {
    fixed = b.color(role(a, kFixed));
    dim = b.color(role(a, kFixedDim));
    on = b.color(role(a, kOnFixed));
    onVariant = b.color(role(a, kOnFixedVariant));
  };
  accent(kPrimary, c.primary, c.onPrimary, c.primaryContainer, c.onPrimaryContainer);
  fixed(kPrimary, c.primaryFixed, c.primaryFixedDim, c.onPrimaryFixed, c.onPrimaryFixedVariant);
  accent(kSecondary, c.secondary, c.onSecondary, c.secondaryContainer, c.onSecondaryContainer);
  fixed(kSecondary, c.secondaryFixed, c.secondaryFixedDim, c.onSecondaryFixed,
        c.onSecondaryFixedVariant);
  accent(kTertiary, c.tertiary, c.onTertiary, c.tertiaryContainer, c.onTertiaryContainer);
  fixed(kTertiary, c.tertiaryFixed, c.tertiaryFixedDim, c.onTertiaryFixed,
        c.onTertiaryFixedVariant);
  accent(kError, c.error, c.onError, c.errorContainer, c.onErrorContainer);
  c.surface = b.color(kSurface);
  c.onSurface = b.color(kOnSurface);
  c.surfaceVariant = b.color(kSurfaceVariant);
  c.onSurfaceVariant = b.color(kOnSurfaceVariant);
  c.surfaceDim = b.color(kSurfaceDim);
  c.surfaceBright = b.color(kSurfaceBright);
  c.surfaceContainerLowest = b.color(kSurfaceContainerLowest);
  c.surfaceContainerLow = b.color(kSurfaceContainerLow);
  c.surfaceContainer = b.color(kSurfaceContainer);
  c.surfaceContainerHigh = b.color(kSurfaceContainerHigh);
  c.surfaceContainerHighest = b.color(kSurfaceContainerHighest);
  c.background = b.color(kBackground);
  c.onBackground = b.color(kOnBackground);
  c.outline = b.color(kOutline);
  c.outlineVariant = b.color(kOutlineVariant);
  c.shadow = b.color(kShadow);
  c.scrim = b.color(kScrim);
  c.inverseSurface = b.color(kInverseSurface);
  c.onInverseSurface = b.color(kInverseOnSurface);
  c.inversePrimary = b.color(kInversePrimary);
  c.surfaceTint = b.color(kSurfaceTint);
  return c;
}

// Schemes are asked for again and again with the same few arguments (every
// theme rebuild, every colour swatch), and the variants that scan the hue
// circle take about a millisecond; the most recent ones are kept.
class SchemeCache {
 public:
  ColorScheme get(QColor seed, Brightness brightness, SchemeVariant variant) {
    const QRgb rgb = seed.rgb() | 0xFF000000u;
    {
      const std::lock_guard lock(mutex_);
      const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.seed == rgb && e.brightness == brightness && e.variant == variant;
      });
      if (hit != entries_.end()) {
        std::rotate(entries_.begin(), hit, hit + 1);
        return entries_.front().scheme;
      }
    }
    ColorScheme scheme = build(QColor::fromRgb(rgb), brightness, variant);
    const std::lock_guard lock(mutex_);
    if (entries_.size() == kCapacity) entries_.pop_back();
    entries_.insert(entries_.begin(), Entry{rgb, brightness, variant, scheme});
    return scheme;
  }

 private:
  static constexpr std::size_t kCapacity = 32;
  struct Entry {
    QRgb seed;
    Brightness brightness;
    SchemeVariant variant;
    ColorScheme scheme;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace

ColorScheme generateColorScheme(QColor seed, Brightness brightness, SchemeVariant variant) {
  static SchemeCache cache;
  return cache.get(seed, brightness, variant);
}

ColorScheme toPureBlack(const ColorScheme& scheme, bool pureBlack) {
  if (!pureBlack) return scheme;
  constexpr int kContainerDarken = 5;
  ColorScheme c = scheme;
  c.surface = QColor(Qt::black);
  c.background = QColor(Qt::black);
  c.surfaceContainer = ColorExtension::darken(scheme.surfaceContainer, kContainerDarken);
  return c;
}
