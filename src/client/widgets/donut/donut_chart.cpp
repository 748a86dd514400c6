/*
 * Paints the ring and moves it from one data set to the next. setData sets up the two ends and
 * restarts the controller, whose value changes trigger repaints; each paint works out the blended
 * values and arcs afresh, so no frame is stored.
 */
#include "widgets/donut/donut_chart.h"

#include <QPainter>
#include <QtMath>

#include "widgets/motion/animation_controller.h"
#include "widgets/theme/theme.h"

// Both sets start equal, so progress has no visible effect until setData. oldData_ must stay
// declared before data_: it copies the argument that data_ then moves from.
DonutChart::DonutChart(std::vector<DonutChartData> data, std::chrono::milliseconds duration,
                       QWidget* parent)
    : QWidget(parent),
      oldData_(data),
      data_(std::move(data)),
      controller_(new AnimationController(this, duration)) {
  connect(controller_, &AnimationController::valueChanged, this, [this] { update(); });
  onThemeChanged(this, [this] { update(); });
}

void DonutChart::setData(std::vector<DonutChartData> data) {
  oldData_ = std::move(data_);
  data_ = std::move(data);
  controller_->forward(0);
  update();
}

double DonutChart::progress() const {
  return controller_->value();
}

std::vector<DonutChartData> DonutChart::shownData() const {
  return interpolateDonut(oldData_, data_, controller_->value());
}

DonutRing DonutChart::ringNow() const {
  return donutRing(shownData(), QSizeF(size()), theme().ap(donut_metrics::kStrokeWidth));
}

void DonutChart::paintEvent(QPaintEvent*) {
  const DonutRing ring = ringNow();
  if (ring.arcs.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  const double r = ring.diameter / 2;
  const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
  for (const auto& arc : ring.arcs) {
    // Round caps reach half a stroke past each end of the arc, into the gap donutRing leaves.
    QPen pen(arc.color, theme().ap(donut_metrics::kStrokeWidth));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts sixteenths of a degree counter-clockwise; the arcs run clockwise.
    painter.drawArc(circle, qRound(-qRadiansToDegrees(arc.start) * 16),
                    qRound(-qRadiansToDegrees(arc.sweep) * 16));
  }
}
