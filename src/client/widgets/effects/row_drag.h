#pragma once

// The gesture, the arithmetic and the lifted picture shared by painted lists
// whose rows are reordered by a long press and a drag.
//
//   const int slot = restingSlot(i, dragIndex, dropIndex);       // where row i lies meanwhile
//   dropIndex = dropIndexAt(pointerTop, rowHeight(), count);
//   bar->setValue(bar->value() + autoScrollStep(y, viewportHeight));
//   paintLifted(painter, rect, [&](const QRect& r) { paintRow(painter, index, r); });
//   painted = paintReorderableRows(painter, {first, last, dragIndex, dropIndex, liftedTop},
//                                  [&](int slot) { return rowRect(slot); }, paintRow);

#include <QObject>
#include <QWidget>
#include <QPoint>
#include <QRect>
#include <functional>

class QPainter;
class Ticker;

// The slot row `index` lies in while row `dragIndex` is lifted towards `dropIndex`:
// the rows between them make room for it.
[[nodiscard]] int restingSlot(int index, int dragIndex, int dropIndex);
// The index a lifted row whose top stands `top` below the first row's lands on.
[[nodiscard]] int dropIndexAt(int top, int rowHeight, int count);
// The scroll step while a lifted row's pointer stands at `y` of a viewport
// `height` high: up near the top edge, down near the bottom, none between.
[[nodiscard]] int autoScrollStep(int y, int height);
// Paints a lifted row, raised about its centre.
void paintLifted(QPainter& painter, const QRect& rect, const std::function<void(const QRect&)>& paintRow);

// The rows first..last of a reorderable list, each in its resting slot, and the
// lifted row (when one is dragged) on top with its top at `liftedTop`.
struct ReorderPaint {
  int first;
  int last;
  int dragIndex;  // -1: none lifted
  int dropIndex;
  int liftedTop;
};
// Returns how many rows it painted.
int paintReorderableRows(QPainter& painter, const ReorderPaint& rows, const std::function<QRect(int slot)>& rowRect,
                         const std::function<void(int index, const QRect& rect, bool lifted)>& paintRow);

// The press, long press, drag and release of a painted list's rows. A long
// press on a row lifts it, moving the pointer carries it (scrolling near the
// edges) and releasing drops it; a press released on its row without moving
// away is a tap. The owning widget forwards its mouse events and paints the
// rows with paintState().
//
//   reorder_ = new RowReorder(this, {.count = ..., .indexAt = ..., .rowRect = ..., .repaint = ...,
//                                    .scroll = ..., .dropped = ...});
//   void mousePressEvent(e)   { reorder_->press(pos); }
//   void mouseMoveEvent(e)    { reorder_->move(pos); }
//   void mouseReleaseEvent(e) { if (const int i = reorder_->release(pos); i >= 0) tapped(i); }
class RowReorder final : public QObject {
 public:
  struct Rows {
    std::function<int()> count;
    // The row under a point (-1: none), in the coordinates of the mouse events.
    std::function<int(const QPoint& pos)> indexAt;
    // Where a row lies at rest, in the same coordinates.
    std::function<QRect(int index)> rowRect;
    std::function<void()> repaint;
    // One step of scrolling while a row is lifted; false when there is nothing to scroll.
    std::function<bool()> scroll;
    // A drop: newIndex counted before the row is taken out.
    std::function<void(int oldIndex, int newIndex)> dropped;
    // Optional: the pressed row changed (-1: none), and a row was lifted.
    std::function<void(int index)> pressChanged;
    std::function<void()> lifted;
  };

  RowReorder(QObject* owner, Rows rows);

  // A left press at `pos`; `liftable`: a long press lifts the row.
  void press(const QPoint& pos, bool liftable = true);
  // Returns whether the move carried a lifted row.
  bool move(const QPoint& pos);
  // Returns the row tapped (-1: none, or a row was dropped).
  int release(const QPoint& pos);
  // The rows changed: a lifted or pressed row that is gone is let go.
  void rowsChanged();
  // The rows moved under the pointer while one is lifted (the pointer moving
  // `pointerShift` with them): the drop place follows.
  void scrolled(int pointerShift = 0);

  [[nodiscard]] bool isDragging() const { return dragIndex_ >= 0; }
  [[nodiscard]] int dragIndex() const { return dragIndex_; }
  [[nodiscard]] int dropIndex() const { return dropIndex_; }
  [[nodiscard]] int pressIndex() const { return pressIndex_; }
  [[nodiscard]] QPoint pointer() const { return pointer_; }
  // The rows first..last to paint with paintReorderableRows().
  [[nodiscard]] ReorderPaint paintState(int first, int last) const;

 private:
  void setPressIndex(int index);
  void lift();
  void updateDrop();

  Rows rows_;
  Ticker* longPress_;
  Ticker* scroller_;
  int pressIndex_ = -1;
  QPoint pressPos_;
  QPoint pointer_;
  int grabOffset_ = 0;
  int dragIndex_ = -1;
  int dropIndex_ = -1;
  bool pressCancelled_ = false;
};

// The keyboard on a painted list of rows: the list is one Tab stop whose
// current row shows the keyboard's ring. Up and Down, Home and End, Page Up
// and Page Down move the current row; Space selects it (its check box),
// Return presses it (as a click does), Delete removes it (a list with a
// selection removes the selection, as its delete button does: the owner's
// `remove` decides), and Ctrl+Up or Ctrl+Down move it one place (as a long
// press and drag does). A click on a row makes it the current one. Actions
// the list does not offer are left out.
//
//   keys_ = new RowKeys(this, {.count = ..., .show = ..., .press = ...});
//   if (keys_->ringShown() && i == keys_->current()) StateLayer::paintRing(...);
class RowKeys final : public QObject {
 public:
  struct Rows {
    std::function<int()> count;
    // Brings a row into view (scrolling what holds the list) and repaints the list.
    std::function<void(int index)> show;
    // How many rows a page holds.
    std::function<int()> pageRows;
    std::function<void(int index)> select;
    std::function<void(int index)> press;
    // The Delete key on a row: that row, or the list's selection while it has one.
    std::function<void(int index)> remove;
    // newIndex as a drop reports it: counted before the row is taken out.
    std::function<void(int oldIndex, int newIndex)> reorder;
  };

  RowKeys(QWidget* list, Rows rows);

  // The current row (-1: none).
  [[nodiscard]] int current() const { return current_; }
  // Makes `index` current (a click on it), without showing it.
  void setCurrent(int index);
  [[nodiscard]] bool ringShown() const;
  // The rows changed: the current row stays within them; the list is a Tab
  // stop only while it has rows.
  void rowsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool key(class QKeyEvent* event);
  void moveTo(int index);

  QWidget* list_;
  Rows rows_;
  class FocusRing* ring_;
  int current_ = -1;
};
