#pragma once

// One entry of a popup menu. An entry without action and without sub-entries is
// shown faded and cannot be chosen; one with sub-entries opens them as a submenu.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct PopupMenuItemData {
  QString label;
  std::function<void()> onPressed;  // empty: no action
  std::optional<QString> icon;      // Material icon name
  bool danger = false;              // destructive: shown in the error colours
  std::vector<PopupMenuItemData> subItems;

  [[nodiscard]] bool hasSubItems() const { return !subItems.empty(); }
  [[nodiscard]] bool isEnabled() const { return static_cast<bool>(onPressed) || hasSubItems(); }
};
