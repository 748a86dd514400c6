#pragma once

// Measures of the account module's parts: the one account button in each of
// its looks, the divider, the banner, and the parts of the sign-in forms, the
// home, the account and payment pages, the side bar and the splash screens.
// Paint code names an entry here, never a raw number.

#include <chrono>

namespace account_metrics {

// A one-pixel line (outlines, rules, hairlines).
inline constexpr double kHairline = 1.0;

// ---- the account button ----
// The tall pills of the sign-in pages (primary, secondary): height, icon, the
// gap between icon and label, and the spinner of a busy primary.
inline constexpr int kTallButtonHeight = 56;
inline constexpr int kTallButtonIcon = 20;
inline constexpr int kTallButtonGap = 8;
inline constexpr int kTallButtonSpinner = 20;
// The plan card's subscribe pill (with the tall pills' icon and gap).
inline constexpr int kPlanButtonHeight = 48;
// The pill buttons of the account pages (filled, light, warning, danger):
// least height, corners, room beside the label, room above and below it, the
// leading icon, its gap, the spinner, and the alpha of the warning's pale red.
inline constexpr int kButtonHeight = 44;
inline constexpr int kButtonRadius = 14;
inline constexpr int kButtonPadX = 18;
inline constexpr int kButtonPadY = 8;
inline constexpr int kButtonIcon = 18;
inline constexpr int kButtonGap = 6;
inline constexpr int kButtonSpinner = 18;
inline constexpr int kWarningTint = 26;
// Choices: the chip (height, room beside the label) and the row (height,
// corners, room inside, its icons and their gap); the border, thicker while chosen.
inline constexpr int kChipHeight = 32;
inline constexpr int kChipPadding = 14;
// Room above and below a chip's label once the text scale makes it taller than the chip.
inline constexpr int kChipPadY = 6;
inline constexpr int kChoiceRowHeight = 52;
inline constexpr int kChoiceRowRadius = 12;
inline constexpr int kChoiceRowPadding = 14;
inline constexpr int kChoiceRowIcon = 22;
inline constexpr int kChoiceRowGap = 12;
inline constexpr double kChoiceBorder = 1.5;
inline constexpr double kChoiceChosenBorder = 2.25;
// The round icon button: its size, icon and spinner.
inline constexpr int kRoundButton = 40;
inline constexpr int kRoundIcon = 22;
inline constexpr int kRoundSpinner = 18;

// ---- the account divider ----
// Between the labelled divider's text and its rules, and above and below the text.
inline constexpr int kDividerTextGap = 12;

// ---- the account banner ----
// Room inside the box and its corners; the message look's symbol and its gap
// to the text; the note look's icon and its gap to the text.
inline constexpr int kBannerInset = 12;
inline constexpr int kBannerRadius = 12;
inline constexpr int kMessageIcon = 20;
inline constexpr int kMessageIconGap = 12;
inline constexpr int kNoteIcon = 18;
inline constexpr int kNoteIconGap = 8;

// ---- the sign-in forms ----
// The widest column of a sign-in page.
inline constexpr int kAuthColumnWidth = 440;
// The top icon: the tile, its corners, its symbol, the room its shadow takes
// around it, and its elevation.
inline constexpr int kTopIcon = 64;
inline constexpr int kTopIconRadius = 18;
inline constexpr int kTopSymbol = 32;
inline constexpr int kTopIconShadowRoom = 8;
inline constexpr double kTopIconElevation = 4;
// The header: room above and below it, the gap between title and subtitle,
// and the subtitle's letter spacing.
inline constexpr int kHeaderTop = 24;
inline constexpr int kHeaderGap = 8;
inline constexpr double kSubtitleSpacing = 0.5;
// Text fields: height, corners, room inside, the leading icon and its gap to
// the text, the border while focused, and the gap above the check's message.
inline constexpr int kFieldHeight = 52;
inline constexpr int kFieldRadius = 14;
inline constexpr int kFieldInset = 16;
inline constexpr int kFieldIcon = 20;
inline constexpr int kFieldGap = 12;
inline constexpr double kFieldFocusedBorder = 2.0;
inline constexpr int kFieldMessageGap = 6;
// The editor's own room on either side of its text (the toolkit's line edit
// keeps it): a hint longer than the rest does not fit.
inline constexpr int kFieldEditorMargin = 2;
// The eye at the end of a password field.
inline constexpr int kEyeSize = 36;
// Text buttons: the room around a plain label; the chip's height, the room
// beside its label and its corners.
inline constexpr int kTextButtonRoom = 8;
inline constexpr int kTextChipHeight = 32;
inline constexpr int kTextChipInset = 12;
inline constexpr int kTextChipRadius = 10;
// The page frame's room around its column, and the stroke of the account spinners.
inline constexpr int kPageInset = 24;
inline constexpr double kSpinnerStroke = 2.5;

// ---- the home ----
// The power button: the circle, its symbol, the halo around it and the halo's
// alpha, the gap to the title and between the two lines.
inline constexpr int kPowerSize = 128;
inline constexpr int kPowerIcon = 56;
inline constexpr int kPowerHalo = 12;
inline constexpr int kPowerHaloAlpha = 40;
// The arc that turns in the halo while a start is under way.
inline constexpr int kPowerRingStroke = 4;
inline constexpr int kPowerGap = 16;
inline constexpr int kPowerLineGap = 4;
// Cards: room around their content, corners and the border of a chosen card.
inline constexpr int kCardInset = 16;
inline constexpr int kCardRadius = 20;
inline constexpr double kCardHighlightBorder = 2;
// A card's shadow: its elevation, and a plain card's as a share of a chosen one's.
inline constexpr double kCardElevation = 4;
inline constexpr double kCardPlainShadow = 0.3;
// A symbol on a round badge takes this share of the badge.
inline constexpr double kBadgeIconShare = 0.55;
// The notice banner: the row's height, least width, corners and room inside,
// its badge, the swipe mark, the page dots (size, the current one's width,
// gap, room above), and how far a drag goes before it turns the page.
inline constexpr int kNoticeHeight = 48;
inline constexpr int kNoticeHintWidth = 4 * kNoticeHeight;
inline constexpr int kNoticeRadius = 16;
inline constexpr int kNoticeInset = 8;
inline constexpr int kNoticeBadge = 32;
inline constexpr int kSwipeIcon = 18;
inline constexpr int kDot = 6;
inline constexpr int kDotWide = 16;
inline constexpr int kDotGap = 4;
inline constexpr int kDotsTop = 8;
inline constexpr int kNoticeDragThreshold = 24;

// ---- the account pages ----
// The usage bar: its height and least width.
inline constexpr int kUsageBarHeight = 8;
inline constexpr int kUsageBarWidth = 120;
// Menu tiles: least height and width, the badge and its corners, room inside
// and corners, the chevron.
inline constexpr int kTileHeight = 56;
inline constexpr int kTileWidth = 240;
inline constexpr int kTileBadge = 36;
inline constexpr int kTileBadgeRadius = 10;
inline constexpr int kTileInset = 12;
inline constexpr int kTileRadius = 12;
inline constexpr int kChevron = 20;
// Label pills: room beside and above the text, corners, the alpha of the pale fill.
inline constexpr int kPillPadX = 8;
inline constexpr int kPillPadY = 3;
inline constexpr int kPillRadius = 8;
inline constexpr int kPillTint = 28;

// ---- the payment pages ----
// An order's status chip: least height, room beside and above the label,
// corners, and the alpha of its pale ground.
inline constexpr int kStatusHeight = 22;
inline constexpr int kStatusPadding = 8;
inline constexpr int kStatusPadY = 2;
inline constexpr int kStatusRadius = 6;
inline constexpr int kStatusGroundAlpha = 31;

// ---- the side bar ----
inline constexpr int kSidebarWidth = 256;
// Room around its content, the brand's icon and the gap under it; the rows
// (height, width, gap, corners, icon, room inside, the chosen row's
// elevation); the user card (height, corners, badge and its symbol's share);
// the loading mark's width and one run down the bar.
inline constexpr int kSidebarInset = 24;
inline constexpr int kBrandIcon = 40;
inline constexpr int kBrandGap = 40;
inline constexpr int kSidebarRowHeight = 40;
inline constexpr int kSidebarRowWidth = 207;
inline constexpr int kSidebarRowGap = 8;
inline constexpr int kSidebarRowRadius = 12;
inline constexpr int kSidebarRowIcon = 20;
inline constexpr int kSidebarRowInset = 12;
inline constexpr int kSidebarRowShadowRoom = 2;
inline constexpr double kSidebarRowElevation = 2;
inline constexpr int kUserCardHeight = 64;
inline constexpr int kUserCardRadius = 16;
inline constexpr int kUserBadge = 36;
inline constexpr double kUserBadgeIconShare = 0.6;
inline constexpr int kLoadingMarkWidth = 3;
inline constexpr std::chrono::milliseconds kLoadingMarkTurn{1200};

// ---- the splash screens and the page bar ----
// The app icon, the spinner, the big symbol, the gap between the parts, the
// room inside (and corners of) the version box; the page bar's room.
inline constexpr int kSplashAppIcon = 64;
inline constexpr int kSplashSpinner = 24;
inline constexpr int kSplashSymbol = 56;
inline constexpr int kSplashGap = 16;
inline constexpr int kVersionBoxInset = 16;
inline constexpr int kPageBarInset = 12;
// The human-verification dialog's spinner and the gap between its parts.
inline constexpr int kRecaptchaSpinner = 32;
inline constexpr int kRecaptchaGap = 12;

// ---- a load that failed ----
// The error mark over "加载失败" filling a page and inside a card, the gap
// between the mark, the texts and the retry button, and the room around the
// whole when it fills a page.
inline constexpr int kLoadFailureIcon = 48;
inline constexpr int kLoadFailureInlineIcon = 28;
inline constexpr int kLoadFailureGap = 8;
inline constexpr int kLoadFailureInset = 24;

}  // namespace account_metrics
