/*
 * Renders widgets into pixmaps over a chosen ground, settles their layouts beforehand where a size
 * is given, and gathers bursts of theme changes into a single retake.
 */
#include "widgets/paint/snapshot.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

#include "widgets/theme/theme.h"

void layOutNow(QWidget* widget) {
  // Deepest first: each box measures children that have taken their new size.
  const auto children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    if (!child->isWindow() && !child->isHidden()) layOutNow(child);
  }
  if (widget->layout()) widget->layout()->activate();
}

QPixmap snapshot(QWidget* widget, const QColor& ground) {
  if (!widget || widget->size().isEmpty()) return {};
  const qreal dpr = widget->devicePixelRatioF();
  // Sized in device pixels, so the picture stays sharp on scaled screens.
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
  // Polishing can change fonts and thus size hints, so it precedes the layout.
  widget->ensurePolished();
  layOutNow(widget);
  return snapshot(widget, ground);
}

void retakeOnThemeChange(QObject* owner, std::function<void()> retake) {
  // Both lambdas share this flag, so it must live on the heap.
  auto pending = std::make_shared<bool>(false);
  QObject::connect(&theme(), &Theme::changed, owner, [owner, pending, retake = std::move(retake)] {
    if (*pending) return;
    *pending = true;
    // Runs from the event loop, after the current change has been delivered; with owner as context
    // it is dropped if owner dies first.
    QTimer::singleShot(0, owner, [pending, retake] {
      *pending = false;
      retake();
    });
  });
}
