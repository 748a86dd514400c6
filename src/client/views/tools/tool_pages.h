#pragma once

// The pages the tools page opens, by row. Pages that other areas build are
// routes by name ("addedRules", "scripts", "developer"); until one is
// registered, its row opens an empty page with the row's title.

#include <QString>

class QWidget;

namespace tool_pages {

[[nodiscard]] QWidget* theme();
[[nodiscard]] QWidget* hotKeys();
[[nodiscard]] QWidget* basicConfig();
[[nodiscard]] QWidget* network();
[[nodiscard]] QWidget* dns();
[[nodiscard]] QWidget* application();
// The page registered under `route`, or an empty page titled `title`.
[[nodiscard]] QWidget* route(const QString& route, const QString& title);

// Registers the tools page and the resources page in the client's page table.
void registerPages();

}  // namespace tool_pages
