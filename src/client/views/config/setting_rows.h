#pragma once

// Rows of the settings pages that watch one field of a settings cell: the row
// is built again only when that field changes.

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "cells/cell.h"
#include "models/karvo_config.h"
#include "providers/settings_cells.h"

// Writes a copy of the kernel settings patch with `change` applied.
inline void updatePatch(const std::function<void(KarvoConfig&)>& change) {
  patchKarvoConfigProvider().updateState([&change](KarvoConfig config) {
    change(config);
    return config;
  });
}

// A row built again whenever `field` of the cell's value changes.
template <class Cell, class Field, class Build>
QWidget* watchedRow(Cell& cell, Field field, Build build) {
  auto* holder = new QWidget();
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  using Value = decltype(field(cell.value()));
  // The value the row was last built for; none before the first build.
  auto last = std::make_shared<std::optional<Value>>();
  cells::watch(holder, cell, [layout, last, field, build](const auto& value) {
    Value next = field(value);
    if (last->has_value() && **last == next) return;
    *last = next;
    // The row may be the sender of this change: it goes once its event is over.
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        old->hide();
        old->deleteLater();
      }
      delete item;
    }
    QWidget* row = build(next);
    layout->addWidget(row);
    row->show();
  });
  return holder;
}


template <class Field, class Build>
QWidget* patchRow(Field field, Build build) {
  return watchedRow(patchKarvoConfigProvider(), field, build);
}
