#pragma once

// What a user can see of a dialog's content: a part counts as seen when it is
// shown, not empty, and lies whole inside the dialog's scrolling box, which
// itself lies inside the window.
//
//   EXPECT_TRUE(seenInDialog(errorLine, dialog));

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/state_layer.h"

// The part's rectangle in its window's coordinates.
inline QRect rectInWindow(const QWidget* part) { return {part->mapTo(part->window(), QPoint()), part->size()}; }

// Whether the user sees `part` whole: shown, and cut neither by any part that
// holds it (a scrolling box, a sheet) nor by the window's edge.
inline bool seenWhole(const QWidget* part) {
  if (!part || !part->isVisible() || part->width() <= 0 || part->height() <= 0) return false;
  const QWidget* window = part->window();
  const QRect box = rectInWindow(part);
  for (const QWidget* holder = part->parentWidget(); holder && holder != window; holder = holder->parentWidget()) {
    if (!rectInWindow(holder).contains(box)) return false;
  }
  return window->rect().contains(box);
}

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


// Whether a mark (the ring of the button Return presses, a keyboard ring)
// shows on a part: its picture with the mark, `marked`, differs from its
// picture without, `plain`, along the part's whole outline, in pixels that
// stand out at the contrast a focus mark needs (3:1). Each of the four sides,
// over the middle half of its length, has such a pixel within `reach` of the
// edge at almost every step: a faint veil, a mark at a few per cent of
// opacity or a changed spot inside the part does not count.
inline bool markShows(const QImage& marked, const QImage& plain, int reach = 8) {
  if (marked.isNull() || marked.size() != plain.size()) return false;
  const int w = marked.width();
  const int h = marked.height();
  const auto standsOut = [&](int x, int y) { return contrastOf(marked.pixelColor(x, y), plain.pixelColor(x, y)) >= 3.0; };
  // The share of steps along one side that find a standing-out pixel near its edge.
  const auto side = [&](bool horizontal, bool far) {
    const int length = horizontal ? w : h;
    const int depth = std::min(reach, horizontal ? h : w);
    int hits = 0;
    int steps = 0;
    for (int t = length / 4; t < length - length / 4; ++t) {
      ++steps;
      for (int d = 0; d < depth; ++d) {
        const int x = horizontal ? t : (far ? w - 1 - d : d);
        const int y = horizontal ? (far ? h - 1 - d : d) : t;
        if (standsOut(x, y)) {
          ++hits;
          break;
        }
      }
    }
    return steps == 0 ? 0.0 : static_cast<double>(hits) / steps;
  };
  constexpr double kAlong = 0.9;
  return side(true, false) >= kAlong && side(true, true) >= kAlong && side(false, false) >= kAlong &&
         side(false, true) >= kAlong;
}

// The window's picture of `part` (what the user sees of it, its parents' ground included).
inline QImage pictureOf(const QWidget* part) { return part->window()->grab(rectInWindow(part)).toImage(); }

// The window's picture of a rectangle of `part` (a painted item of a list).
inline QImage pictureOf(const QWidget* part, const QRect& rect) {
  return part->window()->grab(QRect(part->mapTo(part->window(), rect.topLeft()), rect.size())).toImage();
}

// The buttons under `root` whose state layer carries the Return key's mark.
inline std::vector<QAbstractButton*> markedButtons(const QWidget* root) {
  std::vector<QAbstractButton*> marked;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    const StateLayer* layer = StateLayer::of(button);
    if (layer && layer->has(StateLayer::marked) && button->isVisible()) marked.push_back(button);
  }
  return marked;
}

// Whether the mark on `button` stands out along its edge (3:1) from the
// button as it is without the mark (and without the keyboard's ring, which a
// focused button shows as its mark), as the window shows it.
inline bool markStandsOut(QAbstractButton* button) {
  StateLayer* layer = StateLayer::of(button);
  if (!layer || !layer->has(StateLayer::marked)) return false;
  const QImage marked = pictureOf(button);
  const bool focused = layer->has(StateLayer::focused);
  layer->setMarked(false);
  layer->setFocused(false);
  const QImage plain = pictureOf(button);
  layer->setFocused(focused);
  layer->setMarked(true);
  return markShows(marked, plain);
}

// Whether the keyboard's ring on the focused `part` stands out along its
// edge (3:1) from the part without the focus.
inline bool ringStandsOut(QWidget* part) {
  if (!part || !part->hasFocus()) return false;
  const QImage ringed = pictureOf(part);
  part->clearFocus();
  QCoreApplication::processEvents();
  const QImage plain = pictureOf(part);
  part->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  if (qEnvironmentVariableIsSet("DEBUG_MARKS")) {
    static int n = 0;
    ringed.save(QStringLiteral("/tmp/ring%1a.png").arg(n));
    plain.save(QStringLiteral("/tmp/ring%1b.png").arg(n));
    ++n;
  }
  return markShows(ringed, plain);
}


// What the window shows of `part` now, as it was painted on the screen (the
// window's backing store) once the paints pending now have run. A part that
// changed and was not painted again shows its old picture here, where a
// fresh picture (pictureOf) would show the new one.
inline QImage shownPictureOf(const QWidget* part) {
  QCoreApplication::processEvents();
  QWidget* window = part->window();
  const QRect r = rectInWindow(part);
  return window->screen()
      ->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Whether the screen shows `part` as it is now (no stale picture of it).
inline bool shownAsItIs(const QWidget* part) {
  return shownPictureOf(part) == pictureOf(part).convertToFormat(QImage::Format_RGB32);
}
