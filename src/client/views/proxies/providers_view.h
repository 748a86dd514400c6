#pragma once

// The kernel's external providers in a sheet: proxy providers and rule
// providers, each with its last update, its number of entries and its
// subscription usage; update all (the sheet's sync action), update one HTTP
// provider, or load a local file into a provider. Every action goes through the
// controller's provider operations and outlives the sheet.
//
// The list is a model (provider_rows.h) and a view that paints only the rows
// on screen (providers_list.h, provider_row_painter.h); the cell's changes
// reach the model once per batch (all changes of one turn of the event loop),
// and the rows are painted from the theme as it is.

#include <QStringList>
#include <QWidget>
#include <memory>

#include <qcoro/qcorotask.h>

#include "views/proxies/provider_row_painter.h"
#include "views/proxies/provider_rows.h"
#include "views/proxies/providers_list.h"
#include "widgets/sheet/sheets.h"

class IconButton;
class DialogPort;

// The failures of an update of every provider, one line each, in one message
// in the title-medium style; a report, so only its Confirm button.
QCoro::Task<> reportProviderFailures(std::shared_ptr<DialogPort> dialogs, QStringList failures);

class ProvidersView : public QWidget {
  Q_OBJECT
 public:
  explicit ProvidersView(SheetType type, QWidget* parent = nullptr);

  // The sheet's sync action: updates every provider.
  [[nodiscard]] IconButton* syncAllButton() const { return syncAll_; }
  [[nodiscard]] ProvidersList* list() const { return list_; }
  [[nodiscard]] ProvidersModel* model() const { return model_; }
  // Updates every provider, then lists the failures in one dialog.
  void updateProviders();

 private:
  void handleChip(const ExternalProvider& provider, ProviderChip chip);
  // The cell's latest list reaches the model once the current batch is done.
  void scheduleSync();

  IconButton* syncAll_;
  ProvidersModel* model_;
  ProvidersList* list_;
  bool syncQueued_ = false;
};
