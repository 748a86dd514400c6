#pragma once

// The client's own page table, in order: dashboard, proxies, profiles,
// requests, connections, resources, logs, tools. A screen registers its page
// builder when it lands; until then its entry builds an empty page titled
// with its label.
//
//   Navigation::registerPage(PageLabel::logs, [](QWidget* parent) { return new LogsView(parent); });
//   for (const auto& item : Navigation::getOriginalItems()) ...

#include <vector>

#include "enum/enums.h"
#include "models/navigation_item.h"

namespace Navigation {

[[nodiscard]] std::vector<NavigationItem> getOriginalItems();
void registerPage(PageLabel label, NavigationItem::Builder builder);

}  // namespace Navigation
