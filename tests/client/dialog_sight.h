#pragma once

// What a user can see of a dialog's content: a part counts as seen when it is
// shown, not empty, and lies whole inside the dialog's scrolling box, which
// itself lies inside the window.
//
//   EXPECT_TRUE(seenInDialog(errorLine, dialog));

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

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

// WCAG's relative luminance of a colour and the contrast ratio of two.
inline double luminanceOf(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastOf(const QColor& a, const QColor& b) {
  const double la = luminanceOf(a);
  const double lb = luminanceOf(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether the keyboard focus on `part` shows (a ring): the window's picture of
// it holding the focus differs from its picture without in pixels that stand
// out, at the contrast a focus mark needs (3:1), and in more of them than a
// stray edge (at least as many as the part's shorter side). The focus goes back
// to it by Tab, as it came.
inline bool focusShows(QWidget* part) {
  if (!part || !part->hasFocus()) return false;
  const QImage focused = part->window()->grab(rectInWindow(part)).toImage();
  part->clearFocus();
  const QImage plain = part->window()->grab(rectInWindow(part)).toImage();
  part->setFocus(Qt::TabFocusReason);
  if (focused.size() != plain.size()) return false;
  int standingOut = 0;
  for (int y = 0; y < focused.height(); ++y) {
    for (int x = 0; x < focused.width(); ++x)
      standingOut += contrastOf(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 3.0;
  }
  return standingOut >= std::min(focused.width(), focused.height());
}

