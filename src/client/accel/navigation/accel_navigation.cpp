#include <QLabel>

#include "accel/accel_module.h"

// The account pages come with the account screens; until then each item builds
// a plain page with its title.

namespace AccelNavigation {

namespace {

NavigationItem item(const char* icon, PageLabel label, bool keep, const char* title) {
  NavigationItem it;
  it.icon = QString::fromLatin1(icon);
  it.label = label;
  it.keep = keep;
  it.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop};
  it.builder = NavigationItem::Builder([title](QWidget* parent) -> QWidget* {
    auto* page = new QLabel(QString::fromUtf8(title), parent);
    page->setAlignment(Qt::AlignCenter);
    page->setObjectName(QString::fromUtf8(title));
    return page;
  });
  return it;
}

}  // namespace

std::vector<NavigationItem> getItems() {
  // One builder per page for the whole process, so two lists compare equal and
  // the shell keeps one instance of each page.
  static const std::vector<NavigationItem> items{item("home", PageLabel::home, false, "仪表盘"),
                                                 item("shopping_bag", PageLabel::plans, true, "套餐商城"),
                                                 item("person", PageLabel::profile, true, "用户中心")};
  return items;
}

}  // namespace AccelNavigation
