#pragma once

// Sizes and durations of the proxies screens. Paint code names an
// entry here, never a raw number.

#include "widgets/theme/metrics.h"

namespace proxies {

using metrics::Ms;

// Grid and list.
inline constexpr int kGap = 8;
inline constexpr int kInset = 16;
inline constexpr int kGridBottomInset = 96;
inline constexpr int kStickyBottomInset = 8;
// The room left under a header brought into view from below.
inline constexpr int kRevealPadding = 24;

// Cards.
inline constexpr int kCardPaddingX = 12;
inline constexpr int kCardNameGap = 8;
inline constexpr int kCardDescGap = 6;
// getItemHeight: 2×M + S + 28, min M + S + 28, expand adds L + 6.
inline constexpr int kCardExtra = 28;
inline constexpr int kExpandExtra = 6;
inline constexpr int kDelayWarnFrom = 600;
inline constexpr double kSpinnerStroke = 2;
inline constexpr int kBadgeInset = 8;
inline constexpr int kBadgePadding = 4;
inline constexpr int kBadgeIconSize = 12;

// List headers: T + M + 26.
inline constexpr int kHeaderExtra = 26;
inline constexpr double kHeaderRadius = 18;
inline constexpr int kHeaderPaddingX = 16;
inline constexpr int kHeaderPaddingY = 12;
inline constexpr int kHeaderTitleGap = 4;
inline constexpr int kHeaderIconGap = 16;
inline constexpr int kHeaderIconRadius = 12;
inline constexpr int kHeaderIconInside = 6;
inline constexpr int kHeaderIconOnlyShrink = 8;
inline constexpr int kLocateIconSize = 19;
inline constexpr int kTestIconSize = 20;
inline constexpr int kExpandIconSize = 24;
inline constexpr int kSmallButtonPadding = 2;
inline constexpr int kButtonGapSmall = 2;
inline constexpr int kButtonGapLarge = 6;

// Tab bar: the more button's room, and where its gradient turns solid.
inline constexpr int kTabMoreRoom = 16;
inline constexpr int kMoreButtonWidth = 48;
inline constexpr double kMoreFadeStop = 0.5;

// Motion.
inline constexpr Ms kScrollToSelected{300};
inline constexpr Ms kDelayButton{400};
inline constexpr int kMobileMenuShift = 0;
inline constexpr int kDesktopMenuShift = 20;

}  // namespace proxies
