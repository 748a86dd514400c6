#include "widgets/navigation/page_table.h"

#include <QWidget>
#include <map>

#include "l10n/app_localizations.h"
#include "widgets/scaffold/common_scaffold.h"

namespace {

using ItemMode = NavigationItemMode;

// Built on first use, so a registration made during static initialization already finds a live
// map.
std::map<PageLabel, NavigationItem::Builder>& builders() {
  static std::map<PageLabel, NavigationItem::Builder> registry;
  return registry;
}

std::map<QString, NavigationItem::Builder>& routes() {
  static std::map<QString, NavigationItem::Builder> registry;
  return registry;
}

// The builder of a table entry, looked up when the page is built.
NavigationItem::Builder builderFor(PageLabel label) {
  static std::map<PageLabel, NavigationItem::Builder> stable;
  auto [it, inserted] = stable.try_emplace(label);
  // The wrapper is made once per label and reused by later calls; it captures only the label,
  // never the registered builder.
  if (inserted) {
    it->second = NavigationItem::Builder([label](QWidget* parent) -> QWidget* {
      // An empty builder counts as unregistered and falls through to the titled empty page.
      if (const auto found = builders().find(label); found != builders().end() && found->second) {
        return found->second(parent);
      }
      const QString title = AppLocalizations::messageForKey([label] { const auto n = enumName(label); return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size())); }());
      return new BaseScaffold(title, {}, new QWidget(), parent);
    });
  }
  return it->second;
}

NavigationItem item(const char* icon, PageLabel label, std::optional<QString> description, std::vector<ItemMode> modes,
                    bool keep) {
  NavigationItem result;
  result.icon = QString::fromUtf8(icon);
  result.label = label;
  result.description = std::move(description);
  result.builder = builderFor(label);
  result.keep = keep;
  result.modes = std::move(modes);
  return result;
}

}  // namespace

namespace Navigation {

// The order here is the order of the pages. An entry is offered only in the modes it lists:
// resources has just `more`, while requests has `desktop` and `more`.
std::vector<NavigationItem> getOriginalItems() {
  return {
      item("space_dashboard", PageLabel::dashboard, std::nullopt, {ItemMode::mobile, ItemMode::desktop}, false),
      item("article", PageLabel::proxies, std::nullopt, {ItemMode::mobile, ItemMode::desktop}, true),
      item("folder", PageLabel::profiles, std::nullopt, {ItemMode::mobile, ItemMode::desktop}, true),
      item("view_timeline", PageLabel::requests, QStringLiteral("requestsDesc"), {ItemMode::desktop, ItemMode::more}, true),
      item("ballot", PageLabel::connections, QStringLiteral("connectionsDesc"), {ItemMode::desktop, ItemMode::more}, true),
      item("storage", PageLabel::resources, QStringLiteral("resourcesDesc"), {ItemMode::more}, true),
      item("adb", PageLabel::logs, QStringLiteral("logsDesc"), {ItemMode::desktop, ItemMode::more}, true),
      item("construction", PageLabel::tools, std::nullopt, {ItemMode::desktop, ItemMode::mobile}, true),
  };
}

// A second registration under the same label replaces the first; pages already built stay as they
// are.
void registerPage(PageLabel label, NavigationItem::Builder builder) { builders()[label] = std::move(builder); }

void registerRoute(const QString& name, NavigationItem::Builder builder) { routes()[name] = std::move(builder); }

QWidget* buildRoute(const QString& name, QWidget* parent) {
  const auto found = routes().find(name);
  if (found == routes().end() || !found->second) return nullptr;
  return found->second(parent);
}

}  // namespace Navigation
