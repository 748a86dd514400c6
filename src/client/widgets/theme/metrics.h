#pragma once

// Every size, alpha and duration the widget library paints or animates with.
// Paint code names an entry here, never a raw number.

#include <QColor>
#include <chrono>

namespace metrics {

using Ms = std::chrono::milliseconds;

// Text scale: the user's factor is kept within these bounds.
inline constexpr double kMinTextScale = 0.8;
inline constexpr double kMaxTextScale = 1.4;

// Translucent variants of theme colours (alpha of 255).
inline constexpr int kAlpha10 = 15;
inline constexpr int kAlpha15 = 38;
inline constexpr int kAlpha38 = 97;
inline constexpr int kAlpha60 = 153;
inline constexpr int kAlpha80 = 204;
// State layers over pressed and hovered surfaces.
inline constexpr int kHoverAlpha = 20;
inline constexpr int kPressedAlpha = 31;
// The modal barrier: black at 38 %.
inline constexpr int kBarrierAlpha = 97;

// Page frame.
inline constexpr int kAppBarHeight = 56;
inline constexpr int kHeaderHeight = 40;
inline constexpr int kAppBarTitleLeft = 16;
inline constexpr int kIconButtonSize = 40;
inline constexpr int kIconSize = 24;
inline constexpr int kActionSpace = 4;
inline constexpr int kActionTrailingSpace = 8;
inline constexpr int kKeywordPadding = 16;
inline constexpr int kKeywordSpacing = 8;
inline constexpr int kFabMargin = 16;
inline constexpr int kFabSize = 56;
inline constexpr int kFabRadius = 16;
// App bar while searching.
inline constexpr QRgb kSearchBarDark = 0xFF212121;
inline constexpr QRgb kSearchBarLight = 0xFFFFFFFF;
inline constexpr QRgb kSearchBarIcon = 0xFF9E9E9E;

// Insets scaled by the text scale.
inline constexpr int kBaseInfoInset = 16;
inline constexpr int kListHeaderLeft = 16;
inline constexpr int kListHeaderTop = 24;
inline constexpr int kListHeaderRight = 8;
inline constexpr int kListHeaderBottom = 8;
// Dashboard card rows.
inline constexpr int kWidgetRowHeight = 96;
inline constexpr int kWidgetRowGap = 16;

// Dialogs.
inline constexpr int kDialogInsetFromView = 40;
inline constexpr int kDialogViewInsetY = 24;
inline constexpr int kDialogMaxContentWidth = 300;
inline constexpr int kDialogMaxContentHeight = 500;
inline constexpr int kDialogRadius = 28;
inline constexpr int kDialogPadding = 24;
inline constexpr int kDialogTitleGap = 16;
inline constexpr int kDialogActionsGap = 24;
inline constexpr int kDialogActionSpacing = 8;
inline constexpr int kButtonHeight = 40;
inline constexpr int kButtonPaddingX = 12;
inline constexpr int kButtonRadius = 20;
inline constexpr int kMessageWidth = 300;
inline constexpr int kMessageMaxHeight = 200;

// Scroll bars.
inline constexpr int kScrollBarThickness = 6;
inline constexpr int kScrollBarRadius = 6;

// Chips.
inline constexpr int kChipHeight = 32;
inline constexpr int kChipRadius = 8;
inline constexpr int kChipPaddingX = 8;
inline constexpr int kChipLabelPadding = 4;
inline constexpr int kChipIconSize = 18;

// Tooltips: how far above the point the toolkit's offset is undone.
inline constexpr int kTooltipOffset = 16;

// Indicators.
inline constexpr int kProgressHeight = 6;
inline constexpr int kSubscriptionBarGap = 8;
inline constexpr int kSubscriptionBottomGap = 4;
inline constexpr double kStarInnerRadiusRatio = 0.8;
inline constexpr double kStarPointRounding = 0.5;
inline constexpr double kStarValleyRounding = 0.1;
inline constexpr double kStarSquash = 0.5;
inline constexpr double kStarMinPoints = 3;
inline constexpr double kStarMaxPoints = 9;

// Press effects.
inline constexpr double kPressedScale = 0.95;
inline constexpr double kDragLift = 0.02;

// The common blur behind modal layers.
inline constexpr double kBlurSigma = 5.0;

// Durations.
inline constexpr Ms kFrameInterval{16};
inline constexpr Ms kLongPress{500};
inline constexpr Ms kDialogIn{150};
inline constexpr Ms kDialogOut{75};
inline constexpr Ms kMobilePageTransition{300};
inline constexpr Ms kDesktopPageTransition{200};
inline constexpr Ms kPressEffect{200};
inline constexpr Ms kExpandIcon{200};
inline constexpr Ms kScrollToEnd{200};
inline constexpr Ms kLoadingTurn{3000};
inline constexpr Ms kLoadingPoints{1000};
inline constexpr Ms kColorChange{200};
// Page transitions: how far the shared-axis pages slide.
inline constexpr int kSharedAxisShift = 30;
inline constexpr double kDialogStartScale = 0.8;

// Group icons from outside input.
inline constexpr qint64 kIconMaxBytes = 2 * 1024 * 1024;
inline constexpr int kIconAllocationLimitMb = 64;
inline constexpr std::chrono::hours kIconValidity{24 * 7};
inline constexpr Ms kIconTimeout{30000};

}  // namespace metrics
