#pragma once

// What a user can see of a dialog's content: a part counts as seen when it is
// shown, not empty, and lies whole inside the dialog's scrolling box, which
// itself lies inside the window.
//
//   EXPECT_TRUE(seenInDialog(errorLine, dialog));

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"

// The part's rectangle in its window's coordinates.
inline QRect rectInWindow(const QWidget* part) { return {part->mapTo(part->window(), QPoint()), part->size()}; }

inline bool seenInDialog(const QWidget* part, const CommonDialog* dialog) {
  if (!part || !dialog || !part->isVisible() || part->width() <= 0 || part->height() <= 0) return false;
  const QWidget* viewport = dialog->scrollArea()->viewport();
  const QRect box = rectInWindow(viewport);
  return dialog->window()->rect().contains(box) && box.contains(rectInWindow(part));
}

// How many pixels of `part`, as the window paints it, differ from `ground`
// (a text or a picture shows; an empty strip does not).
inline int paintedPixels(const QWidget* part, const QColor& ground) {
  const QImage shot = part->window()->grab(rectInWindow(part)).toImage();
  int painted = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) painted += shot.pixelColor(x, y).rgb() != ground.rgb();
  }
  return painted;
}

// Whether the keyboard focus on `part` shows (a ring): the window's picture of
// it holding the focus differs from its picture without. The focus goes back
// to it by Tab, as it came.
inline bool focusShows(QWidget* part) {
  if (!part || !part->hasFocus()) return false;
  const QImage focused = part->window()->grab(rectInWindow(part)).toImage();
  part->clearFocus();
  const QImage plain = part->window()->grab(rectInWindow(part)).toImage();
  part->setFocus(Qt::TabFocusReason);
  return focused != plain;
}

