#pragma once

// Sheets: the hairline along the edge that faces the page, when a sheet has one.

namespace metrics {

inline constexpr double kSheetEdgeWidth = 1.0;

}  // namespace metrics
