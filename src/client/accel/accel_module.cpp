/*
 * Gives the home shell three items whose pages are bare labels, answers every update check with no
 * result and hands delays back unchanged.
 */
#include "accel/accel_module.h"

#include <QLabel>

// Provisional seam: three plain pages until the account module lands.

namespace AccelNavigation {

std::vector<NavigationItem> getItems() {
  auto item = [](const char* icon, PageLabel label, bool keep) {
    NavigationItem it;
    it.icon = QString::fromLatin1(icon);
    it.label = label;
    it.keep = keep;
    it.modes = {NavigationItemMode::mobile, NavigationItemMode::desktop};
    // The builder runs after `getItems` has returned, so it captures `label` by value. The name's
    // length is passed along with its data, so no terminating zero is needed.
    it.builder = NavigationItem::Builder([label](QWidget* parent) -> QWidget* {
      return new QLabel(QString::fromLatin1(enumName(label).data(), qsizetype(enumName(label).size())), parent);
    });
    return it;
  };
  return {item("home", PageLabel::home, false), item("shopping_bag", PageLabel::plans, true),
          item("person", PageLabel::profile, true)};
}

}  // namespace AccelNavigation

namespace AccelModule {

// Finishes without suspending.
QCoro::Task<std::optional<UpdateCheckResult>> checkForUpdate() { co_return std::nullopt; }

std::optional<int> getDisplayedDelay(std::optional<int> delay, const QString&, const QString&) { return delay; }

}  // namespace AccelModule
