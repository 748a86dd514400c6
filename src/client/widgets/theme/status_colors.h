#pragma once

// Colours of order states on the account's payment pages, by brightness:
// awaiting payment (amber), paid (green) and offset against another order (slate):
// the account palette's pending, positive and upload colours.

#include <QColor>

struct StatusColors {
  QColor amber;
  QColor paid;
  QColor slate;
};

// The set for the theme's brightness now.
[[nodiscard]] StatusColors statusColors();
