/*
 * Lays out a square chart with a legend to its right and paints the legend's swatches. Resizing
 * and theme changes both lead to place(), which works from the row's current width and height and
 * hides the legend when its words would not fit.
 */
#include "views/dashboard/traffic_legend.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/theme/dashboard_metrics.h"
#include "widgets/theme/theme.h"

namespace dashboard {

// The colour is held as a function and called at each paint, so a swatch needs no update of its
// own when the theme changes.
LegendSwatch::LegendSwatch(std::function<QColor()> color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
  setFixedSize(metrics::kTrafficSwatchWidth, metrics::kTrafficSwatchHeight);
}

void LegendSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_());
  painter.drawRoundedRect(QRectF(rect()), metrics::kTrafficSwatchRadius, metrics::kTrafficSwatchRadius);
}

DonutLegendRow::DonutLegendRow(QWidget* chart, QWidget* legend, QWidget* parent)
    : QWidget(parent), chart_(chart), legend_(legend) {
  chart_->setParent(this);
  legend_->setParent(this);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  onThemeChanged(this, [this] { place(); });
}

// Asks for no width and for the legend's height; with both policies set to Ignored, the
// surrounding layout decides the real size.
QSize DonutLegendRow::sizeHint() const { return {0, legend_->sizeHint().height()}; }
QSize DonutLegendRow::minimumSizeHint() const { return {0, 0}; }

double DonutLegendRow::legendWidth() {
  const auto l10n = AppLocalizations::current();
  const QFont font = theme().font(TextRole::bodySmall);
  return std::max(Theme::computeTextSize(l10n.upload(), font).width(),
                  Theme::computeTextSize(l10n.download(), font).width()) +
         metrics::kTrafficLegendRoom;
}

void DonutLegendRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// With a gap of 8, a row of 200 by 60 gets a chart of 60 by 60 and a legend from x = 68, 132 wide.
// In a row of 50 by 60 the remainder is -8, which is raised to 0, and the legend is hidden.
void DonutLegendRow::place() {
  const int side = std::min(width(), height());
  chart_->setGeometry(0, 0, side, side);
  const int gap = metrics::kDashboardCardGap;
  const QRect room(side + gap, 0, std::max(0, width() - side - gap), height());
  legend_->setGeometry(room);
  legend_->setVisible(room.width() >= legendWidth());
}

}  // namespace dashboard
