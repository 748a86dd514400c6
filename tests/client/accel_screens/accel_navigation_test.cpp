#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "account/accel_module.h"
#include "account/navigation/accel_navigation.h"

namespace {

TEST(AccelNavigation, ThreePagesTheHomeRebuiltThePlansAndUserCentreKept) {
  const auto items = AccelNavigation::getItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, PageLabel::home);
  EXPECT_EQ(items[1].label, PageLabel::plans);
  EXPECT_EQ(items[2].label, PageLabel::profile);
  EXPECT_FALSE(items[0].keep);
  EXPECT_TRUE(items[1].keep);
  EXPECT_TRUE(items[2].keep);
  const std::vector<NavigationItemMode> both{NavigationItemMode::mobile, NavigationItemMode::desktop};
  for (const auto& item : items) {
    EXPECT_EQ(item.modes, both);
    EXPECT_FALSE(item.description);
    EXPECT_FALSE(item.path);
  }
  EXPECT_EQ(items[0].icon, QStringLiteral("home"));
  EXPECT_EQ(items[1].icon, QStringLiteral("shopping_bag"));
  EXPECT_EQ(items[2].icon, QStringLiteral("person"));
  // Asked twice: the same builders, so the shell keeps one instance of each page.
  EXPECT_EQ(AccelNavigation::getItems(), items);
}

TEST(AccelNavigation, RegisteredPagesReplaceTheirStandIns) {
  const auto items = AccelNavigation::getItems();
  QWidget parent;
  // The parent is declared before the owning pointers, so each built widget is deleted first and
  // leaves its parent's child list; the parent then has nothing left to delete twice.
  std::unique_ptr<QWidget> standIn(items[1].builder(&parent));
  EXPECT_EQ(standIn->objectName(), QStringLiteral("套餐商城"));
  AccelNavigation::registerPage(PageLabel::plans, NavigationItem::Builder([](QWidget* p) -> QWidget* {
    auto* page = new QLabel(QStringLiteral("plans view"), p);
    page->setObjectName(QStringLiteral("plansView"));
    return page;
  }));
  // The same item (built before the registration) now builds the real page.
  std::unique_ptr<QWidget> real(items[1].builder(&parent));
  EXPECT_EQ(real->objectName(), QStringLiteral("plansView"));
  AccelNavigation::registerPage(PageLabel::plans, {});
  std::unique_ptr<QWidget> again(items[1].builder(&parent));
  EXPECT_EQ(again->objectName(), QStringLiteral("套餐商城"));
}

TEST(AccelNavigation, FixedLabels) {
  EXPECT_EQ(AccelNavigation::label(PageLabel::home), QStringLiteral("仪表盘"));
  EXPECT_EQ(AccelNavigation::label(PageLabel::plans), QStringLiteral("套餐商城"));
  EXPECT_EQ(AccelNavigation::label(PageLabel::profile), QStringLiteral("用户中心"));
  EXPECT_EQ(AccelNavigation::label(PageLabel::proxies), QStringLiteral("代理"));
}

}  // namespace
