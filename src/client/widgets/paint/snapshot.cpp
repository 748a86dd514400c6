#include "widgets/paint/snapshot.h"

#include <QLayout>
#include <QWidget>

QPixmap snapshot(QWidget* widget, const QColor& ground) {
  if (!widget || widget->size().isEmpty()) return {};
  const qreal dpr = widget->devicePixelRatioF();
  QPixmap picture(widget->size() * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(ground);
  // Without DrawWindowBackground: the window colour stays out of the picture.
  widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

QPixmap snapshot(QWidget* widget, const QSize& size, const QColor& ground) {
  if (!widget) return {};
  widget->resize(size);
  widget->ensurePolished();
  if (widget->layout()) widget->layout()->activate();
  return snapshot(widget, ground);
}
