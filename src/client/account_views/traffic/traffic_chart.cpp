#include "account_views/traffic/traffic_chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

#include "widgets/theme/account_page_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {
constexpr int kQuarters = 5;
}  // namespace

// The rods with rounded tops and the dates under them, painted over the chart
// (whose own bars stay, unseen, for the hover).
class TrafficChart::Rods final : public QWidget {
 public:
  explicit Rods(TrafficChart* chart) : QWidget(chart->view_->viewport()), owner_(chart) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& data = owner_->data_;
    if (data.bars.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& colors = appColors();
    const auto at = [this](int index, double value) {
      return QPointF(owner_->view_->mapFromScene(owner_->chart_->mapToPosition(QPointF(index, value), owner_->series_)));
    };
    const double width = data.barWidth;
    const double radius = std::min(metrics::kAccountTrafficRodCorner, width / 2);
    const QFont font = theme().font(TextRole::labelSmall);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    double dateEnd = -1e9;
    for (int i = 0; i < static_cast<int>(data.bars.size()); ++i) {
      const auto& bar = data.bars[static_cast<size_t>(i)];
      const QPointF base = at(i, 0);
      const double top = at(i, bar.totalGb).y();
      const double uploadTop = at(i, bar.uploadGb).y();
      const QRectF rod(base.x() - width / 2, top, width, base.y() - top);
      if (rod.height() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(rod.adjusted(0, 0, 0, radius), radius, radius);
        painter.save();
        painter.setClipRect(rod);
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(QRectF(rod.left(), top, width, uploadTop - top), colors.text);
        painter.fillRect(QRectF(rod.left(), uploadTop, width, base.y() - uploadTop), colors.upload);
        painter.restore();
      }
      // A date is written whole, or left out where it would run into the one before.
      if (bar.label.isEmpty()) continue;
      const int textWidth = metrics.horizontalAdvance(bar.label);
      const double left = base.x() - textWidth / 2.0;
      if (left < dateEnd + metrics::kAccountTrafficDateGap) continue;
      dateEnd = left + textWidth;
      painter.setPen(colors.muted);
      painter.drawText(QPointF(left, base.y() + metrics::kAccountTrafficDateGap + metrics.ascent()),
                       bar.label);
    }
  }

 private:
  TrafficChart* owner_;
};

TrafficChart::TrafficChart(QWidget* parent) : QWidget(parent), chart_(new QChart), view_(new QChartView(chart_, this)) {
  setFixedHeight(metrics::kAccountTrafficChartHeight);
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
  // The dates are painted with the rods, whole rather than cut to their slot.
  dates_->setLabelsVisible(false);
  chart_->addAxis(values_, Qt::AlignLeft);
  chart_->addAxis(dates_, Qt::AlignBottom);
  series_->attachAxis(values_);
  series_->attachAxis(dates_);
  const auto tip = [this](bool status, int index) {
    if (!status || index < 0 || index >= static_cast<int>(data_.bars.size())) return QToolTip::hideText();
    QToolTip::showText(QCursor::pos(), data_.bars[static_cast<size_t>(index)].tooltip, this);
  };
  connect(upload_, &QBarSet::hovered, this, tip);
  connect(download_, &QBarSet::hovered, this, tip);
  rods_ = new Rods(this);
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
  series_->setBarWidth(std::clamp(data_.barWidth / slot, 0.05, 1.0));
  rods_->setGeometry(view_->viewport()->rect());
  rods_->update();
}

void TrafficChart::applyTheme() {
  const auto& colors = appColors();
  chart_->setBackgroundBrush(colors.card);
  chart_->setBackgroundPen(Qt::NoPen);
  chart_->setPlotAreaBackgroundVisible(false);
  view_->setBackgroundBrush(colors.card);
  for (QBarSet* set : {upload_, download_}) {
    set->setColor(Qt::transparent);
    set->setBorderColor(Qt::transparent);
  }
  const QFont font = theme().font(TextRole::labelSmall);
  // Room under the plot for the painted dates.
  chart_->setMargins(
      QMargins(0, 0, 0, QFontMetrics(font).height() + metrics::kAccountTrafficDateGap));
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(values_), static_cast<QAbstractAxis*>(dates_)}) {
    axis->setLabelsColor(colors.muted);
    axis->setLabelsFont(font);
  }
  values_->setGridLineColor(colors.fieldBorder);
  fitBarWidth();
}
