#pragma once

// The kernel's external providers in a sheet: proxy providers and rule
// providers, each with its last update, its number of entries and its
// subscription usage; update all (the sheet's sync action), update one HTTP
// provider, or load a local file into a provider. Every action goes through the
// controller's provider operations and outlives the sheet.
//
// The list is a model and a view that paints only the rows on screen; the
// cell's changes reach the model once per batch (all changes of one turn of
// the event loop), and the rows are painted from the theme as it is.

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/core/external_provider.h"
#include "widgets/sheet/sheets.h"

class IconButton;
class StateLayerSet;
class Ticker;

// The text under a provider's name: the last update and the entries; empty
// for a provider never updated.
[[nodiscard]] QString describeProvider(const ExternalProvider& provider, const DateTime& now);

// One row of the list: a section's title, a provider, or the room below the last.
struct ProviderRow {
  enum class Kind { header, provider, end };
  Kind kind = Kind::provider;
  QString title;  // a header's
  ExternalProvider provider;
  // A provider row after another of its section has a divider above it.
  bool divider = false;
  bool operator==(const ProviderRow&) const = default;
};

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

class ProvidersModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // The rows for these providers: the proxy providers under their title, then
  // the rule providers under theirs (a section without rows has no title);
  // other types are left out.
  [[nodiscard]] static std::vector<ProviderRow> rowsOf(const std::vector<ExternalProvider>& providers);
  // One change for the whole list: the rows that changed in place (one change
  // over their span), or a reset when rows come, go or move.
  void setProviders(const std::vector<ExternalProvider>& providers);
  [[nodiscard]] const std::vector<ProviderRow>& rows() const { return rows_; }
  [[nodiscard]] std::optional<int> rowOf(const QString& providerName) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<ProviderRow> rows_;
};

// The painted list of the model's rows; presses on a row's chips run its actions.
class ProvidersList final : public QListView {
  Q_OBJECT
 public:
  explicit ProvidersList(ProvidersModel* model, QWidget* parent = nullptr);

  [[nodiscard]] ProvidersModel* providers() const { return model_; }
  // A row's chip in viewport coordinates; none when the row has no such chip.
  [[nodiscard]] std::optional<QRect> chipRect(const QString& providerName, ProviderChip chip) const;
  [[nodiscard]] std::optional<QRect> progressRect(const QString& providerName) const;
  [[nodiscard]] StateLayerSet* stateLayers() const { return layers_; }

 Q_SIGNALS:
  void chipPressed(const ExternalProvider& provider, ProviderChip chip);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Hit {
    int row;
    ProviderChip chip;
  };
  [[nodiscard]] std::optional<Hit> chipAt(const QPoint& point) const;
  [[nodiscard]] std::optional<QRect> partRect(int row, const std::function<std::optional<QRectF>(const ProviderRowLayout&)>& part) const;
  void followUpdates();

  ProvidersModel* model_;
  StateLayerSet* layers_;
  Ticker* spinner_;
  std::optional<Hit> pressed_;
};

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
