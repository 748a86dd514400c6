/*
 * Measures and paints the rows of the provider list: section headers, the space at the end, and
 * providers with their texts, usage and chips. layoutProviderRow places a provider's parts in
 * coordinates that start at the row's own corner; providerRowSize takes the height from it and
 * paintProviderRow draws into the same rectangles. Both must therefore treat the divider alike, as
 * one pixel above the layout. Chip keys link a provider's name and an action to the opacity of
 * that chip's state layer.
 */
#include "views/proxies/provider_row_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "l10n/app_localizations.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/indicators.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

const QString kHttpVehicle = QStringLiteral("HTTP");
const QString kUploadIcon = QStringLiteral("upload");
const QString kSyncIcon = QStringLiteral("sync");
const QChar kKeySeparator(0x1F);

// Layout and painting both build the chip here, so its measured size belongs to the label that is
// drawn, in the current language.
ChipLook chipLook(ProviderChip chip) {
  const auto l10n = AppLocalizations::current();
  if (chip == ProviderChip::upload) return {.label = l10n.upload(), .type = ChipType::action, .avatar = kUploadIcon};
  return {.label = l10n.sync(), .type = ChipType::action, .avatar = kSyncIcon};
}

double lineHeight(TextRole role) { return QFontMetricsF(theme().font(role)).height(); }

}  // namespace

QString providerChipKey(const QString& providerName, ProviderChip chip) {
  return providerName + kKeySeparator + (chip == ProviderChip::upload ? QStringLiteral("u") : QStringLiteral("s"));
}

// Takes what stands before the first separator, so it undoes providerChipKey as long as the
// provider's name does not contain that character.
QString providerOfChipKey(const QString& key) { return key.section(kKeySeparator, 0, 0); }

ProviderRowLayout layoutProviderRow(const ExternalProvider& provider, const QString& description, double width) {
  ProviderRowLayout layout;
  const double left = metrics::kActionRowInsetX;
  const double inner = std::max(0.0, width - 2 * left);
  // The same inset is added again at the bottom, so the row's padding is equal above and below.
  double y = std::max(parts::kRowMinVertical, metrics::kActionRowInsetY);
  const double titleHeight = lineHeight(TextRole::bodyLarge);
  layout.title = QRectF(left, y, inner, titleHeight);
  y += titleHeight + metrics::kActionRowGap;
  if (!description.isEmpty()) {
    const double h = lineHeight(TextRole::bodyMedium);
    layout.description = QRectF(left, y, inner, h);
    y += h;
  }
  // This gap is added with or without a description; a row without one loses only the line itself.
  y += metrics::kActionRowGap;
  if (!SubscriptionInfoView::isEmpty(provider.subscriptionInfo)) {
    const double h = SubscriptionInfoView::heightFor();
    layout.usage = QRectF(left, y, inner, h);
    y += h;
  }
  y += metrics::kActionRowChipsGap;

  // The chips wrap in runs; each run is as high as its highest item, the others centred in it.
  const bool http = provider.vehicleType == kHttpVehicle;
  // The upload chip is in each provider row and comes first. A second item exists only for HTTP
  // providers: the progress box during an update, otherwise the sync chip. The reads of `placed`
  // at the end rely on this order.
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
  // Centring has to wait until the run is complete, since a later item may raise its height. In a
  // run 32 high, an item 20 high moves down by 6.
  const auto closeRun = [&] {
    for (std::size_t i = runStart; i < placed.size(); ++i) {
      placed[i].moveTop(runTop + (runHeight - placed[i].height()) / 2);
    }
  };
  for (const QSizeF& size : items) {
    // The first item of a run is never wrapped, so a chip wider than the row stays where it is
    // instead of leaving an empty run above it.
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
  // The loop closes a run only when the next one begins, so the last run is closed here.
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
  // When the minimum height applies, the extra space falls below the content, because the parts
  // are already placed.
  layout.height = std::max<double>(y, parts::kRowMinHeight);
  return layout;
}

QSize providerRowSize(const ProviderRow& row, int width) {
  switch (row.kind) {
    case ProviderRow::Kind::header:
      return {width, ListHeader::heightFor(theme().listHeaderPadding())};
    case ProviderRow::Kind::end:
      return {width, parts::kListBottomSpace};
    case ProviderRow::Kind::provider:
      break;
  }
  // The description counts only by being empty or not, as it takes a single line. A text that
  // changes with the time thus keeps the height.
  const auto layout = layoutProviderRow(row.provider, describeProvider(row.provider, DateTime::now()), width);
  // Rounded up so that the whole-pixel row never cuts its content, plus the pixel that
  // paintProviderRow skips for the divider.
  return {width, static_cast<int>(std::ceil(layout.height)) + (row.divider ? 1 : 0)};
}

void paintProviderRow(QPainter& painter, const ProviderRow& row, const QRectF& rect, const QWidget* widget,
                      const StateLayerSet& layers) {
  switch (row.kind) {
    case ProviderRow::Kind::header:
      ListHeader::paintAt(painter, rect, row.title, theme().listHeaderPadding());
      return;
    case ProviderRow::Kind::end:
      return;
    case ProviderRow::Kind::provider:
      break;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The divider is drawn in the view's coordinates, so it has to come before the painter is moved
  // to the row's corner.
  if (row.divider) Divider::paintAt(painter, rect);
  painter.translate(rect.left(), rect.top() + (row.divider ? 1 : 0));
  const ExternalProvider& p = row.provider;
  const QString description = describeProvider(p, DateTime::now());
  const auto layout = layoutProviderRow(p, description, rect.width());
  const auto& scheme = theme().scheme(widget);
  const auto text = [&](const QRectF& box, const QString& value, TextRole role, const QColor& color) {
    const QFont font = theme().font(role);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     elidedLine(value, font, static_cast<int>(box.width())));
  };
  text(layout.title, p.name, TextRole::bodyLarge, scheme.onSurface);
  if (layout.description) text(*layout.description, description, TextRole::bodyMedium, scheme.onSurfaceVariant);
  // The layout decides whether there is room for the usage; the second test guards the
  // dereference.
  if (layout.usage && p.subscriptionInfo) SubscriptionInfoView::paintAt(painter, *layout.usage, *p.subscriptionInfo);
  chipLook(ProviderChip::upload)
      .paint(painter, layout.upload, layers.opacity(providerChipKey(p.name, ProviderChip::upload)));
  if (layout.sync) {
    chipLook(ProviderChip::sync).paint(painter, *layout.sync, layers.opacity(providerChipKey(p.name, ProviderChip::sync)));
  }
  if (layout.progress) {
    const double inset = metrics::kActionRowProgressInset;
    // The indicator's phase comes from the shared frame clock, so it turns only if the row is
    // painted again; nothing here asks for that.
    CircularProgressIndicator::paintAt(painter, layout.progress->adjusted(inset, inset, -inset, -inset),
                                       frameClock().now(), scheme.primary, metrics::kProgressStroke);
  }
  painter.restore();
}
