// The chart module (norvale_chart): Qt Charts behind the TrafficPlot
// interface, loaded by the client when the first traffic chart is built
// (account_views/traffic/traffic_chart.h).

#include "account_views/traffic/runtime/chart_runtime.h"

#include <QBarCategoryAxis>
#include <QBarSet>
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

namespace {

constexpr int kQuarters = 5;

class ChartPlot;

// The rods with rounded tops and the dates under them, painted over the chart
// (whose own bars stay, unseen, for the hover).
class Rods final : public QWidget {
 public:
  Rods(ChartPlot* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ChartPlot* owner_;
};

class ChartPlot final : public QChartView, public chart_runtime::TrafficPlot {
 public:
  explicit ChartPlot(QWidget* parent) : QChartView(new QChart, parent) {
    chart_ = chart();
    chart_->legend()->hide();
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->setBackgroundRoundness(0);
    chart_->setAnimationOptions(QChart::NoAnimation);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    // A picture to look at: the keys pass it by (the records below tell the same figures).
    setFocusPolicy(Qt::NoFocus);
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
    rods_ = new Rods(this, viewport());
    connect(chart_, &QChart::plotAreaChanged, this, [this] { fitBarWidth(); });
  }

  QWidget* widget() override { return this; }

  void setData(chart_runtime::Data data) override {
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

  void setLook(chart_runtime::Look look) override {
    look_ = std::move(look);
    chart_->setBackgroundBrush(look_.card);
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setPlotAreaBackgroundVisible(false);
    setBackgroundBrush(look_.card);
    for (QBarSet* set : {upload_, download_}) {
      set->setColor(Qt::transparent);
      set->setBorderColor(Qt::transparent);
    }
    // Room under the plot for the painted dates.
    chart_->setMargins(QMargins(0, 0, 0, QFontMetrics(look_.labelFont).height() + look_.dateGap));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(values_), static_cast<QAbstractAxis*>(dates_)}) {
      axis->setLabelsColor(look_.labels);
      axis->setLabelsFont(look_.labelFont);
    }
    values_->setGridLineColor(look_.grid);
    fitBarWidth();
  }

  [[nodiscard]] const chart_runtime::Data& data() const { return data_; }
  [[nodiscard]] const chart_runtime::Look& look() const { return look_; }
  // A point of the series in the rods' (the viewport's) coordinates.
  [[nodiscard]] QPointF at(int index, double value) const {
    return QPointF(mapFromScene(chart_->mapToPosition(QPointF(index, value), series_)));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QChartView::resizeEvent(event);
    fitBarWidth();
  }

 private:
  void fitBarWidth() {
    // The series sizes bars as a share of their category; keep them at the rod width in pixels.
    const int count = std::max<int>(1, static_cast<int>(data_.bars.size()));
    const double slot = chart_->plotArea().width() / count;
    if (slot <= 0) return;
    series_->setBarWidth(std::clamp(data_.barWidth / slot, 0.05, 1.0));
    rods_->setGeometry(viewport()->rect());
    rods_->update();
  }

  chart_runtime::Data data_;
  chart_runtime::Look look_;
  QChart* chart_ = nullptr;
  QStackedBarSeries* series_ = nullptr;
  QBarSet* upload_ = nullptr;
  QBarSet* download_ = nullptr;
  QValueAxis* values_ = nullptr;
  QBarCategoryAxis* dates_ = nullptr;
  Rods* rods_ = nullptr;
};

void Rods::paintEvent(QPaintEvent*) {
  const auto& data = owner_->data();
  const auto& look = owner_->look();
  if (data.bars.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double width = data.barWidth;
  const double radius = std::min(look.rodCorner, width / 2);
  const QFontMetrics metrics(look.labelFont);
  painter.setFont(look.labelFont);
  double dateEnd = -1e9;
  for (int i = 0; i < static_cast<int>(data.bars.size()); ++i) {
    const auto& bar = data.bars[static_cast<size_t>(i)];
    const QPointF base = owner_->at(i, 0);
    const double top = owner_->at(i, bar.totalGb).y();
    const double uploadTop = owner_->at(i, bar.uploadGb).y();
    const QRectF rod(base.x() - width / 2, top, width, base.y() - top);
    if (rod.height() > 0) {
      QPainterPath shape;
      shape.addRoundedRect(rod.adjusted(0, 0, 0, radius), radius, radius);
      painter.save();
      painter.setClipRect(rod);
      painter.setClipPath(shape, Qt::IntersectClip);
      painter.fillRect(QRectF(rod.left(), top, width, uploadTop - top), look.download);
      painter.fillRect(QRectF(rod.left(), uploadTop, width, base.y() - uploadTop), look.upload);
      painter.restore();
    }
    // A date is written whole, or left out where it would run into the one before.
    if (bar.label.isEmpty()) continue;
    const int textWidth = metrics.horizontalAdvance(bar.label);
    const double left = base.x() - textWidth / 2.0;
    if (left < dateEnd + look.dateGap) continue;
    dateEnd = left + textWidth;
    painter.setPen(look.labels);
    painter.drawText(QPointF(left, base.y() + look.dateGap + metrics.ascent()), bar.label);
  }
}

}  // namespace

extern "C" Q_DECL_EXPORT chart_runtime::TrafficPlot* norvale_chart_create(QWidget* parent) {
  return new ChartPlot(parent);
}
