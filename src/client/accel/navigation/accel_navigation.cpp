#include "accel/navigation/accel_navigation.h"

#include <QLabel>

#include "accel/accel_module.h"

// The account pages come with the account screens; until then each item builds
// a plain page with its title.

namespace AccelNavigation {

namespace {

StandInBuilder& standIn() {
  static StandInBuilder builder;
  return builder;
}

NavigationItem item(const char* icon, PageLabel label, bool keep, const char* title) {
  NavigationItem it;
  it.icon = QString::fromLatin1(icon);
  it.label = label;
  it.keep = keep;
  it.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop};
  it.builder = NavigationItem::Builder([title](QWidget* parent) -> QWidget* {
    const QString text = QString::fromUtf8(title);
    QWidget* page = nullptr;
    if (const auto& build = standIn()) {
      page = build(text, parent);
    } else {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignCenter);
      page = label;
    }
    page->setObjectName(text);
    return page;
  });
  return it;
}

}  // namespace

void setStandInBuilder(StandInBuilder builder) { standIn() = std::move(builder); }

std::vector<NavigationItem> getItems() {
  // One builder per page for the whole process, so two lists compare equal and
  // the shell keeps one instance of each page.
  static const std::vector<NavigationItem> items{item("home", PageLabel::home, false, "仪表盘"),
                                                 item("shopping_bag", PageLabel::plans, true, "套餐商城"),
                                                 item("person", PageLabel::profile, true, "用户中心")};
  return items;
}

}  // namespace AccelNavigation
