#include "widgets/paint/snapshot.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

#include "widgets/theme/theme.h"

namespace {

// Lays out a subtree that is not shown (or not yet laid out since a change),
// deepest first, so each box measures children that have already taken their
// new size (a new text scale climbs one level per round of events otherwise).
void layOutDeep(QWidget* widget) {
  const auto children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    if (!child->isWindow() && !child->isHidden()) layOutDeep(child);
  }
  if (widget->layout()) widget->layout()->activate();
}

}  // namespace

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
  layOutDeep(widget);
  return snapshot(widget, ground);
}

void retakeOnThemeChange(QObject* owner, std::function<void()> retake) {
  auto pending = std::make_shared<bool>(false);
  QObject::connect(&theme(), &Theme::changed, owner, [owner, pending, retake = std::move(retake)] {
    if (*pending) return;
    *pending = true;
    QTimer::singleShot(0, owner, [pending, retake] {
      *pending = false;
      retake();
    });
  });
}
