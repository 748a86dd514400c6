#pragma once

// The account module's page table: account home, plans and user centre. The
// screens sit above this layer, so each registers its page builder when it
// lands; until then its entry builds a stand-in page with its title.
//
//   AccelNavigation::registerPage(PageLabel::home, [](QWidget* parent) { return new AccelHomeView(parent); });

#include <QString>
#include <functional>

#include "enum/enums.h"
#include "models/navigation_item.h"

class QWidget;

namespace AccelNavigation {

// The page built for `label` from now on; an empty builder brings the stand-in back.
void registerPage(PageLabel label, NavigationItem::Builder builder);

// The fixed text of a page in the side bar and the bottom bar.
[[nodiscard]] QString label(PageLabel label);

using StandInBuilder = std::function<QWidget*(const QString& title, QWidget* parent)>;
// How stand-in pages are drawn; empty restores the plain label.
void setStandInBuilder(StandInBuilder builder);

}  // namespace AccelNavigation
