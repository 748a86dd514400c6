/*
 * Shows the total upload and download as a donut with a legend and as two lines of figures. The
 * constructor builds the card with empty labels and a chart of zeros; a watch on the total traffic
 * then fills both from the same value. Upload and download have one colour function each, shared
 * by the segments, swatches and arrows, which keeps them matched. Swatches and arrows call those
 * functions again by themselves, while the chart must be given its colours anew.
 */
#include "views/dashboard/traffic_usage.h"

#include "cells/cell.h"
#include "l10n/app_localizations.h"
#include "models/traffic.h"
#include "providers/app_state_cells.h"
#include "views/dashboard/card_frame.h"
#include "views/dashboard/traffic_legend.h"
#include "widgets/donut/donut_chart.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/dashboard_metrics.h"
#include "widgets/theme/metrics.h"

namespace {

// These are functions rather than stored colours so that callers can ask again after a theme
// change.
QColor upColor() { return theme().darken3PrimaryContainer(); }
QColor downColor() { return theme().darken2SecondaryContainer(); }

}  // namespace

TrafficUsage::TrafficUsage(QWidget* parent) : QWidget(parent) {
  using metrics::kDashboardCardGap;
  const auto l10n = AppLocalizations::current();
  chart_ = new DonutChart({{0, upColor()}, {0, downColor()}}, metrics::kTrafficChart);
  auto legendLine = [](std::function<QColor()> color, const QString& word) {
    return Row{Spacing{metrics::kTrafficLegendSpacing}, new dashboard::LegendSwatch(std::move(color)),
               Item{new TooltipText(word, ThemeText{.role = TextRole::bodySmall}), 1}}
        .widget();
  };
  // Equal stretches above and below keep the two legend lines in the middle of the row's height.
  legend_ = Column{Spacing{metrics::kTrafficLegendSpacing}, Stretch{}, legendLine(upColor, l10n.upload()),
                   legendLine(downColor, l10n.download()), Stretch{}}
                .widget();
  upValue_ = new ThemedLabel({}, {.role = TextRole::bodySmall});
  upUnit_ = new ThemedLabel({}, {.role = TextRole::bodySmall, .alpha = metrics::kAlpha60});
  downValue_ = new ThemedLabel({}, {.role = TextRole::bodySmall});
  downUnit_ = new ThemedLabel({}, {.role = TextRole::bodySmall, .alpha = metrics::kAlpha60});
  auto arrow = [](const QString& name, std::function<QColor()> color) {
    auto* icon = new IconWidget(name, metrics::kTrafficArrowSize);
    icon->setColor(color());
    // The icon is the context of its own theme handler, and the handler keeps a copy of the colour
    // function because the lambda's parameter ends with the call.
    onThemeChanged(icon, [icon, color] { icon->setColor(color()); });
    return icon;
  };
  const int donutGap = metrics::kTrafficDonutGap;
  QWidget* content =
      Column{Item{Row{Margins{0, donutGap, 0, donutGap}, Item{new dashboard::DonutLegendRow(chart_, legend_), 1}}.widget(),
                  1},
             Row{Spacing{kDashboardCardGap}, arrow(QStringLiteral("arrow_upward"), upColor), Item{upValue_, 1}, upUnit_},
             Space{kDashboardCardGap},
             Row{Spacing{kDashboardCardGap}, arrow(QStringLiteral("arrow_downward"), downColor), Item{downValue_, 1},
                 downUnit_}}
          .widget();
  // No top margin here, since the card is given an info header that sits above this content.
  dashboard::insetInTheme(content, [] {
    const QMargins base = theme().baseInfoEdgeInsets();
    return QMargins(base.left(), 0, base.right(), base.bottom());
  });
  dashboard::placeCard(this, content, {.info = Info{l10n.trafficUsage(), QStringLiteral("data_saver_off")}}, 2);
  cells::watch(this, totalTrafficProvider(), [this](const Traffic& total) {
    // The amount is split into number and unit so that the unit can stand in its own, fainter
    // label at the line's end.
    const auto up = NumExt::traffic(total.up);
    const auto down = NumExt::traffic(total.down);
    upValue_->setText(up.value);
    upUnit_->setText(up.unit);
    downValue_->setText(down.value);
    downUnit_->setText(down.unit);
    // Upload comes first, as in the initial data and the legend; keep the order the same in all
    // the setData calls.
    chart_->setData({{total.up, upColor()}, {total.down, downColor()}});
  });
  // The chart's data holds finished colours, so a theme change has to send the current totals
  // again with fresh ones. The figures need no update here, as the amounts have not changed.
  onThemeChanged(this, [this] {
    const auto total = totalTrafficProvider().value();
    chart_->setData({{total.up, upColor()}, {total.down, downColor()}});
  });
}

// Joined without a separator: a value of 1.5 and a unit of MB read as 1.5MB.
QString TrafficUsage::upText() const { return upValue_->text() + upUnit_->text(); }
QString TrafficUsage::downText() const { return downValue_->text() + downUnit_->text(); }
