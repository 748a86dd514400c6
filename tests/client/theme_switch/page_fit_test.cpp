// The account home's pages fit their width with the largest text: nothing
// shown reaches past the page's right edge (a scroll view's content included).

#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <gtest/gtest.h>

#include "gallery.h"
#include "render.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// The widgets shown beyond the right edge of `root`, by object or class name.
QStringList pastRightEdge(QWidget* root) {
  QStringList names;
  for (auto* widget : root->findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->width() == 0) continue;
    const QPoint topLeft = widget->mapTo(root, QPoint());
    // Out of sight on purpose (a separator left out of a wrapped line).
    if (topLeft.x() < 0 || topLeft.y() < 0) continue;
    if (topLeft.x() + widget->width() > root->width()) {
      names << (widget->objectName().isEmpty() ? QString::fromUtf8(widget->metaObject()->className()) : widget->objectName());
    }
  }
  return names;
}

class PageFit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    Theme::registerFonts();
    frameClock().setManual(true);
  }
  void TearDown() override { ThemeInputs{}.apply(); }
};

TEST_P(PageFit, NothingShownPastTheRightEdgeWithTheLargestText) {
  const auto& pages = galleryPages();
  const auto page = std::find_if(pages.begin(), pages.end(), [](const GalleryPage& p) { return p.name == QLatin1String(GetParam()); });
  ASSERT_NE(page, pages.end());
  ThemeInputs{.textScale = metrics::kMaxTextScale}.apply();
  auto navigator = std::make_unique<Navigator>();
  navigator->resize(page->size);
  navigator->setRoot(page->build());
  navigator->show();
  for (int i = 0; i < 24; ++i) QCoreApplication::processEvents();
  frameClock().pump(page->settleMs);
  QCoreApplication::processEvents();
  EXPECT_EQ(pastRightEdge(navigator.get()).join(QStringLiteral(", ")).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(AccountHome, PageFit,
                         ::testing::Values("accel_home", "accel_home_no_plan", "accel_home_phone", "accel_home_phone_short"));

}  // namespace
