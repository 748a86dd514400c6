#pragma once

// Sizes of the dashboard's cards (their row heights and the grid's gaps are
// in metrics.h). Lengths that follow the text scale are scaled where used.

namespace metrics {

// Between the parts of a card's rows (an icon and its title, a row and the next).
inline constexpr int kDashboardCardGap = 8;

// Outbound mode as radio rows: the column's room above and below, each row's
// insets beside its radio and label.
inline constexpr int kModeListTop = 12;
inline constexpr int kModeListBottom = 16;
inline constexpr int kModeRowLeft = 12;
inline constexpr int kModeRowRight = 16;
// Outbound mode as a segmented control: the room around it, and the strip in
// the mode's colour along the card's bottom edge (its height, its alpha of 255).
inline constexpr int kModeBarPadding = 12;
inline constexpr double kModeStripHeight = 8;
inline constexpr int kModeStripAlpha = 128;

// A quick option's bottom line ("options" and the switch): its room above,
// right and below (its left is the card's info inset).
inline constexpr int kQuickOptionsTop = 4;
inline constexpr int kQuickOptionsRight = 8;
inline constexpr int kQuickOptionsBottom = 8;

// Network detection: the info button's box and the room before it.
inline constexpr int kDetectionInfoGap = 2;
inline constexpr int kDetectionInfoIcon = 16;

// Traffic usage: the room above and below the donut, the legend's swatches
// (size, corners), the spacing of its lines, the room its words need beside
// the swatch, and the arrows before the figures.
inline constexpr int kTrafficDonutGap = 12;
inline constexpr int kTrafficSwatchWidth = 20;
inline constexpr int kTrafficSwatchHeight = 8;
inline constexpr double kTrafficSwatchRadius = 3;
inline constexpr int kTrafficLegendSpacing = 4;
inline constexpr int kTrafficLegendRoom = 24;
inline constexpr int kTrafficArrowSize = 14;

// The add sheet: the spacing of its grid and the room around it, and each
// card's plus button (its box, and how far it sticks out of the card).
inline constexpr int kDashboardSheetSpacing = 16;
inline constexpr int kDashboardPlusBox = 24;
inline constexpr int kDashboardPlusOverhang = 8;

}  // namespace metrics
