/*
 * Shows the tools list: a "More" section that follows the navigation items, the settings rows and,
 * in developer mode, one more row. rebuild() makes the whole scaffold anew and swaps it for the
 * old one; it runs once in the constructor and again when the locale or developer mode changes.
 * The "More" section watches its own cell and refills itself without a rebuild. Rows carry a
 * delegate that builds their page on demand, except the loopback row, which runs a coroutine. The
 * scroll position sits in a process-wide static shared by successive lists.
 */
#include "views/tools/tools_view.h"

#include <QPointer>
#include <QScrollBar>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "cells/cell.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "views/tools/loopback_tool.h"
#include "views/tools/tool_pages.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"

namespace {

QString text(const char* key) { return AppLocalizations::messageForKey(QString::fromLatin1(key)); }

// The list's scroll position, kept for the life of the process.
int& storedScroll() {
  // It can't live in the scroll view, because rebuild() replaces that view.
  static int value = 0;
  return value;
}

QWidget* toolIcon(const QString& name) {
  auto* icon = new IconWidget(name, screens::kToolIconSize);
  icon->setColorRole(&ColorScheme::primary);
  return icon;
}

// The contents of one row that opens a page; without a subtitle, row() passes a null subtitle
// widget.
struct Entry {
  QString icon;
  QString title;
  std::optional<QString> subtitle;
  Delegate delegate;
};

ListItem* row(Entry entry) {
  return new ListItem({.leading = toolIcon(entry.icon),
                       .title = ListItem::text(entry.title),
                       .subtitle = entry.subtitle ? ListItem::subtitleText(*entry.subtitle) : nullptr,
                       .delegate = std::move(entry.delegate)});
}

// Fits a builder without parameters to the delegate's page callback, whose argument is ignored.
// The page is built when that callback runs, not when the row is made.
OpenDelegate opens(std::function<QWidget*()> page) {
  return OpenDelegate{.page = [page = std::move(page)](auto) { return page(); }};
}

// The loopback row opens nothing: it starts the tool and shows nothing more.
ListItem* loopbackRow() {
  // The coroutine's Outcome isn't used here; run() itself logs or shows the notice.
  return new ListItem({.leading = toolIcon(QStringLiteral("lock")),
                       .title = ListItem::text(text("loopback")),
                       .subtitle = ListItem::subtitleText(text("loopbackDesc")),
                       .onTap = [] { runDetached(loopback_tool::run(), QStringLiteral("Loopback tool")); }});
}

std::vector<ListItem*> settingRows() {
  return {
      row({QStringLiteral("palette"), text("theme"), text("themeDesc"), opens(tool_pages::theme)}),
      row({QStringLiteral("keyboard"), text("hotkeyManagement"), text("hotkeyManagementDesc"), opens(tool_pages::hotKeys)}),
      loopbackRow(),
      row({QStringLiteral("tune"), text("basicConfig"), text("basicConfigDesc"), opens(tool_pages::basicConfig)}),
      row({QStringLiteral("vpn_key"), text("network"), text("networkDesc"), opens(tool_pages::network)}),
      row({QStringLiteral("dns"), QStringLiteral("DNS"), text("dnsDesc"), opens(tool_pages::dns)}),
      row({QStringLiteral("library_books"), text("addedRules"), text("controlGlobalAddedRules"),
           opens([] { return tool_pages::route(QStringLiteral("addedRules"), text("addedRules")); })}),
      row({QStringLiteral("rocket"), text("script"), text("overrideScript"),
           opens([] { return tool_pages::route(QStringLiteral("scripts"), text("script")); })}),
      row({QStringLiteral("settings"), text("application"), text("applicationDesc"), opens(tool_pages::application)}),
  };
}

ListItem* developerRow() {
  return row({QStringLiteral("developer_board"), text("developerMode"), std::nullopt,
              opens([] { return tool_pages::route(QStringLiteral("developer"), text("developerMode")); })});
}

// A navigation item's title: the message named by its page label, or the name itself.
QString navigationTitle(PageLabel label) {
  // The length is passed along with the pointer, so the name need not end in a null character.
  const auto name = enumName(label);
  return AppLocalizations::messageForKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// The "More" section: only it is built again when the navigation items change.
QWidget* moreSection() {
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The layout belongs to the box, so the guard covers both: it must be tested before the layout
  // is touched.
  QPointer<QWidget> guarded(box);
  cells::watch(box, moreToolsSelectorStateProvider(), [guarded, layout](const MoreToolsSelectorState& state) {
    if (!guarded) return;
    // The row may be the sender of this change: it goes once its event is over.
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        // Deletion waits for the event loop, and a widget taken out of a layout stays on screen
        // until then, so it is hidden at once.
        old->hide();
        old->deleteLater();
      }
      // takeAt hands over the layout item, and deleting that item leaves its widget alone.
      delete item;
    }
    std::vector<QWidget*> rows;
    for (const auto& item : state.navigationItems) {
      // Copied because the row may be tapped long after this callback's state reference has gone.
      const auto builder = item.builder;
      rows.push_back(row({item.icon, navigationTitle(item.label),
                          item.description ? std::optional(AppLocalizations::messageForKey(*item.description))
                                           : std::nullopt,
                          opens([builder] { return builder(nullptr); })}));
    }
    for (QWidget* widget : generateSection(rows, AppLocalizations::current().more(), true)) {
      layout->addWidget(widget);
      widget->show();
    }
    // A hidden box takes no room in the column, so having no navigation items leaves no gap.
    guarded->setVisible(!rows.empty());
  });
  return box;
}

}  // namespace

ToolsView::ToolsView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Needs the layout set above, since rebuild() adds the scaffold to it.
  rebuild();
  cells::listen(this, appSettingProvider(), [this](const AppSettingProps& before, const AppSettingProps& after) {
    // The cell carries other settings too; a change to those keeps the present rows, and with them
    // the focus.
    if (before.locale != after.locale || before.developerMode != after.developerMode) rebuild();
  });
}

void ToolsView::rebuild() {
  const auto l10n = AppLocalizations::current();
  std::vector<ListItem*> settings = settingRows();
  std::vector<ListItem*> other;
  if (appSettingProvider().value().developerMode) other.push_back(developerRow());
  // Holds the settings rows, then the developer row, but not those under "More": 9 entries, or 10
  // with developer mode on. The pointers are not owned here and are replaced at each rebuild, so a
  // caller must not keep them across one.
  rows_ = settings;
  rows_.insert(rows_.end(), other.begin(), other.end());

  // A vector of ListItem pointers doesn't convert to one of QWidget pointers, so each element is
  // converted by the range constructor.
  const auto widgets = [](const std::vector<ListItem*>& items) { return std::vector<QWidget*>(items.begin(), items.end()); };
  auto* list = new CommonScrollView(Column{
      moreSection(),
      generateSection(widgets(settings), l10n.settings()),
      generateSection(widgets(other), l10n.other()),
      Stretch{},
  }.widget());
  auto* scaffold = new CommonScaffold({.title = l10n.tools(), .body = list});
  list->verticalScrollBar()->setValue(storedScroll());
  // Connected after setValue, so that setting the initial value doesn't write to the store. The
  // list as context ends the connection when the list is destroyed.
  connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [](int value) { storedScroll() = value; });

  if (scaffold_) {
    // replaceWidget returns the old widget's layout item, which the caller must delete; the old
    // scaffold itself is still alive. It goes later, as the change that led here may come from an
    // event inside it.
    delete layout()->replaceWidget(scaffold_, scaffold);
    scaffold_->hide();
    scaffold_->deleteLater();
    scaffold->show();
  } else {
    layout()->addWidget(scaffold);
  }
  scaffold_ = scaffold;
}
