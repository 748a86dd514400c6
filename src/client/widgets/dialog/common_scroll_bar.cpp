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
  // The length is the minimum a thumb needs; the scroll area stretches it.
  const int length = metrics::kScrollBarThickness * 4;
  return orientation() == Qt::Vertical ? QSize(metrics::kScrollBarThickness, length)
                                       : QSize(length, metrics::kScrollBarThickness);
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
  // The thumb where the style hit-tests it, so dragging matches the picture.
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRectF thumb(style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this));
  QColor color = scheme.onSurfaceVariant;
  color.setAlpha(active || thumbAlways_ ? metrics::kAlpha60 : metrics::kAlpha38);
  QPainterPath path;
  path.addRoundedRect(thumb, radius, radius);
  painter.fillPath(path, color);
}
