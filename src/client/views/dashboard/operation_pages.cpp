/*
 * Fills the page table with one factory for each of four pages, then registers the developer
 * route. The factories build a page when called, under the parent given then, so registering
 * creates no widgets for them.
 */
#include "views/dashboard/operation_pages.h"

#include "views/connection/connections_view.h"
#include "views/dashboard/dashboard_view.h"
#include "views/developer/developer_view.h"
#include "views/logs/logs_view.h"
#include "widgets/navigation/page_table.h"

void registerOperationPages() {
  // The stated return type gives these lambdas one signature, QWidget* from QWidget*, although
  // they create different classes.
  Navigation::registerPage(PageLabel::dashboard, [](QWidget* parent) -> QWidget* { return new DashboardView(parent); });
  Navigation::registerPage(PageLabel::connections,
                           [](QWidget* parent) -> QWidget* { return new ConnectionsView(parent); });
  Navigation::registerPage(PageLabel::requests, [](QWidget* parent) -> QWidget* { return new RequestsView(parent); });
  Navigation::registerPage(PageLabel::logs, [](QWidget* parent) -> QWidget* { return new LogsView(parent); });
  registerDeveloperRoute();
}
