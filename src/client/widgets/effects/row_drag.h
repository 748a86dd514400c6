#pragma once

// The arithmetic and the lifted picture shared by painted lists whose rows are
// reordered by a long press and a drag.
//
//   const int slot = restingSlot(i, dragIndex, dropIndex);       // where row i lies meanwhile
//   dropIndex = dropIndexAt(pointerTop, rowHeight(), count);
//   bar->setValue(bar->value() + autoScrollStep(y, viewportHeight));
//   paintLifted(painter, rect, [&](const QRect& r) { paintRow(painter, index, r); });
//   painted = paintReorderableRows(painter, {first, last, dragIndex, dropIndex, liftedTop},
//                                  [&](int slot) { return rowRect(slot); }, paintRow);

#include <QRect>
#include <functional>

class QPainter;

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
