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
inline constexpr int kAlpha12 = 31;
inline constexpr int kAlpha15 = 38;
inline constexpr int kAlpha38 = 97;
inline constexpr int kAlpha54 = 138;
inline constexpr int kAlpha60 = 153;
inline constexpr int kAlpha80 = 204;
// State layers: the content colour over its surface at these opacities
// (the strongest state wins), followed on the frame clock.
inline constexpr double kHoverOpacity = 0.08;
inline constexpr double kFocusOpacity = 0.10;
inline constexpr double kPressedOpacity = 0.10;
inline constexpr double kDraggedOpacity = 0.16;
inline constexpr Ms kStateLayerFade{100};
// The modal barrier: black at 38 %.
inline constexpr int kBarrierAlpha = kAlpha38;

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

// Insets scaled by the text scale.
inline constexpr int kBaseInfoInset = 16;
inline constexpr int kListHeaderLeft = 16;
inline constexpr int kListHeaderTop = 24;
inline constexpr int kListHeaderRight = 8;
inline constexpr int kListHeaderBottom = 8;
// Scrollable tab bars: height, the row's insets, each tab's room beside its
// label, the selected tab's line, the corners of the keyboard's ring round a
// tab, and how long the line takes to slide.
inline constexpr int kTabBarHeight = 48;
inline constexpr int kTabBarInset = 16;
inline constexpr int kTabPaddingX = 16;
inline constexpr int kTabIndicator = 3;
inline constexpr double kTabRingRadius = 8;
inline constexpr Ms kTabSlide{300};
// Dashboard card rows.
inline constexpr int kWidgetRowHeight = 96;
inline constexpr int kWidgetRowGap = 16;

// Dialogs.
inline constexpr int kDialogInsetFromView = 40;
inline constexpr int kDialogViewInsetY = 24;
inline constexpr int kDialogMaxContentWidth = 300;
inline constexpr int kDialogMaxContentHeight = 500;
// A wide dialog (long texts): at most 560 wide and 40 in from each side of the view.
inline constexpr int kDialogWideMaxWidth = 560;
inline constexpr int kDialogWideInsetX = 40;
inline constexpr int kDialogRadius = 28;
inline constexpr int kDialogPadding = 24;
inline constexpr int kDialogTitleGap = 16;
// Between a dialog title's leading icon and its text.
inline constexpr int kDialogTitleLeadingGap = 12;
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
// Beside content that must not lie under its bar: the bar and a gap.
inline constexpr int kScrollBarGutter = 10;
// A bar shown by a scroll fades this long after the last one, over this long.
inline constexpr Ms kScrollBarFadeDelay{600};
inline constexpr Ms kScrollBarFade{200};

// Chips.
inline constexpr int kChipHeight = 32;
inline constexpr int kChipRadius = 8;
inline constexpr int kChipPaddingX = 8;
inline constexpr int kChipLabelPadding = 4;
inline constexpr int kChipIconSize = 18;
// Above and below the label when the label is taller than the chip allows.
inline constexpr int kChipTextInsetY = 6;

// Rows that carry actions under their title (the providers list): insets,
// the gaps of the column under the title, the chips' wrap, and the progress
// indicator that stands in for a chip (its box and the room inside it).
inline constexpr int kActionRowInsetX = 16;
inline constexpr int kActionRowInsetY = 4;
inline constexpr int kActionRowTitleGap = 12;
inline constexpr int kActionRowGap = 4;
inline constexpr int kActionRowChipsGap = 8;
inline constexpr int kActionRowChipSpacing = 12;
inline constexpr int kActionRowChipRunSpacing = 6;
inline constexpr int kActionRowProgressBox = 30;
inline constexpr int kActionRowProgressInset = 2;

// Tooltips: how far above the point the toolkit's offset is undone.
inline constexpr int kTooltipOffset = 16;
// A wrapped text's natural measure, in average characters, and the least room
// it asks for.
inline constexpr double kWrappedTextMeasure = 60;
inline constexpr double kWrappedTextLeast = 4;

// Indicators.
// The circular progress indicator: its size and stroke by default, one cycle
// of head and tail, one turn of the whole, the share of a turn the head runs
// ahead, the turn each cycle starts on from the last, the shortest arc (degrees).
inline constexpr int kProgressSize = 36;
inline constexpr double kProgressStroke = 4;
inline constexpr Ms kProgressCycle{1333};
inline constexpr Ms kProgressRotation{2222};
inline constexpr double kProgressSweep = 0.75;
inline constexpr double kProgressStepTurn = 0.25;
inline constexpr double kProgressMinSweep = 0.5;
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
// The expand chevron turns half over; a whole turn in degrees.
inline constexpr double kExpandTurn = 0.5;
inline constexpr double kFullTurnDegrees = 360;
inline constexpr double kDragLift = 0.02;

// Shadows: per pixel of elevation, each layer's drop, blur (sigma), spread and
// alpha (0..1): the umbra, the penumbra and the ambient shadow.
struct ShadowLayer {
  double drop;
  double sigma;
  double spread;
  double alpha;
};
inline constexpr ShadowLayer kShadowLayers[] = {
    {.drop = 0.55, .sigma = 0.38, .spread = -0.25, .alpha = 0.20},
    {.drop = 1.0, .sigma = 0.77, .spread = 0.08, .alpha = 0.14},
    {.drop = 0.3, .sigma = 1.2, .spread = 0.17, .alpha = 0.12},
};
// How far a blurred layer is taken past its shape, in sigmas.
inline constexpr double kShadowReach = 3;
// Shadow pictures kept (a few sizes of a few surfaces).
inline constexpr int kShadowCacheSize = 24;
// Elevations of floating surfaces.
inline constexpr double kFabElevation = 6;
inline constexpr double kFabHoverElevation = 8;
inline constexpr double kDragElevation = 6;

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

// Popups.
inline constexpr Ms kPopup{250};
inline constexpr int kPopupMargin = 16;
inline constexpr int kPopupAnchorDx = 48;
inline constexpr int kPopupAnchorDy = -8;
inline constexpr double kPopupSlide = 0.02;
inline constexpr double kPopupRadius = 14;
inline constexpr int kPopupShadow = 12;
inline constexpr int kPopupItemMinWidth = 200;
inline constexpr int kPopupItemPadding = 16;
inline constexpr int kPopupItemRightPadding = 64;
inline constexpr int kPopupLabelSize = 15;
inline constexpr int kPopupIconSize = 19;
inline constexpr int kPopupIconGap = 16;
inline constexpr int kPopupDisabledAlpha = 77;
inline constexpr int kSubMenuBackSize = 18;
inline constexpr int kSubMenuBackPadding = 8;
inline constexpr int kSubMenuGap = 4;
inline constexpr int kSubMenuLeft = 8;
inline constexpr int kSubMenuTop = 6;
inline constexpr int kSubMenuBottom = 2;

// Sheets.
inline constexpr Ms kSideSheetIn{300};
inline constexpr Ms kSideSheetOut{200};
inline constexpr Ms kBottomSheetIn{250};
inline constexpr Ms kBottomSheetOut{200};
inline constexpr int kSideSheetMaxWidth = 360;
inline constexpr int kSideSheetBarrierAlpha = kAlpha54;
inline constexpr int kBottomSheetMaxWidth = 640;
inline constexpr double kBottomSheetHeightRatio = 9.0 / 16.0;
inline constexpr double kBottomSheetRadius = 28;
inline constexpr int kDragHandleWidth = 32;
inline constexpr int kDragHandleHeight = 4;
inline constexpr int kDragHandleTop = 16;
inline constexpr int kSheetBarPadding = 8;
// Released past this share of its height, a dragged sheet closes; a downward
// speed (px/s) at release that closes it whatever the distance; a release this
// long after the last move carries no speed.
inline constexpr double kSheetCloseShare = 0.5;
inline constexpr double kSheetFlingVelocity = 700;
inline constexpr Ms kSheetVelocityWindow{100};
inline constexpr int kMobileMaxWidth = 600;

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
// The lines a one-line field shows at most while it holds a refused line break.
inline constexpr int kRefusedBreakMaxLines = 3;
inline constexpr int kOptionsInsetX = 8;
inline constexpr int kOptionsInsetY = 16;
inline constexpr int kOptionRowLeft = 12;
inline constexpr int kOptionRowRight = 16;
inline constexpr int kOptionTitleGap = 8;
inline constexpr int kActionGapSmall = 2;
inline constexpr int kAutoScrollEdge = 48;
inline constexpr int kAutoScrollStep = 12;
// Scroll step of one arrow press or wheel line in a list of widgets.
inline constexpr int kListLineStep = 24;

// Row controls: the switch, the radio button and the check box.
inline constexpr int kSwitchWidth = 52;
inline constexpr int kSwitchHeight = 32;
inline constexpr int kSwitchThumbOff = 16;
inline constexpr int kSwitchThumbOn = 24;
inline constexpr int kSwitchThumbPressed = 28;
inline constexpr int kRadioSize = 20;
inline constexpr int kRadioDot = 10;
inline constexpr int kCheckBoxSize = 24;
inline constexpr int kCheckBoxInner = 18;
inline constexpr Ms kSwitchMove{200};

// The slider: a gapped track, a handle-shaped thumb.
inline constexpr int kSliderTrackHeight = 16;
inline constexpr int kSliderThumbHeight = 44;
inline constexpr int kSliderThumbWidth = 4;
inline constexpr int kSliderThumbWidthPressed = 2;
inline constexpr int kSliderThumbGap = 6;
inline constexpr int kSliderTrackInnerRadius = 2;
inline constexpr int kSliderStopRadius = 2;
inline constexpr int kSliderHorizontalInset = 4;
inline constexpr int kSliderKeyStepPercent = 5;

// Group icons from outside input.
inline constexpr qint64 kIconMaxBytes = 2 * 1024 * 1024;
inline constexpr int kIconAllocationLimitMb = 64;
inline constexpr std::chrono::hours kIconValidity{24 * 7};
inline constexpr Ms kIconTimeout{30000};

// Operation screens: the failed IP check.
inline constexpr QRgb kDetectionTimeout = 0xFFF44336;
inline constexpr Ms kTrafficChart{300};
inline constexpr Ms kStartButton{200};

}  // namespace metrics
