#pragma once

// Measures of the account module's parts: the one account button in each of
// its looks, the divider, the banner, and the parts of the sign-in forms, the
// home and the account pages. Paint code names an entry here, never a raw number.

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

}  // namespace account_metrics
