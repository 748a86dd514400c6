#include "widgets/dialog/common_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

CommonScrollBar::CommonScrollBar(Qt::Orientation orientation, QWidget* parent, bool trackAlways, bool thumbAlways)
    : QScrollBar(orientation, parent), trackAlways_(trackAlways), thumbAlways_(thumbAlways) {}

QSize CommonScrollBar::sizeHint() const {
  return orientation() == Qt::Vertical ? QSize(metrics::kScrollBarThickness, 0)
                                       : QSize(0, metrics::kScrollBarThickness);
}

void CommonScrollBar::install(QAbstractScrollArea* area, bool trackAlways, bool thumbAlways) {
  area->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, area, trackAlways, thumbAlways));
  area->setHorizontalScrollBar(new CommonScrollBar(Qt::Horizontal, area, trackAlways, thumbAlways));
}

void CommonScrollBar::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QScrollBar::enterEvent(event);
}

void CommonScrollBar::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QScrollBar::leaveEvent(event);
}

void CommonScrollBar::paintEvent(QPaintEvent*) {
  if (maximum() <= minimum()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const double radius = metrics::kScrollBarRadius / 2.0;
  const bool active = hovered_ || isSliderDown();
  if (trackAlways_ || active) {
    QColor track = scheme.onSurface;
    track.setAlpha(metrics::kAlpha10);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, track);
  }
  QStyleOptionSlider option;
  initStyleOption(&option);
  const double range = maximum() - minimum() + pageStep();
  const bool vertical = orientation() == Qt::Vertical;
  const double length = vertical ? height() : width();
  const double thumbLength = std::max<double>(metrics::kScrollBarThickness * 4, length * pageStep() / range);
  const double start = (length - thumbLength) * (value() - minimum()) / std::max(1, maximum() - minimum());
  const QRectF thumb = vertical ? QRectF(0, start, width(), thumbLength) : QRectF(start, 0, thumbLength, height());
  QColor color = scheme.onSurfaceVariant;
  color.setAlpha(active || thumbAlways_ ? metrics::kAlpha60 : metrics::kAlpha38);
  QPainterPath path;
  path.addRoundedRect(thumb, radius, radius);
  painter.fillPath(path, color);
}
