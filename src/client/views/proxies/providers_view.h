#pragma once

// The kernel's external providers in a sheet: proxy providers and rule
// providers, each with its last update, its number of entries and its
// subscription usage; update all (the sheet's sync action), update one HTTP
// provider, or load a local file into a provider. Every action goes through the
// controller's provider operations and outlives the sheet.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "models/core/external_provider.h"
#include "widgets/sheet/sheets.h"

class CommonChip;
class IconButton;
class QScrollArea;
class QVBoxLayout;

// One provider's row.
class ProviderItem final : public QWidget {
  Q_OBJECT
 public:
  explicit ProviderItem(const ExternalProvider& provider, QWidget* parent = nullptr);

  [[nodiscard]] const ExternalProvider& provider() const { return provider_; }
  // The last update and the entries; empty for a provider never updated.
  [[nodiscard]] static QString describe(const ExternalProvider& provider, const DateTime& now);
  [[nodiscard]] CommonChip* uploadChip() const { return upload_; }
  // HTTP providers only, while no update runs.
  [[nodiscard]] CommonChip* syncChip() const { return sync_; }
  // HTTP providers only, while an update runs.
  [[nodiscard]] QWidget* progress() const { return progress_; }
  [[nodiscard]] QWidget* description() const { return description_; }

 private:
  void handleUpdateProvider();
  void handleSideLoadProvider();

  ExternalProvider provider_;
  CommonChip* upload_ = nullptr;
  CommonChip* sync_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* description_ = nullptr;
};

class ProvidersView : public QWidget {
  Q_OBJECT
 public:
  explicit ProvidersView(SheetType type, QWidget* parent = nullptr);

  // The sheet's sync action: updates every provider.
  [[nodiscard]] IconButton* syncAllButton() const { return syncAll_; }
  [[nodiscard]] std::vector<ProviderItem*> items() const;
  // Updates every provider, then lists the failures in one dialog.
  void updateProviders();

 private:
  // `keepRows`: rows whose provider did not change stay as they are.
  void rebuild(const std::vector<ExternalProvider>& providers, bool keepRows);

  IconButton* syncAll_;
  QVBoxLayout* holder_;
  QPointer<QScrollArea> list_;
};
