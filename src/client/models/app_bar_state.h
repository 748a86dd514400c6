#pragma once

// What a page hands to the common scaffold for its app bar.

#include <QString>
#include <optional>
#include <vector>

#include "models/shared_function.h"

class QWidget;

struct AppBarSearchState {
  // Called with the search text on every change, and with "" when it is cleared.
  SharedFunction<void(const QString&)> onSearch;
  // Put a search button in front of the page's actions while the search is closed.
  bool autoAddSearch = true;
  // Absent while the search is closed; "" while it is open.
  std::optional<QString> query;

  bool operator==(const AppBarSearchState&) const = default;
  [[nodiscard]] bool isOpen() const { return query.has_value(); }
  [[nodiscard]] QString toString() const;
};

struct AppBarState {
  // Extra actions, compared by identity; the scaffold does not own them.
  std::vector<QWidget*> actions;
  std::optional<AppBarSearchState> searchState;
  // An edit mode of the app bar (its title); no page sets one yet.
  std::optional<QString> editState;

  bool operator==(const AppBarState&) const = default;
  [[nodiscard]] QString toString() const;
};
