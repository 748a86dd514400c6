#include "widgets/motion/snapshot_host.h"

#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "widgets/paint/snapshot.h"
#include "widgets/theme/theme.h"

namespace {

// The child's picture on a transparent ground (its own background only where it paints one).
QPixmap pictureOf(QWidget* child) { return snapshot(child); }

}  // namespace

SnapshotHost::SnapshotHost(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
  }
  // A hidden child cannot ask for its new size itself.
  connect(&theme(), &Theme::changed, this, [this] {
    if (isShowingSnapshot()) updateGeometry();
    retakeLater();
  });
}

void SnapshotHost::setTransform(const SnapshotTransform& transform) {
  if (transform == transform_) return;
  const bool wasIdentity = transform_.isIdentity();
  transform_ = transform;
  if (!child_) return;
  if (transform_.isIdentity()) {
    snapshot_ = {};
    child_->show();
  } else if (wasIdentity) {
    child_->setGeometry(rect());
    child_->ensurePolished();
    if (child_->layout()) child_->layout()->activate();
    snapshot_ = pictureOf(child_);
    child_->hide();
  }
  update();
}

QSize SnapshotHost::sizeHint() const { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }
QSize SnapshotHost::minimumSizeHint() const {
  return child_ ? child_->minimumSizeHint() : QWidget::minimumSizeHint();
}

void SnapshotHost::resizeEvent(QResizeEvent* event) {
  if (child_) child_->setGeometry(QRect(QPoint(), event->size()));
  // Grabbing here would resize again.
  retakeLater();
}

bool SnapshotHost::event(QEvent* event) {
  // The child asks for another size (a theme change): the host does, as its
  // size. A child's layout asks on every pass, changed or not; passing on an
  // unchanged one would have the holder lay the host out again, which may pass
  // the child's layout again, and so on while nothing changes.
  if (event->type() == QEvent::LayoutRequest && child_) {
    const std::pair hints(child_->sizeHint(), child_->minimumSizeHint());
    if (hints != reportedHints_) {
      reportedHints_ = hints;
      updateGeometry();
    }
  }
  return QWidget::event(event);
}

void SnapshotHost::retakeLater() {
  if (!isShowingSnapshot() || !child_) return;
  // Once the event is done (and the child has taken a theme change).
  QTimer::singleShot(0, this, [this] {
    if (!isShowingSnapshot() || !child_) return;
    if (child_->layout()) child_->layout()->activate();
    snapshot_ = pictureOf(child_);
    update();
  });
}

void SnapshotHost::paintTransformed(QPainter& painter, const QPixmap& pixmap, const QRectF& rect,
                                    const SnapshotTransform& transform) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(painter.opacity() * transform.opacity);
  const QPointF c = rect.center();
  painter.translate(c + transform.offset);
  painter.rotate(transform.rotationDegrees);
  painter.scale(transform.scale, transform.scale);
  painter.translate(-c);
  painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
  painter.restore();
}

void SnapshotHost::paintEvent(QPaintEvent*) {
  if (!isShowingSnapshot() || snapshot_.isNull()) return;
  QPainter painter(this);
  paintTransformed(painter, snapshot_, QRectF(rect()), transform_);
}
