#pragma once

// Sizes, alphas and durations of the cards, rows, setting cards, empty states
// and transitions. Paint code names an entry here, never a raw number.

#include "widgets/theme/metrics.h"

namespace parts {

using metrics::Ms;

// Cards.
inline constexpr double kCardRadius = 14;
inline constexpr int kCardIconSize = 20;
inline constexpr int kCardBorder = 1;
inline constexpr int kInfoGap = 8;
inline constexpr int kInfoActionsExtra = 16;
inline constexpr int kInfoActionsInset = 8;
inline constexpr int kSelectIconSize = 16;
inline constexpr int kSelectIconPadding = 4;

// Transition boxes.
inline constexpr Ms kSwitcher{300};
inline constexpr Ms kCrossSlide{250};
inline constexpr double kFadeThroughStartScale = 0.92;
inline constexpr double kFadeThroughOutShare = 0.35;
inline constexpr double kRotationStartTurns = 0.8;
inline constexpr double kRotationStartOpacity = 0.6;
inline constexpr double kFadeScaleStart = 0.4;
inline constexpr double kEnterScaleStart = 0.7;
inline constexpr double kEnterOpacityEnd = 0.3;

// Open container.
inline constexpr Ms kOpenContainer{300};
inline constexpr double kOpenFadeStart = 0.2;
inline constexpr double kOpenFadeEnd = 0.4;

// List rows.
inline constexpr int kRowPaddingX = 16;
inline constexpr int kRowMinVertical = 12;
inline constexpr int kRowTitleGap = 16;
inline constexpr int kRowMinHeight = 56;
inline constexpr int kHeaderTrailingGap = 8;
inline constexpr int kHeaderFirstTop = 8;
inline constexpr int kSelectedItemMarginX = 16;
inline constexpr int kSelectedItemMarginY = 4;
inline constexpr double kSelectedItemRadius = 18;
inline constexpr int kSelectedItemExtraHeight = 32;
inline constexpr double kInputItemRadius = 24;
inline constexpr int kInputItemVertical = 14;
inline constexpr int kInputDividerInset = 14;
inline constexpr double kSectionItemRadius = 4;
inline constexpr double kSectionGroupRadius = 18;
inline constexpr int kSectionGap = 2;
inline constexpr int kListBottomSpace = 16;

// Compact buttons.
inline constexpr int kMinFilledPaddingX = 8;
inline constexpr int kMinIconPaddingX = 4;
inline constexpr int kMinIconSize = 20;
inline constexpr int kCompactButtonHeight = 32;
// The kernel-status chip: ring stroke, icon alone, padding beside the label, gap after the icon.
inline constexpr double kStatusRingStroke = 3;
inline constexpr int kStatusIconSize = 20;
inline constexpr int kStatusPaddingX = 12;
inline constexpr int kStatusGap = 8;

// Setting cards and swatches.
inline constexpr int kSettingCardInset = 12;
inline constexpr int kSwatchInset = 8;
inline constexpr int kSwatchSide = 72;
inline constexpr int kSwatchEyedropper = 20;
inline constexpr int kSwatchEyedropperInset = 4;
// Grey and lighter: each channel becomes the luminance plus this much (0..255).
inline constexpr double kMaskLift = 30;

// Empty states.
inline constexpr int kEmptyPicture = 200;
inline constexpr int kEmptyGap = 16;
inline constexpr double kEmptyAlignY = -0.25;

// The extended floating action button: its icon and label inset 16, 12 apart.
inline constexpr int kFabExtendedPadding = 16;
inline constexpr int kFabLabelGap = 12;

}  // namespace parts
