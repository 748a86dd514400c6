/*
 * Keeps one set of colours per brightness, built on first use, and picks between them on each
 * call. Only the search bar's background differs between the two.
 */
#include "widgets/theme/material_colors.h"

#include "widgets/theme/theme.h"

namespace {

MaterialColors materialSet(bool dark) {
  MaterialColors c;
  c.good = QColor::fromRgb(0xFF4CAF50);
  c.fair = QColor::fromRgb(0xFFC57F0A);
  c.bad = QColor::fromRgb(0xFFF44336);
  c.searchBar = QColor::fromRgb(dark ? 0xFF212121 : 0xFFFFFFFF);
  c.onSearchBar = QColor::fromRgb(0xFF9E9E9E);
  c.thumbOuter = QColor::fromRgba(0xFF000000);
  c.thumbInner = QColor::fromRgba(0xFFFFFFFF);
  // fromRgba() keeps the alpha byte, here 10 of 255 (about 4 %); fromRgb() would make this solid
  // black.
  c.thumbOutline = QColor::fromRgba(0x0A000000);
  return c;
}

}  // namespace

const MaterialColors& materialColors() {
  static const MaterialColors light = materialSet(false);
  static const MaterialColors dark = materialSet(true);
  return theme().isDark() ? dark : light;
}
