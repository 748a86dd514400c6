/*
 * Draws traffic as one stacked bar per entry of data_, uploads at the bottom and the rest of the
 * total above, over a value axis and a category axis of dates. The constructor builds the chart
 * objects once and wires their signals; setData refills them and applyTheme recolours them. Bar
 * width and the angle of the dates follow from the data, the plot area and the label font, so
 * fitBarWidth runs again when one of these changes.
 */
#include "accel/views/traffic/traffic_chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetrics>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {
// Ticks count both ends of the axis, so five make four equal steps: a top of 8 is labelled 0, 2,
// 4, 6 and 8.
constexpr int kQuarters = 5;
constexpr int kLabelRoom = 6;
constexpr int kSlant = -45;
}  // namespace

TrafficChart::TrafficChart(QWidget* parent) : QWidget(parent), chart_(new QChart), view_(new QChartView(chart_, this)) {
  setFixedHeight(kHeight);
  chart_->legend()->hide();
  chart_->setMargins(QMargins(0, 0, 0, 0));
  chart_->setBackgroundRoundness(0);
  chart_->setAnimationOptions(QChart::NoAnimation);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  series_ = new QStackedBarSeries;
  upload_ = new QBarSet(QStringLiteral("上行"));
  download_ = new QBarSet(QStringLiteral("下行"));
  series_->append(upload_);
  series_->append(download_);
  chart_->addSeries(series_);
  values_ = new QValueAxis;
  values_->setLabelFormat(QStringLiteral("%.1fG"));
  values_->setTickCount(kQuarters);
  values_->setLineVisible(false);
  values_->setMinorGridLineVisible(false);
  dates_ = new QBarCategoryAxis;
  dates_->setGridLineVisible(false);
  dates_->setLineVisible(false);
  chart_->addAxis(values_, Qt::AlignLeft);
  chart_->addAxis(dates_, Qt::AlignBottom);
  series_->attachAxis(values_);
  series_->attachAxis(dates_);
  // Both sets hold one value per entry of data_.bars in the same order, so the hovered index finds
  // the tooltip directly.
  const auto tip = [this](bool status, int index) {
    if (!status || index < 0 || index >= static_cast<int>(data_.bars.size())) return QToolTip::hideText();
    QToolTip::showText(QCursor::pos(), data_.bars[static_cast<size_t>(index)].tooltip, this);
  };
  connect(upload_, &QBarSet::hovered, this, tip);
  connect(download_, &QBarSet::hovered, this, tip);
  // The plot area also moves when the axis labels change size, which no resize of the widget
  // announces.
  connect(chart_, &QChart::plotAreaChanged, this, [this] { fitBarWidth(); });
  onThemeChanged(this, [this] { applyTheme(); });
}

void TrafficChart::setData(TrafficChartData data) {
  data_ = std::move(data);
  upload_->remove(0, upload_->count());
  download_->remove(0, download_->count());
  QStringList labels;
  for (const auto& bar : data_.bars) {
    upload_->append(bar.uploadGb);
    // The sets are stacked, so this one takes only the remainder: a total of 5 with 2 uploaded
    // gives 3, and the bar ends at 5.
    download_->append(bar.totalGb - bar.uploadGb);
    // Categories must differ: a hidden date is a run of blanks of its own length.
    labels << (bar.label.isEmpty() ? QString(labels.size() + 1, QLatin1Char(' ')) : bar.label);
  }
  dates_->clear();
  dates_->append(labels);
  values_->setRange(0, data_.top);
  fitBarWidth();
}

void TrafficChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitBarWidth();
}

void TrafficChart::fitBarWidth() {
  // The series sizes bars as a share of their category; keep them at the rod width in pixels.
  const int count = std::max<int>(1, static_cast<int>(data_.bars.size()));
  const double slot = chart_->plotArea().width() / count;
  if (slot <= 0) return;
  // With a bar width of 12 pixels, a slot of 40 gives 0.3; a slot of 8 gives 1.5, held at 1.0 so
  // that neighbours do not overlap.
  series_->setBarWidth(std::clamp(data_.barWidth / slot, 0.05, 1.0));
  // Dates wider than their slot turn aslant rather than shrink to dots.
  const QFontMetrics metrics(dates_->labelsFont());
  int widest = 0;
  for (const auto& bar : data_.bars) widest = std::max(widest, metrics.horizontalAdvance(bar.label));
  // A widest date of 38 pixels needs 44 with its room: level in a slot of 50, slanted in one of
  // 40.
  dates_->setLabelsAngle(widest + kLabelRoom > slot ? kSlant : 0);
}

void TrafficChart::applyTheme() {
  const auto& colors = appColors();
  chart_->setBackgroundBrush(colors.card);
  chart_->setBackgroundPen(Qt::NoPen);
  chart_->setPlotAreaBackgroundVisible(false);
  view_->setBackgroundBrush(colors.card);
  upload_->setColor(colors.upload);
  upload_->setBorderColor(colors.upload);
  download_->setColor(colors.text);
  download_->setBorderColor(colors.text);
  const QFont font = theme().font(TextRole::labelSmall);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(values_), static_cast<QAbstractAxis*>(dates_)}) {
    axis->setLabelsColor(colors.muted);
    axis->setLabelsFont(font);
  }
  values_->setGridLineColor(colors.fieldBorder);
  fitBarWidth();
}
