#pragma once

// How a row of the providers list is laid out and painted from the library's
// parts: title, description, subscription usage and the action chips that
// wrap in runs (a progress indicator stands in for sync while an update runs).

#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

#include "views/proxies/provider_rows.h"

class QPainter;
class QWidget;
class StateLayerSet;

// The actions of a provider row.
enum class ProviderChip { upload, sync };

// Where the parts of a provider row go in a row `width` wide (row coordinates).
struct ProviderRowLayout {
  double height = 0;
  QRectF title;
  std::optional<QRectF> description;
  std::optional<QRectF> usage;
  QRectF upload;
  std::optional<QRectF> sync;      // HTTP providers while no update runs
  std::optional<QRectF> progress;  // HTTP providers while an update runs
};
[[nodiscard]] ProviderRowLayout layoutProviderRow(const ExternalProvider& provider, const QString& description,
                                                  double width);

// The key of a row's chip among the list's state layers.
[[nodiscard]] QString providerChipKey(const QString& providerName, ProviderChip chip);
// The provider's name in a key of providerChipKey.
[[nodiscard]] QString providerOfChipKey(const QString& key);

// The size of `row` in a list `width` wide (a provider row after another has
// its divider's line above it).
[[nodiscard]] QSize providerRowSize(const ProviderRow& row, int width);
// Paints `row` into `rect`; the chips' state layers from `layers`, colours
// from the scheme `widget` paints with.
void paintProviderRow(QPainter& painter, const ProviderRow& row, const QRectF& rect, const QWidget* widget,
                      const StateLayerSet& layers);
