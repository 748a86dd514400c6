/*
 * Holds compile-time constants only: no functions and no state, so nothing here has an order of
 * use. Lengths are int, fractions and nearly all radii are double, and times are std::chrono
 * milliseconds, so a duration cannot slip in where a plain number is expected. Being inline, each
 * constant is a single entity shared by every source file that includes the header. Some values
 * fit inside others, such as a thumb inside its switch, so check the related entries before
 * changing one.
 */
#pragma once

// Sizes, alphas and durations of the cards, rows, sheets, popups, input pages,
// empty states and transitions. Paint code names an entry here, never a raw number.

#include <QColor>
#include <chrono>

namespace parts {

using Ms = std::chrono::milliseconds;

// Cards.
inline constexpr double kCardRadius = 14;
inline constexpr int kCardIconSize = 20;
inline constexpr int kCardBorder = 1;
inline constexpr int kInfoGap = 8;
inline constexpr int kInfoActionsExtra = 16;
inline constexpr int kInfoActionsInset = 8;
// With a padding of 4 on both sides the 16 icon takes up 24.
inline constexpr int kSelectIconSize = 16;
inline constexpr int kSelectIconPadding = 4;

// Transition boxes.
inline constexpr Ms kSwitcher{300};
inline constexpr Ms kCrossSlide{250};
inline constexpr double kFadeThroughStartScale = 0.92;
// A fraction, not a time: 0.35 of a 300 ms run is 105 ms. Keep it strictly between 0 and 1 so that
// both parts of the run have some length.
inline constexpr double kFadeThroughOutShare = 0.35;
inline constexpr double kRotationStartTurns = 0.8;
inline constexpr double kRotationStartOpacity = 0.6;
inline constexpr double kFadeScaleStart = 0.4;
inline constexpr double kEnterScaleStart = 0.7;
inline constexpr double kEnterOpacityEnd = 0.3;

// Open container.
inline constexpr Ms kOpenContainer{300};
// Start and end bound a stretch of 0.2 within 0..1; over 300 ms that is from 60 ms to 120 ms. The
// start has to stay below the end.
inline constexpr double kOpenFadeStart = 0.2;
inline constexpr double kOpenFadeEnd = 0.4;

// Popups.
inline constexpr Ms kPopup{250};
inline constexpr int kPopupMargin = 16;
inline constexpr int kPopupAnchorDx = 48;
// The y axis of a widget points down, so a negative offset moves up.
inline constexpr int kPopupAnchorDy = -8;
inline constexpr double kPopupSlide = 0.02;
inline constexpr double kPopupRadius = 14;
inline constexpr int kPopupShadow = 12;
// Paddings of 16 and 64 leave 120 of the 200; an icon of 19 and its gap of 16 leave 85 for the
// label.
inline constexpr int kPopupItemMinWidth = 200;
inline constexpr int kPopupItemPadding = 16;
inline constexpr int kPopupItemRightPadding = 64;
inline constexpr int kPopupLabelSize = 15;
inline constexpr int kPopupIconSize = 19;
inline constexpr int kPopupIconGap = 16;
// Alphas here run from 0 to 255: 77 is about 30 percent, and the barrier's 138 about 54 percent.
inline constexpr int kPopupDisabledAlpha = 77;
inline constexpr int kSubMenuBackSize = 18;
inline constexpr int kSubMenuBackPadding = 8;
inline constexpr int kSubMenuGap = 4;
inline constexpr int kSubMenuLeft = 8;
inline constexpr int kSubMenuTop = 6;
inline constexpr int kSubMenuBottom = 2;

// Sheets.
inline constexpr Ms kSideSheetIn{300};
// Both sheets leave in 200 ms, quicker than they enter (300 and 250 ms).
inline constexpr Ms kSideSheetOut{200};
inline constexpr Ms kBottomSheetIn{250};
inline constexpr Ms kBottomSheetOut{200};
inline constexpr int kSideSheetMaxWidth = 360;
inline constexpr int kSideSheetBarrierAlpha = 138;
inline constexpr int kBottomSheetMaxWidth = 640;
// Written with decimals because 9 / 16 in integers would be 0. The ratio is 0.5625, so a height of
// 800 gives 450.
inline constexpr double kBottomSheetHeightRatio = 9.0 / 16.0;
inline constexpr double kBottomSheetRadius = 28;
inline constexpr int kDragHandleWidth = 32;
inline constexpr int kDragHandleHeight = 4;
inline constexpr int kDragHandleTop = 16;
inline constexpr int kSheetBarPadding = 8;
// Lower than kBottomSheetMaxWidth, so at widths up to 600 the cap of 640 has no effect.
inline constexpr int kMobileMaxWidth = 600;

// List rows.
inline constexpr int kRowPaddingX = 16;
inline constexpr int kRowMinVertical = 12;
inline constexpr int kRowTitleGap = 16;
// Less 12 above and below, 56 leaves 32, which is exactly kSwitchHeight.
inline constexpr int kRowMinHeight = 56;
inline constexpr int kSwitchWidth = 52;
inline constexpr int kSwitchHeight = 32;
// The thumb diameters must stay below kSwitchHeight: centred in 32, they leave 8, 4 and 2 on each
// side.
inline constexpr int kSwitchThumbOff = 16;
inline constexpr int kSwitchThumbOn = 24;
inline constexpr int kSwitchThumbPressed = 28;
inline constexpr int kRadioSize = 20;
// Centred in the 20 circle, the dot leaves 5 on each side.
inline constexpr int kRadioDot = 10;
inline constexpr int kCheckBoxSize = 24;
inline constexpr int kCheckBoxInner = 18;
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
inline constexpr Ms kSwitchMove{200};

// Input pages and dialogs.
inline constexpr int kInputPagePadding = 16;
inline constexpr int kInputPageBottom = 80;
inline constexpr int kFieldGap = 16;
inline constexpr int kFieldRadius = 4;
inline constexpr int kFieldPaddingX = 16;
inline constexpr int kFieldPaddingY = 16;
inline constexpr int kFieldErrorGap = 4;
inline constexpr int kFieldLabelInset = 4;
inline constexpr int kAddDialogMaxLines = 3;
inline constexpr int kInputDialogMaxLines = 5;
inline constexpr int kOptionsInsetX = 8;
inline constexpr int kOptionsInsetY = 16;
inline constexpr int kOptionRowLeft = 12;
inline constexpr int kOptionRowRight = 16;
inline constexpr int kOptionTitleGap = 8;
inline constexpr int kActionGapSmall = 2;
inline constexpr int kAutoScrollEdge = 48;
inline constexpr int kAutoScrollStep = 12;

// Compact buttons.
inline constexpr int kMinFilledPaddingX = 8;
inline constexpr int kMinIconPaddingX = 4;
// Centred in kCompactButtonHeight, the icon leaves 6 above and below.
inline constexpr int kMinIconSize = 20;
inline constexpr int kCompactButtonHeight = 32;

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

}  // namespace parts
