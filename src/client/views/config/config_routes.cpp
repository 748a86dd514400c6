/*
 * Binds two route names to functions; a page is built only when its function is called, as a new
 * object under the given parent.
 */
#include "views/config/config_routes.h"

#include "views/config/added_rules_view.h"
#include "views/config/scripts_view.h"
#include "widgets/navigation/page_table.h"

void registerConfigRoutes() {
  Navigation::registerRoute(QStringLiteral("addedRules"),
                            [](QWidget* parent) -> QWidget* { return new AddedRulesView(parent); });
  Navigation::registerRoute(QStringLiteral("scripts"), [](QWidget* parent) -> QWidget* { return new ScriptsView(parent); });
}
