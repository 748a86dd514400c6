#include "widgets/effects/row_drag.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "widgets/effects/press_effects.h"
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
