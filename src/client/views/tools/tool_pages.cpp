/*
 * Builds the pages behind the rows of the tools list, and registers the tools and resources pages
 * with the navigation table. Most builders put a new view into a BaseScaffold under a localized
 * title, while the DNS page comes from its own builder and route() asks the navigation table
 * first.
 */
#include "views/tools/tool_pages.h"

#include <QWidget>

#include "l10n/app_localizations.h"
#include "views/application_setting/application_setting_view.h"
#include "views/config/dns_items.h"
#include "views/config/general_items.h"
#include "views/config/network_items.h"
#include "views/hotkey/hot_key_view.h"
#include "views/resources/resources_view.h"
#include "views/theme/theme_view.h"
#include "views/tools/tools_view.h"
#include "widgets/navigation/page_table.h"
#include "widgets/scaffold/common_scaffold.h"

namespace tool_pages {
namespace {

QString text(const char* key) { return AppLocalizations::messageForKey(QString::fromLatin1(key)); }

QWidget* plainPage(const QString& title, QWidget* body) { return new BaseScaffold(title, {}, body); }

}  // namespace

QWidget* theme() { return plainPage(text("theme"), new ThemeView()); }

QWidget* hotKeys() { return plainPage(text("hotkeyManagement"), new HotKeyView()); }

QWidget* basicConfig() { return plainPage(text("basicConfig"), new ConfigView()); }

QWidget* network() { return plainPage(text("network"), new NetworkListView()); }

QWidget* dns() { return dnsPage(); }

QWidget* application() { return plainPage(text("application"), new ApplicationSettingView()); }

QWidget* route(const QString& route, const QString& title) {
  // A null result means no page came from the table; the caller then still gets a page, with the
  // title over an empty body.
  if (QWidget* page = Navigation::buildRoute(route)) return page;
  return plainPage(title, new QWidget());
}

void registerPages() {
  // The table receives builders, not widgets: a view is made when its builder is called.
  Navigation::registerPage(PageLabel::tools, [](QWidget* parent) -> QWidget* { return new ToolsView(parent); });
  Navigation::registerPage(PageLabel::resources, [](QWidget* parent) -> QWidget* { return new ResourcesView(parent); });
}

}  // namespace tool_pages
