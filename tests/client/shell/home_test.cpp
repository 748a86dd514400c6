#include <gtest/gtest.h>

#include <QTest>

#include "pages/home/home_page.h"
#include "providers/app_state_cells.h"
#include "providers/state_fixture.h"

namespace {

class HomeTest : public StateTest {};

QStringList labels(const HomePage& home) {
  QStringList out;
  for (auto* b : home.buttons()) out << b->text() + (b->isChecked() ? "*" : "");
  return out;
}

TEST_F(HomeTest, StartsOnTheFirstPageWhenTheLabelIsNotInTheTable) {
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.resize(1000, 700);
  home.show();
  EXPECT_EQ(home.shownLabel(), PageLabel::home);
  EXPECT_TRUE(home.sideNavigation()->isVisible());
  EXPECT_FALSE(home.bottomBar()->isVisible());
  ASSERT_EQ(home.buttons().size(), 3u);
  EXPECT_TRUE(home.buttons()[0]->isChecked());
}

TEST_F(HomeTest, KeptPagesKeepTheirStateAndTheHomePageIsRebuilt) {
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.show();
  QPointer<QWidget> first = home.shownPage();
  home.buttons()[1]->click();
  EXPECT_EQ(home.shownLabel(), PageLabel::plans);
  QPointer<QWidget> plans = home.shownPage();
  home.buttons()[2]->click();
  EXPECT_EQ(home.shownLabel(), PageLabel::profile);
  home.buttons()[1]->click();
  EXPECT_EQ(home.shownPage(), plans.data());
  home.buttons()[0]->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the home page is not kept";
  EXPECT_EQ(home.shownLabel(), PageLabel::home);
  // A label no entry has leaves the page where it is.
  currentPageLabelProvider().set(PageLabel::proxies);
  EXPECT_EQ(home.shownLabel(), PageLabel::home);
}

TEST_F(HomeTest, NarrowWindowsNavigateFromTheBarWithFixedLabels) {
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.show();
  home.buttons()[1]->click();
  QPointer<QWidget> plans = home.shownPage();
  viewSizeProvider().set(QSizeF(500, 700));
  EXPECT_FALSE(home.sideNavigation()->isVisible());
  EXPECT_TRUE(home.bottomBar()->isVisible());
  EXPECT_EQ(labels(home), QStringList({"仪表盘", "套餐商城*", "用户中心"}));
  EXPECT_EQ(home.shownPage(), plans.data()) << "crossing 600 px keeps the page";
  home.buttons()[2]->click();
  EXPECT_EQ(home.shownLabel(), PageLabel::profile);
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::profile);
}

}  // namespace
