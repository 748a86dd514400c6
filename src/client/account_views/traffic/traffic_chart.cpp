/*
 * Hosts a plot from a library loaded at run time and hands it data and theme colours. createPlot
 * supplies the plot, while setData and applyTheme translate into the chart_runtime structs. Uses
 * of plot_ are guarded, so without the module the widget keeps its fixed height but stays blank.
 */
#include "account_views/traffic/traffic_chart.h"

#include <QBoxLayout>
#include <QLibrary>

#include "account_views/traffic/runtime/chart_runtime.h"
#include "common/module_library.h"
#include "common/print.h"
#include "widgets/theme/account_page_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {

chart_runtime::TrafficPlot* createPlot(QWidget* parent) {
  // Runs once per process, so a failed load is remembered and not tried again for later charts.
  // The QLibrary may go out of scope: its destructor does not unload the library.
  static const chart_runtime::CreatePlot create = [] {
    QLibrary library;
    if (!loadModuleBeside(library, QStringLiteral("norvale_chart"))) {
      commonPrint().log(QStringLiteral("The chart module cannot be loaded: ") + library.errorString(), LogLevel::error);
      return chart_runtime::CreatePlot{};
    }
    // resolve gives null when the symbol is absent, which ends like a failed load.
    return reinterpret_cast<chart_runtime::CreatePlot>(library.resolve(chart_runtime::kCreatePlot));
  }();
  return create ? create(parent) : nullptr;
}

chart_runtime::Data plotData(const TrafficChartData& data) {
  chart_runtime::Data plot;
  plot.top = data.top;
  plot.barWidth = data.barWidth;
  plot.bars.reserve(data.bars.size());
  // Filled by position, so the order must match the fields of chart_runtime::Bar.
  for (const auto& bar : data.bars) plot.bars.push_back({bar.uploadGb, bar.totalGb, bar.label, bar.tooltip});
  return plot;
}

}  // namespace

TrafficChart::TrafficChart(QWidget* parent) : QWidget(parent), plot_(createPlot(this)) {
  setFixedHeight(metrics::kAccountTrafficChartHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (plot_) layout->addWidget(plot_->widget());
  onThemeChanged(this, [this] { applyTheme(); });
}

void TrafficChart::setData(TrafficChartData data) {
  data_ = std::move(data);
  if (plot_) plot_->setData(plotData(data_));
}

void TrafficChart::applyTheme() {
  if (!plot_) return;
  const auto& colors = appColors();
  plot_->setLook({.card = colors.card,
                  .download = colors.text,
                  .upload = colors.upload,
                  .labels = colors.muted,
                  .grid = colors.fieldBorder,
                  .labelFont = theme().font(TextRole::labelSmall),
                  .dateGap = metrics::kAccountTrafficDateGap,
                  .rodCorner = metrics::kAccountTrafficRodCorner});
}
