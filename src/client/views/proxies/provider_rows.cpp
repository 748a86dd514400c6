/*
 * Turns the flat provider list into the rows a list view shows and announces changes as narrowly
 * as it can. rowsOf builds a fresh vector of rows, and setProviders compares it position by
 * position with the held rows_. The outcome is a model reset, one span of changed rows, or no
 * signal when nothing differs. A row number from rowOf holds until the next reset, so callers look
 * it up again by name.
 */
#include "views/proxies/provider_rows.h"

#include "l10n/app_localizations.h"
#include "l10n/count_texts.h"
#include "models/date_time_ext.h"

namespace {

const QString kDescriptionSeparator = QStringLiteral("  \u00b7  ");
const QString kProxyType = QStringLiteral("Proxy");
const QString kRuleType = QStringLiteral("Rule");

}  // namespace

QString describeProvider(const ExternalProvider& provider, const DateTime& now) {
  // A time at or before the epoch counts as never updated, and then a non-zero entry count is
  // dropped as well.
  if (provider.updateAt.microsecondsSinceEpoch() <= 0) return {};
  QString text = DateTimeExtension::lastUpdateTimeDesc(provider.updateAt, now);
  if (provider.count != 0) {
    text += kDescriptionSeparator + count_texts::entriesCount(provider.count);
  }
  return text;
}

std::vector<ProviderRow> ProvidersModel::rowsOf(const std::vector<ExternalProvider>& providers) {
  const auto l10n = AppLocalizations::current();
  std::vector<ProviderRow> rows;
  const auto section = [&](const QString& type, const QString& title) {
    bool first = true;
    for (const auto& provider : providers) {
      if (provider.type != type) continue;
      if (first) rows.push_back({.kind = ProviderRow::Kind::header, .title = title});
      // Proxy providers A and B and a rule provider C give: header, A without divider, B with
      // divider, header, C without divider, end.
      rows.push_back({.kind = ProviderRow::Kind::provider, .provider = provider, .divider = !first});
      first = false;
    }
  };
  section(kProxyType, l10n.proxyProviders());
  section(kRuleType, l10n.ruleProviders());
  if (!rows.empty()) rows.push_back({.kind = ProviderRow::Kind::end});
  return rows;
}

void ProvidersModel::setProviders(const std::vector<ExternalProvider>& providers) {
  std::vector<ProviderRow> next = rowsOf(providers);
  const auto sameShape = [&] {
    // Equal sizes must be settled first, because the loop reads rows_ at the indexes of next.
    if (next.size() != rows_.size()) return false;
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (next[i].kind != rows_[i].kind || next[i].title != rows_[i].title ||
          next[i].provider.name != rows_[i].provider.name) {
        return false;
      }
    }
    return true;
  };
  if (!sameShape()) {
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    return;
  }
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (next[i] == rows_[i]) continue;
    if (!first) first = i;
    last = i;
  }
  if (!first) return;
  rows_ = std::move(next);
  // If rows 2 and 5 differ, the one signal covers 2 to 5, with the unchanged 3 and 4 inside it.
  Q_EMIT dataChanged(index(static_cast<int>(*first)), index(static_cast<int>(last)));
}

std::optional<int> ProvidersModel::rowOf(const QString& providerName) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].kind == ProviderRow::Kind::provider && rows_[i].provider.name == providerName) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

int ProvidersModel::rowCount(const QModelIndex& parent) const {
  // A flat list has no children, so a valid parent reports zero rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProvidersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || role != Qt::DisplayRole) return {};
  const ProviderRow& row = rows_[static_cast<std::size_t>(index.row())];
  return row.kind == ProviderRow::Kind::header ? row.title : row.provider.name;
}
