#pragma once

// The rows of the providers list, apart from their painting: a section's
// title, a provider, or the room below the last; and the model that holds
// them and reports each batch of changes as one.

#include <QAbstractListModel>
#include <optional>
#include <vector>

#include "models/core/external_provider.h"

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
