#pragma once

// The configuration pages that other screens open by name (the tools page, the
// override page): "addedRules" and "scripts".
//
//   if (QWidget* page = Navigation::buildRoute(QStringLiteral("scripts"))) BaseNavigator::push<bool>(this, page);

void registerConfigRoutes();
