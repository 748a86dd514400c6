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
      // Taken in the middle of a transition, whose pictures are taken when it
      // starts; it ends within 300 ms, and the live page follows the switch.
      {"parts-transitions-mid", Switch::none},
      {"parts-container-mid", Switch::none},
      {"page-transition-mid", Switch::none},
      {"shell_mobile_slide", Switch::none},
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

std::vector<std::string> pageNames() {
  std::vector<std::string> names;
  for (const auto& page : galleryPages()) names.push_back(page.name.toStdString());
  return names;
}

class ThemeSwitch : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Theme::registerFonts();
    frameClock().setManual(true);
  }
  void TearDown() override { ThemeInputs{}.apply(); }
};

TEST_P(ThemeSwitch, PageSwitchedWhileShownLooksBuiltInTheNewTheme) {
  const auto& pages = galleryPages();
  const auto page = std::find_if(pages.begin(), pages.end(), [](const GalleryPage& p) { return p.name.toStdString() == GetParam(); });
  ASSERT_NE(page, pages.end());
  const Switch kind = switchFor(GetParam());
  if (kind == Switch::none) GTEST_SKIP() << "a picture that no second build matches";
  const ThemeInputs shown = kind == Switch::everything ? kShown : kShownColours;
  alignClock();
  const QImage switched = renderPage(*page, {.inputs = shown, .builtIn = kBuilt});
  alignClock();
  const QImage built = renderPage(*page, {.inputs = shown});
  const double share = differingShare(switched, built);
  if (share > 0) {
    // Kept for a look: the two pictures side by side.
    const QDir dir(QDir::temp().filePath(QStringLiteral("norvale-theme-switch")));
    dir.mkpath(QStringLiteral("."));
    switched.save(dir.filePath(page->name + QStringLiteral("-switched.png")));
    built.save(dir.filePath(page->name + QStringLiteral("-built.png")));
  }
  EXPECT_LE(share, 0.0) << page->name.toStdString() << ": " << share * 100 << " % of the pixels differ (pictures in "
                        << QDir::temp().filePath(QStringLiteral("norvale-theme-switch")).toStdString() << ")";
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Gallery, ThemeSwitch, ::testing::ValuesIn(pageNames()), testName);

}  // namespace
