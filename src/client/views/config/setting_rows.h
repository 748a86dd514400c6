#pragma once

// Rows of the settings pages that watch one field of a settings cell.

#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>

#include "cells/cell.h"
#include "models/karvo_config.h"
#include "providers/settings_cells.h"
#include "widgets/list/list_item.h"

// Writes a copy of the kernel settings patch with `change` applied.
inline void updatePatch(const std::function<void(KarvoConfig&)>& change) {
  patchKarvoConfigProvider().updateState([&change](KarvoConfig config) {
    change(config);
    return config;
  });
}

// A row that shows `field` of the cell's value: `build` gives the row's options
// for a value. The row is made once; when the field changes it is given its new
// options in place (ListItem::setOptions), never hidden and made again: the row is
// often the one the user just used, and it keeps the keyboard focus, its place
// in the page and the page's scroll position.
template <class Cell, class Field, class Build>
ListItem* watchedRow(Cell& cell, Field field, Build build) {
  using Value = std::decay_t<decltype(field(cell.value()))>;
  auto last = std::make_shared<Value>(field(cell.value()));
  auto* row = new ListItem(build(*last));
  QPointer<ListItem> guarded(row);
  cells::listen(row, cell, [guarded, last, field, build](const auto&, const auto& value) {
    Value next = field(value);
    if (!guarded || *last == next) return;
    *last = std::move(next);
    guarded->setOptions(build(*last));
  });
  return row;
}

// A row that shows `field` of the kernel settings patch.
template <class Field, class Build>
ListItem* patchRow(Field field, Build build) {
  return watchedRow(patchKarvoConfigProvider(), field, build);
}
