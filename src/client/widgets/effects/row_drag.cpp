/*
 * Reorders the rows of a self-painted list by long press and drag, and drives the same list from
 * the keyboard. A press starts a ticker that lifts the row, moves recompute the drop place from
 * the pointer, and the release reports the drop or a tap; painting reads the same indices to make
 * room for the lifted row. Both classes hold row indices and reach the rows through callbacks, so
 * the owner has to call rowsChanged() when the number of rows changes.
 */
#include "widgets/effects/row_drag.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "widgets/effects/press_effects.h"
#include "widgets/effects/state_layer.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"

// Dragging row 1 to 3 puts rows 2 and 3 in slots 1 and 2; dragging row 3 to 1 puts rows 1 and 2 in
// slots 2 and 3. The dragged row keeps its own slot here, as it is painted apart.
int restingSlot(int index, int dragIndex, int dropIndex) {
  if (dragIndex < 0) return index;
  if (dragIndex < dropIndex && index > dragIndex && index <= dropIndex) return index - 1;
  if (dropIndex < dragIndex && index >= dropIndex && index < dragIndex) return index + 1;
  return index;
}

// Rounds to the nearest slot: with rows 40 high, a top of 59 gives 1 and 60 gives 2. The early
// return avoids a division by zero and a clamp whose upper bound would be -1.
int dropIndexAt(int top, int rowHeight, int count) {
  if (count <= 0 || rowHeight <= 0) return 0;
  return std::clamp(static_cast<int>(std::lround(static_cast<double>(top) / rowHeight)), 0, count - 1);
}

int autoScrollStep(int y, int height) {
  // Tested first, so in a viewport too low for two separate edges the upper one wins.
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
  // Painted last to lie over its neighbours, and also when its index is outside first..last: rows
  // 5 to 9 with row 2 lifted make six painted rows.
  if (rows.dragIndex >= 0) {
    QRect r = rowRect(rows.dragIndex);
    r.moveTop(rows.liftedTop);
    paintLifted(painter, r, [&](const QRect& at) { paintRow(rows.dragIndex, at, true); });
    ++painted;
  }
  return painted;
}

// The callbacks count, indexAt, rowRect, repaint and scroll are called without a test and have to
// be set.
RowReorder::RowReorder(QObject* owner, Rows rows) : QObject(owner), rows_(std::move(rows)) {
  longPress_ = new Ticker(this, [this](double elapsed) {
    if (elapsed >= static_cast<double>(metrics::kLongPress.count())) {
      longPress_->stop();
      lift();
    }
  });
  scroller_ = new Ticker(this, [this](double) {
    // Stops itself once there is nothing to scroll; the next move() of the drag starts it again.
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
  // A row that is not liftable can still be tapped.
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
  // Moving this far rules out both the lift and the tap, even if the pointer comes back. The
  // pressed row stays reported until the release.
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
    // The release may come at a point no move reported.
    updateDrop();
    // Copied because the state is cleared before the callbacks run. Dropping row 1 on slot 3
    // reports (1, 4), as the row still counts itself; dropping row 3 on slot 1 reports (3, 1).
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
  // Needed where positions are relative to the content: the row rectangles then stay put and the
  // pointer moves. Relative to the viewport, the rectangles move and the shift is 0.
  pointer_.ry() += pointerShift;
  updateDrop();
}

ReorderPaint RowReorder::paintState(int first, int last) const {
  return {first, last, dragIndex_, dropIndex_, pointer_.y() - grabOffset_};
}

void RowReorder::lift() {
  // The rows may have changed while the ticker ran.
  if (pressIndex_ < 0 || pressIndex_ >= rows_.count()) return;
  dragIndex_ = pressIndex_;
  dropIndex_ = pressIndex_;
  // Keeps the grabbed point under the pointer: a press at y 130 on a row whose top is 120 gives
  // 10, so a pointer at 200 paints the row's top at 190.
  grabOffset_ = pressPos_.y() - rows_.rowRect(dragIndex_).top();
  setPressIndex(-1);
  if (rows_.lifted) rows_.lifted();
  rows_.repaint();
}

// Takes the first row's height for the whole list, so the rows must be equally high and lie
// without gaps.
void RowReorder::updateDrop() {
  const QRect first = rows_.rowRect(0);
  dropIndex_ = dropIndexAt(pointer_.y() - grabOffset_ - first.top(), first.height(), rows_.count());
}

RowKeys::RowKeys(QWidget* list, Rows rows) : QObject(list), list_(list), rows_(std::move(rows)) {
  // By a guard: the ring also changes while the list (and this) is being destroyed.
  ring_ = FocusRing::track(list, [self = QPointer<RowKeys>(this)] {
    if (!self) return;
    // Brought by the keyboard: the current row comes into view with its ring.
    if (self->ring_->shown() && self->current_ >= 0 && self->rows_.show) self->rows_.show(self->current_);
    self->list_->update();
  });
  // Qt runs the filter installed last first. This one therefore sets the current row on FocusIn
  // before the ring's filter calls back and asks for it.
  list->installEventFilter(this);
  rowsChanged();
}

bool RowKeys::ringShown() const { return ring_->shown() && current_ >= 0; }

void RowKeys::setCurrent(int index) {
  const int n = rows_.count();
  // Callers may pass an index out of range, as moving by a page near either end does.
  current_ = n == 0 ? -1 : std::clamp(index, 0, n - 1);
}

void RowKeys::rowsChanged() {
  const int n = rows_.count();
  if (current_ >= n) current_ = n - 1;
  // No rows: no Tab stop that would show nothing and do nothing.
  list_->setFocusPolicy(n > 0 ? Qt::StrongFocus : Qt::NoFocus);
}

void RowKeys::moveTo(int index) {
  setCurrent(index);
  if (current_ >= 0 && rows_.show) rows_.show(current_);
  list_->update();
}

bool RowKeys::key(QKeyEvent* event) {
  const int n = rows_.count();
  if (n == 0) return false;
  // Keypad arrows and the keypad's Enter carry this modifier and count as plain keys.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int k = event->key();
  const bool plain = modifiers == Qt::NoModifier;
  const bool moving = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End ||
                      k == Qt::Key_PageUp || k == Qt::Key_PageDown;
  const bool reordering = modifiers == Qt::ControlModifier && (k == Qt::Key_Up || k == Qt::Key_Down);
  const bool acting = plain && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Delete);
  if (!(plain && moving) && !reordering && !acting) return false;
  // Brings the ring up on a list that got its focus by a click.
  ring_->keyboardUsed();
  if (current_ < 0) {
    // The first key shows where the keyboard is.
    moveTo(0);
    return true;
  }
  const int page = std::max(1, rows_.pageRows ? rows_.pageRows() : 1);
  if (reordering) {
    if (!rows_.reorder) return true;
    const bool down = k == Qt::Key_Down;
    const int from = current_;
    if ((down && from + 1 >= n) || (!down && from == 0)) return true;
    // Moving row 2 down reports (2, 4) and makes 3 current; moving it up reports (2, 1) and makes
    // 1 current.
    rows_.reorder(from, down ? from + 2 : from - 1);
    moveTo(down ? from + 1 : from - 1);
    return true;
  }
  switch (k) {
    case Qt::Key_Up:
      moveTo(current_ - 1);
      break;
    case Qt::Key_Down:
      moveTo(current_ + 1);
      break;
    case Qt::Key_Home:
      moveTo(0);
      break;
    case Qt::Key_End:
      moveTo(n - 1);
      break;
    case Qt::Key_PageUp:
      moveTo(current_ - page);
      break;
    case Qt::Key_PageDown:
      moveTo(current_ + page);
      break;
    default: {
      // A held Delete removes one row, not a row per repeat.
      if (event->isAutoRepeat()) return true;
      // The action may change the rows (and this list) at once.
      const int index = current_;
      if (k == Qt::Key_Space) {
        if (rows_.select) rows_.select(index);
      } else if (k == Qt::Key_Delete) {
        if (rows_.remove) rows_.remove(index);
      } else if (rows_.press) {
        rows_.press(index);
      }
      break;
    }
  }
  return true;
}

bool RowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_) return false;
  if (event->type() == QEvent::KeyPress) return key(static_cast<QKeyEvent*>(event));
  if (event->type() == QEvent::FocusIn && current_ < 0 && rows_.count() > 0) setCurrent(0);
  return false;
}
