#include "views/proxies/providers_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "cells/cell.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/provider_operations.h"
#include "l10n/app_localizations.h"
#include "models/date_time_ext.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

const QString kDescriptionSeparator = QStringLiteral("  \u00b7  ");
const QString kProxyType = QStringLiteral("Proxy");
const QString kRuleType = QStringLiteral("Rule");
const QString kHttpVehicle = QStringLiteral("HTTP");
const QString kUploadIcon = QStringLiteral("upload");
const QString kSyncIcon = QStringLiteral("sync");

[[nodiscard]] AppController* controller() {
  return qobject_cast<AppController*>(globalState().appController());
}

ChipLook chipLook(ProviderChip chip) {
  const auto l10n = AppLocalizations::current();
  if (chip == ProviderChip::upload) return {.label = l10n.upload(), .type = ChipType::action, .avatar = kUploadIcon};
  return {.label = l10n.sync(), .type = ChipType::action, .avatar = kSyncIcon};
}

QString layerKey(const QString& providerName, ProviderChip chip) {
  return providerName + QChar(0x1F) + (chip == ProviderChip::upload ? QStringLiteral("u") : QStringLiteral("s"));
}

double lineHeight(TextRole role) { return QFontMetricsF(theme().font(role)).height(); }

// Every provider of the cell: failures go to one dialog once all have ended.
QCoro::Task<> updateAllProviders(QPointer<AppController> app) {
  if (!app) co_return;
  auto updating = provider_ops::updateAll(*app);
  const QStringList failures = co_await std::move(updating);
  if (!app || failures.isEmpty()) co_return;
  // The failure lines in the title-medium style; a report, so only Confirm.
  auto message = app->ports().dialogs->showTitleStyleMessage(AppLocalizations::current().tip(),
                                                             failures.join(QString()), false);
  co_await std::move(message);
}

QCoro::Task<> updateOneProvider(QPointer<AppController> app, QString name) {
  if (!app) co_return;
  std::function<QCoro::Task<>()> task = [app, name]() -> QCoro::Task<> {
    if (app) co_await provider_ops::updateOne(*app, name);
  };
  const AppController::SafeRun options{.silence = false};
  auto run = app->safeRun(std::move(task), options);
  co_await std::move(run);
}

QCoro::Task<> sideLoadProvider(QPointer<AppController> app, ExternalProvider provider) {
  if (!app) co_return;
  std::function<QCoro::Task<>()> task = [app, provider]() -> QCoro::Task<> {
    if (app) co_await provider_ops::pickAndSideLoad(*app, provider);
  };
  const AppController::SafeRun options{.silence = true};
  auto run = app->safeRun(std::move(task), options);
  co_await std::move(run);
}

// Paints the rows of a ProvidersList from the library's parts.
class ProviderRowDelegate final : public QStyledItemDelegate {
 public:
  explicit ProviderRowDelegate(ProvidersList* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int width = list_->viewport()->width();
    const ProviderRow& row = list_->providers()->rows()[static_cast<std::size_t>(index.row())];
    switch (row.kind) {
      case ProviderRow::Kind::header:
        return {width, ListHeader::heightFor(theme().listHeaderPadding())};
      case ProviderRow::Kind::end:
        return {width, parts::kListBottomSpace};
      case ProviderRow::Kind::provider:
        break;
    }
    const auto layout = layoutProviderRow(row.provider, describeProvider(row.provider, DateTime::now()), width);
    return {width, static_cast<int>(std::ceil(layout.height)) + (row.divider ? 1 : 0)};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ProviderRow& row = list_->providers()->rows()[static_cast<std::size_t>(index.row())];
    const QRectF rect(option.rect);
    switch (row.kind) {
      case ProviderRow::Kind::header:
        ListHeader::paintAt(*painter, rect, row.title, theme().listHeaderPadding());
        return;
      case ProviderRow::Kind::end:
        return;
      case ProviderRow::Kind::provider:
        break;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.divider) Divider::paintAt(*painter, rect);
    painter->translate(rect.left(), rect.top() + (row.divider ? 1 : 0));
    const ExternalProvider& p = row.provider;
    const QString description = describeProvider(p, DateTime::now());
    const auto layout = layoutProviderRow(p, description, rect.width());
    const auto& scheme = theme().scheme(option.widget);
    const auto text = [&](const QRectF& box, const QString& value, TextRole role, const QColor& color) {
      const QFont font = theme().font(role);
      painter->setFont(font);
      painter->setPen(color);
      painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetricsF(font).elidedText(value, Qt::ElideRight, box.width()));
    };
    text(layout.title, p.name, TextRole::bodyLarge, scheme.onSurface);
    if (layout.description) text(*layout.description, description, TextRole::bodyMedium, scheme.onSurfaceVariant);
    if (layout.usage && p.subscriptionInfo) SubscriptionInfoView::paintAt(*painter, *layout.usage, *p.subscriptionInfo);
    const auto* layers = list_->stateLayers();
    chipLook(ProviderChip::upload)
        .paint(*painter, layout.upload, layers->opacity(layerKey(p.name, ProviderChip::upload)));
    if (layout.sync) {
      chipLook(ProviderChip::sync).paint(*painter, *layout.sync, layers->opacity(layerKey(p.name, ProviderChip::sync)));
    }
    if (layout.progress) {
      const double inset = metrics::kActionRowProgressInset;
      CircularProgressIndicator::paintAt(*painter, layout.progress->adjusted(inset, inset, -inset, -inset),
                                         frameClock().now(), scheme.primary, metrics::kProgressStroke);
    }
    painter->restore();
  }

 private:
  ProvidersList* list_;
};

}  // namespace

// ---- rows ----

QString describeProvider(const ExternalProvider& provider, const DateTime& now) {
  if (provider.updateAt.microsecondsSinceEpoch() <= 0) return {};
  QString text = DateTimeExtension::lastUpdateTimeDesc(provider.updateAt, now);
  if (provider.count != 0) {
    text += kDescriptionSeparator + QString::number(provider.count) + AppLocalizations::current().entries();
  }
  return text;
}

ProviderRowLayout layoutProviderRow(const ExternalProvider& provider, const QString& description, double width) {
  ProviderRowLayout layout;
  const double left = metrics::kActionRowInsetX;
  const double inner = std::max(0.0, width - 2 * left);
  double y = std::max(parts::kRowMinVertical, metrics::kActionRowInsetY);
  const double titleHeight = lineHeight(TextRole::bodyLarge);
  layout.title = QRectF(left, y, inner, titleHeight);
  y += titleHeight + metrics::kActionRowGap;
  if (!description.isEmpty()) {
    const double h = lineHeight(TextRole::bodyMedium);
    layout.description = QRectF(left, y, inner, h);
    y += h;
  }
  y += metrics::kActionRowGap;
  if (!SubscriptionInfoView::isEmpty(provider.subscriptionInfo)) {
    const double h = SubscriptionInfoView::heightFor();
    layout.usage = QRectF(left, y, inner, h);
    y += h;
  }
  y += metrics::kActionRowChipsGap;

  // The chips wrap in runs; each run is as high as its highest item, the others centred in it.
  const bool http = provider.vehicleType == kHttpVehicle;
  std::vector<QSizeF> items{QSizeF(chipLook(ProviderChip::upload).size())};
  if (http) {
    items.push_back(provider.isUpdating
                        ? QSizeF(metrics::kActionRowProgressBox, metrics::kActionRowProgressBox)
                        : QSizeF(chipLook(ProviderChip::sync).size()));
  }
  std::vector<QRectF> placed;
  double x = left;
  double runTop = y;
  double runHeight = 0;
  std::size_t runStart = 0;
  const auto closeRun = [&] {
    for (std::size_t i = runStart; i < placed.size(); ++i) {
      placed[i].moveTop(runTop + (runHeight - placed[i].height()) / 2);
    }
  };
  for (const QSizeF& size : items) {
    if (x > left && x + size.width() > left + inner) {
      closeRun();
      runTop += runHeight + metrics::kActionRowChipRunSpacing;
      x = left;
      runHeight = 0;
      runStart = placed.size();
    }
    placed.emplace_back(QPointF(x, runTop), size);
    x += size.width() + metrics::kActionRowChipSpacing;
    runHeight = std::max(runHeight, size.height());
  }
  closeRun();
  y = runTop + runHeight + metrics::kActionRowGap;
  layout.upload = placed[0];
  if (http) {
    if (provider.isUpdating) {
      layout.progress = placed[1];
    } else {
      layout.sync = placed[1];
    }
  }
  y += std::max(parts::kRowMinVertical, metrics::kActionRowInsetY);
  layout.height = std::max<double>(y, parts::kRowMinHeight);
  return layout;
}

// ---- model ----

std::vector<ProviderRow> ProvidersModel::rowsOf(const std::vector<ExternalProvider>& providers) {
  const auto l10n = AppLocalizations::current();
  std::vector<ProviderRow> rows;
  const auto section = [&](const QString& type, const QString& title) {
    bool first = true;
    for (const auto& provider : providers) {
      if (provider.type != type) continue;
      if (first) rows.push_back({.kind = ProviderRow::Kind::header, .title = title});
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
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProvidersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || role != Qt::DisplayRole) return {};
  const ProviderRow& row = rows_[static_cast<std::size_t>(index.row())];
  return row.kind == ProviderRow::Kind::header ? row.title : row.provider.name;
}

// ---- list ----

ProvidersList::ProvidersList(ProvidersModel* model, QWidget* parent)
    : QListView(parent),
      model_(model),
      layers_(new StateLayerSet(this, [this](const QString& key) {
        const auto row = model_->rowOf(key.section(QChar(0x1F), 0, 0));
        if (row) viewport()->update(visualRect(model_->index(*row)));
      })),
      spinner_(new Ticker(this, [this](double) {
        for (std::size_t i = 0; i < model_->rows().size(); ++i) {
          if (model_->rows()[i].provider.isUpdating) viewport()->update(visualRect(model_->index(static_cast<int>(i))));
        }
      })) {
  setModel(model_);
  setItemDelegate(new ProviderRowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setResizeMode(QListView::Adjust);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  CommonScrollBar::overlay(this, Qt::Vertical);
  // A wheel that moves the chips under a still pointer moves their hover with them.
  hoverFollowsScrolling(this);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    layers_->clear();
    followUpdates();
  });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
    // Rows change height when a part comes or goes.
    scheduleDelayedItemsLayout();
    followUpdates();
  });
  // Rows are painted from the theme as it is; sizes follow its text scale.
  connect(&theme(), &Theme::changed, this, [this] { scheduleDelayedItemsLayout(); });
  followUpdates();
}

void ProvidersList::followUpdates() {
  const auto& rows = model_->rows();
  const bool any = std::any_of(rows.begin(), rows.end(), [](const ProviderRow& r) { return r.provider.isUpdating; });
  if (any && !spinner_->isActive()) spinner_->start();
  if (!any) spinner_->stop();
}

std::optional<QRect> ProvidersList::partRect(
    int row, const std::function<std::optional<QRectF>(const ProviderRowLayout&)>& part) const {
  if (row < 0 || row >= static_cast<int>(model_->rows().size())) return std::nullopt;
  const ProviderRow& r = model_->rows()[static_cast<std::size_t>(row)];
  if (r.kind != ProviderRow::Kind::provider) return std::nullopt;
  const QRect visual = visualRect(model_->index(row));
  if (!visual.isValid()) return std::nullopt;
  const auto layout =
      layoutProviderRow(r.provider, describeProvider(r.provider, DateTime::now()), visual.width());
  const auto found = part(layout);
  if (!found) return std::nullopt;
  return found->translated(visual.left(), visual.top() + (r.divider ? 1 : 0)).toAlignedRect();
}

std::optional<QRect> ProvidersList::chipRect(const QString& providerName, ProviderChip chip) const {
  const auto row = model_->rowOf(providerName);
  if (!row) return std::nullopt;
  return partRect(*row, [chip](const ProviderRowLayout& l) -> std::optional<QRectF> {
    return chip == ProviderChip::upload ? std::optional(l.upload) : l.sync;
  });
}

std::optional<QRect> ProvidersList::progressRect(const QString& providerName) const {
  const auto row = model_->rowOf(providerName);
  if (!row) return std::nullopt;
  return partRect(*row, [](const ProviderRowLayout& l) { return l.progress; });
}

std::optional<ProvidersList::Hit> ProvidersList::chipAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return std::nullopt;
  for (const ProviderChip chip : {ProviderChip::upload, ProviderChip::sync}) {
    const auto rect = partRect(index.row(), [chip](const ProviderRowLayout& l) -> std::optional<QRectF> {
      return chip == ProviderChip::upload ? std::optional(l.upload) : l.sync;
    });
    if (rect && rect->contains(point)) return Hit{index.row(), chip};
  }
  return std::nullopt;
}

void ProvidersList::mouseMoveEvent(QMouseEvent* event) {
  const auto hit = chipAt(event->position().toPoint());
  const auto& rows = model_->rows();
  layers_->setHovered(hit ? std::optional(layerKey(rows[static_cast<std::size_t>(hit->row)].provider.name, hit->chip))
                          : std::nullopt);
  viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(event);
}

void ProvidersList::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : std::nullopt;
  if (!pressed_) {
    QListView::mousePressEvent(event);
    return;
  }
  const auto& rows = model_->rows();
  layers_->setPressed(layerKey(rows[static_cast<std::size_t>(pressed_->row)].provider.name, pressed_->chip));
  event->accept();
}

void ProvidersList::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = std::exchange(pressed_, std::nullopt);
  layers_->setPressed(std::nullopt);
  if (!pressed) {
    QListView::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  const auto hit = chipAt(event->position().toPoint());
  if (!hit || hit->row != pressed->row || hit->chip != pressed->chip) return;
  // A copy: the handler may change the model.
  const ExternalProvider provider = model_->rows()[static_cast<std::size_t>(hit->row)].provider;
  Q_EMIT chipPressed(provider, hit->chip);
}

void ProvidersList::leaveEvent(QEvent* event) {
  layers_->setHovered(std::nullopt);
  QListView::leaveEvent(event);
}

void ProvidersList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Row heights depend on the width (the chips wrap).
  scheduleDelayedItemsLayout();
}

// ---- view ----

ProvidersView::ProvidersView(SheetType type, QWidget* parent)
    : QWidget(parent),
      syncAll_(new IconButton(kSyncIcon)),
      model_(new ProvidersModel(this)),
      list_(new ProvidersList(model_)) {
  connect(syncAll_, &IconButton::clicked, this, [this] { updateProviders(); });
  connect(list_, &ProvidersList::chipPressed, this,
          [this](const ExternalProvider& provider, ProviderChip chip) { handleChip(provider, chip); });
  auto* scaffold = new AdaptiveSheetScaffold(type, list_, AppLocalizations::current().providers(), {syncAll_});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  model_->setProviders(providersProvider().value());
  cells::watch(this, providersProvider(), [this](const std::vector<ExternalProvider>&) { scheduleSync(); });
}

void ProvidersView::scheduleSync() {
  if (syncQueued_) return;
  syncQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    syncQueued_ = false;
    model_->setProviders(providersProvider().value());
  });
}

void ProvidersView::handleChip(const ExternalProvider& provider, ProviderChip chip) {
  if (chip == ProviderChip::upload) {
    runDetached(sideLoadProvider(controller(), provider), QStringLiteral("Loading a provider file"));
  } else {
    runDetached(updateOneProvider(controller(), provider.name), QStringLiteral("Updating a provider"));
  }
}

void ProvidersView::updateProviders() {
  runDetached(updateAllProviders(controller()), QStringLiteral("Updating the providers"));
}
