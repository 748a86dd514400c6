#pragma once

// Colours of the Material screens that the scheme does not make: what a reading
// says (a proxy's delay, the kernel's status), the app bar while searching, and
// the marks drawn over any colour (the palette wheel's thumbs, the segmented
// control's thumb outline). Read them at paint time, like the scheme:
//
//   painter.setPen(materialColors().good);

#include <QColor>

struct MaterialColors {
  // A good reading (a quick delay, the kernel-status chip when connected), a
  // middling one (a slow delay) and a bad one (a timed-out delay).
  QColor good;
  QColor fair;
  QColor bad;
  // The app bar while searching and the icons on it.
  QColor searchBar;
  QColor onSearchBar;
  // The palette wheel's thumbs: a dark ring around a light one, seen on any hue.
  QColor thumbOuter;
  QColor thumbInner;
  // The faint outline under the segmented control's sliding thumb.
  QColor thumbOutline;
};

// The set for the theme's brightness now.
[[nodiscard]] const MaterialColors& materialColors();
