#pragma once

// One page of a page table: its icon, identity, description key, how to build
// it, whether the shell keeps it alive, and the layouts that offer it.

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <vector>

#include "enum/enums.h"
#include "models/shared_function.h"

class QWidget;

struct NavigationItem {
  using Builder = SharedFunction<QWidget*(QWidget* parent)>;

  QString icon;  // Material icon name, e.g. "space_dashboard"
  PageLabel label = PageLabel::dashboard;
  std::optional<QString> description;  // message key, e.g. "requestsDesc"
  Builder builder;
  bool keep = true;
  std::optional<QString> path;  // never set in this edition
  std::vector<NavigationItemMode> modes{NavigationItemMode::mobile, NavigationItemMode::desktop,
                                        NavigationItemMode::more};

  // `path` takes no part in equality or hash.
  bool operator==(const NavigationItem& other) const {
    return icon == other.icon && label == other.label && description == other.description &&
           builder == other.builder && keep == other.keep && modes == other.modes;
  }

  [[nodiscard]] QString toString() const;
};

size_t qHash(const NavigationItem& item, size_t seed = 0);
