#include "widgets/effects/row_drag.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "widgets/effects/press_effects.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"

int restingSlot(int index, int dragIndex, int dropIndex) {
  if (dragIndex < 0) return index;
  if (dragIndex < dropIndex && index > dragIndex && index <= dropIndex) return index - 1;
  if (dropIndex < dragIndex && index >= dropIndex && index < dragIndex) return index + 1;
  return index;
}

int dropIndexAt(int top, int rowHeight, int count) {
  if (count <= 0 || rowHeight <= 0) return 0;
  return std::clamp(static_cast<int>(std::lround(static_cast<double>(top) / rowHeight)), 0, count - 1);
}

int autoScrollStep(int y, int height) {
  if (y < metrics::kAutoScrollEdge) return -metrics::kAutoScrollStep;
  if (y > height - metrics::kAutoScrollEdge) return metrics::kAutoScrollStep;
  return 0;
}

void paintLifted(QPainter& painter, const QRect& rect, const std::function<void(const QRect&)>& paintRow) {
  painter.save();
  const SnapshotTransform lift = commonProxyDecorator(1);
  const QPointF centre = QRectF(rect).center();
  painter.translate(centre);
  painter.scale(lift.scale, lift.scale);
  painter.translate(-centre);
  paintRow(rect);
  painter.restore();
}

int paintReorderableRows(QPainter& painter, const ReorderPaint& rows, const std::function<QRect(int slot)>& rowRect,
                         const std::function<void(int index, const QRect& rect, bool lifted)>& paintRow) {
  int painted = 0;
  for (int i = rows.first; i <= rows.last; ++i) {
    if (i == rows.dragIndex) continue;
    paintRow(i, rowRect(restingSlot(i, rows.dragIndex, rows.dropIndex)), false);
    ++painted;
  }
  if (rows.dragIndex >= 0) {
    QRect r = rowRect(rows.dragIndex);
    r.moveTop(rows.liftedTop);
    paintLifted(painter, r, [&](const QRect& at) { paintRow(rows.dragIndex, at, true); });
    ++painted;
  }
  return painted;
}

RowReorder::RowReorder(QObject* owner, Rows rows) : QObject(owner), rows_(std::move(rows)) {
  longPress_ = new Ticker(this, [this](double elapsed) {
    if (elapsed >= static_cast<double>(metrics::kLongPress.count())) {
      longPress_->stop();
      lift();
    }
  });
  scroller_ = new Ticker(this, [this](double) {
    if (!isDragging() || !rows_.scroll()) scroller_->stop();
  });
}

void RowReorder::setPressIndex(int index) {
  pressIndex_ = index;
  if (rows_.pressChanged) rows_.pressChanged(index);
}

void RowReorder::press(const QPoint& pos, bool liftable) {
  pressPos_ = pos;
  pointer_ = pos;
  setPressIndex(rows_.indexAt(pos));
  pressCancelled_ = false;
  if (pressIndex_ >= 0 && liftable) longPress_->start();
}

bool RowReorder::move(const QPoint& pos) {
  pointer_ = pos;
  if (isDragging()) {
    updateDrop();
    if (!scroller_->isActive()) scroller_->start();
    rows_.repaint();
    return true;
  }
  if (pressIndex_ >= 0 && (pointer_ - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
    pressCancelled_ = true;
    longPress_->stop();
  }
  return false;
}

int RowReorder::release(const QPoint& pos) {
  longPress_->stop();
  scroller_->stop();
  pointer_ = pos;
  if (isDragging()) {
    updateDrop();
    const int from = dragIndex_;
    const int to = dropIndex_;
    dragIndex_ = -1;
    dropIndex_ = -1;
    rows_.repaint();
    // The owner may change the rows (and go) at once: nothing of this is touched after.
    if (from != to && rows_.dropped) rows_.dropped(from, to > from ? to + 1 : to);
    return -1;
  }
  const int index = pressIndex_;
  setPressIndex(-1);
  if (pressCancelled_ || index < 0 || index != rows_.indexAt(pointer_)) return -1;
  return index;
}

void RowReorder::rowsChanged() {
  const int n = rows_.count();
  if (dragIndex_ >= n) {
    dragIndex_ = -1;
    dropIndex_ = -1;
  }
  if (pressIndex_ >= n) setPressIndex(-1);
}

void RowReorder::scrolled(int pointerShift) {
  if (!isDragging()) return;
  pointer_.ry() += pointerShift;
  updateDrop();
}

ReorderPaint RowReorder::paintState(int first, int last) const {
  return {first, last, dragIndex_, dropIndex_, pointer_.y() - grabOffset_};
}

void RowReorder::lift() {
  if (pressIndex_ < 0 || pressIndex_ >= rows_.count()) return;
  dragIndex_ = pressIndex_;
  dropIndex_ = pressIndex_;
  grabOffset_ = pressPos_.y() - rows_.rowRect(dragIndex_).top();
  setPressIndex(-1);
  if (rows_.lifted) rows_.lifted();
  rows_.repaint();
}

void RowReorder::updateDrop() {
  const QRect first = rows_.rowRect(0);
  dropIndex_ = dropIndexAt(pointer_.y() - grabOffset_ - first.top(), first.height(), rows_.count());
}
