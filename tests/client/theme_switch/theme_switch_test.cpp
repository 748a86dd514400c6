// Every gallery page built in one theme and switched to another while shown
// must look like the same page built in the second theme: no part of the
// library or of a screen keeps a colour, a font or a scaled length from the
// theme it was built in. The table is the gallery itself, so a new page is
// checked as soon as it is added.

#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <gtest/gtest.h>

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

// Pages whose picture cannot be the same after every switch, and why.
enum class Switch { everything, coloursOnly, none };
Switch switchFor(const std::string& page) {
  static const std::map<std::string, Switch> kLess{
      // Scrolled by a pixel offset measured in the first text scale.
      {"proxies_list_scrolled", Switch::coloursOnly},
      {"structure", Switch::coloursOnly},
      {"depth-dialog-scrolling", Switch::coloursOnly},
      {"proxies-settings-scrolling", Switch::coloursOnly},
      // A row lifted to where the pointer holds it, in the first text scale's rows.
      {"parts-card-list-lifted", Switch::coloursOnly},
      // An open sub-menu keeps the height its entries had in the first text
      // scale (its frame follows only the slide between the lists): open.
      {"parts-popup-sub", Switch::coloursOnly},
      // Taken in the middle of a transition: its pictures are taken again after
      // the switch, but a part of the page below (the leaving page's
      // illustration, the app bar's button) stands a pixel or two apart.
      {"parts-container-mid", Switch::none},
      {"shell_mobile_slide", Switch::none},
      // The dialog's own opening picture.
      {"dialog-opening", Switch::none},
      // Cards in edit mode wiggle, each by an amplitude drawn at random when
      // the grid is built: no two builds match.
      {"super-grid", Switch::none},
      {"super-grid-drag", Switch::none},
      {"super-grid-dragged", Switch::none},
      {"super-grid-delete", Switch::none},
      {"super-grid-delete-glide", Switch::none},
      {"dashboard-edit", Switch::none},
  };
  const auto it = kLess.find(page);
  return it == kLess.end() ? Switch::everything : it->second;
}

// Channels closer than this count as equal (text anti-aliasing may round apart).
constexpr int kChannelTolerance = 24;

// The share of pixels that differ between two pictures (1 when their sizes do).
double differingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  qint64 differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const bool same = std::abs(qRed(p[col]) - qRed(q[col])) <= kChannelTolerance &&
                        std::abs(qGreen(p[col]) - qGreen(q[col])) <= kChannelTolerance &&
                        std::abs(qBlue(p[col]) - qBlue(q[col])) <= kChannelTolerance;
      if (!same) ++differing;
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

// Both pictures start at the same phase of every repeating animation (a
// spinner, a wiggle), which may follow the clock's own time.
void alignClock() {
  // A minute, and the progress ring's whole turn: its cycles each start a
  // quarter turn on while it also rotates.
  constexpr std::int64_t kRing = std::lcm(4 * metrics::kProgressCycle.count(), metrics::kProgressRotation.count());
  constexpr auto kPeriod = static_cast<double>(std::lcm(std::int64_t{60000}, kRing));
  frameClock().advance(kPeriod - std::fmod(frameClock().now(), kPeriod));
}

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
  const Switch kind = switchFor(name);
  if (kind == Switch::none) GTEST_SKIP() << "a picture that no second build matches";
  const ThemeInputs changed = kind == Switch::everything ? kShown : kShownColours;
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
