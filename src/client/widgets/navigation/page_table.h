#pragma once

// The client's own page table, in order: dashboard, proxies, profiles,
// requests, connections, resources, logs, tools. A screen registers its page
// builder when it lands; until then its entry builds an empty page titled
// with its label.
//
//   Navigation::registerPage(PageLabel::logs, [](QWidget* parent) { return new LogsView(parent); });
//   for (const auto& item : Navigation::getOriginalItems()) ...
//
// Pages that one screen opens although another area builds them (the tools
// page opens the added-rules page) are routes by name, registered the same way:
//
//   Navigation::registerRoute(QStringLiteral("addedRules"), [](QWidget* parent) { return new AddedRulesView(parent); });
//   if (QWidget* page = Navigation::buildRoute(QStringLiteral("addedRules"))) BaseNavigator::push<bool>(this, page);

#include <QString>
#include <vector>

#include "enum/enums.h"
#include "models/navigation_item.h"

namespace Navigation {

[[nodiscard]] std::vector<NavigationItem> getOriginalItems();
void registerPage(PageLabel label, NavigationItem::Builder builder);

void registerRoute(const QString& name, NavigationItem::Builder builder);
// A new page of the route, or null when no page is registered under the name.
[[nodiscard]] QWidget* buildRoute(const QString& name, QWidget* parent = nullptr);

}  // namespace Navigation
