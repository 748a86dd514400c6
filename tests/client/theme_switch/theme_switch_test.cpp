// Every gallery page built in one theme and switched to another while shown
// must look like the same page built in the second theme: no part of the
// library or of a screen keeps a colour, a font or a scaled length from the
// theme it was built in. The table is the gallery itself, so a new page is
// checked as soon as it is added; the pages that cannot match, and why, are
// listed with the gallery's own comparison (compare.cpp).

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "compare.h"
#include "gallery.h"
#include "render.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Built in the default light theme; shown with everything changed at once.
const ThemeInputs kBuilt{};
const ThemeInputs kShown{.brightness = Brightness::dark,
                         .textScale = metrics::kMaxTextScale,
                         .seed = QColor(0x8E, 0x24, 0xAA),
                         .variant = SchemeVariant::vibrant};

// The same switch in colours only (brightness, seed, variant).
const ThemeInputs kShownColours{.brightness = Brightness::dark, .seed = kShown.seed, .variant = kShown.variant};

// Both ways: up (light, scale 1, the default seed → everything changed) and
// down again (a part that keeps what it measured at the larger scale shows
// only on the way down).
enum class Direction { up, down };

struct SwitchCase {
  std::string page;
  Direction direction;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
  *out << c.page << (c.direction == Direction::up ? " up" : " down");
}

std::vector<SwitchCase> switchCases() {
  std::vector<SwitchCase> cases;
  for (const auto& page : galleryPages()) {
    for (const Direction direction : {Direction::up, Direction::down}) cases.push_back({page.name.toStdString(), direction});
  }
  return cases;
}

class ThemeSwitch : public ::testing::TestWithParam<SwitchCase> {
 protected:
  void SetUp() override {
    Theme::registerFonts();
    frameClock().setManual(true);
  }
  void TearDown() override { ThemeInputs{}.apply(); }
};

TEST_P(ThemeSwitch, PageSwitchedWhileShownLooksBuiltInTheNewTheme) {
  const auto& pages = galleryPages();
  const std::string& name = GetParam().page;
  const auto page = std::find_if(pages.begin(), pages.end(), [&](const GalleryPage& p) { return p.name.toStdString() == name; });
  ASSERT_NE(page, pages.end());
  const SwitchKind kind = switchKindOf(page->name);
  if (kind == SwitchKind::none) GTEST_SKIP() << "a picture that no second build matches";
  const ThemeInputs changed = kind == SwitchKind::everything ? kShown : kShownColours;
  const bool up = GetParam().direction == Direction::up;
  const ThemeInputs built = up ? kBuilt : changed;
  const ThemeInputs shown = up ? changed : kBuilt;
  alignClock();
  const QImage switched = renderPage(*page, {.inputs = shown, .builtIn = built});
  alignClock();
  const QImage fresh = renderPage(*page, {.inputs = shown});
  const double share = differingShare(switched, fresh);
  const QString stem = page->name + (up ? QStringLiteral("-up") : QStringLiteral("-down"));
  if (share > 0) {
    // Kept for a look: the two pictures side by side.
    const QDir dir(QDir::temp().filePath(QStringLiteral("norvale-theme-switch")));
    dir.mkpath(QStringLiteral("."));
    switched.save(dir.filePath(stem + QStringLiteral("-switched.png")));
    fresh.save(dir.filePath(stem + QStringLiteral("-built.png")));
  }
  EXPECT_LE(share, 0.0) << stem.toStdString() << ": " << share * 100 << " % of the pixels differ (pictures in "
                        << QDir::temp().filePath(QStringLiteral("norvale-theme-switch")).toStdString() << ")";
}

std::string testName(const ::testing::TestParamInfo<SwitchCase>& info) {
  std::string name;
  for (const char c : info.param.page) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + (info.param.direction == Direction::up ? "_up" : "_down");
}

INSTANTIATE_TEST_SUITE_P(Gallery, ThemeSwitch, ::testing::ValuesIn(switchCases()), testName);

}  // namespace
