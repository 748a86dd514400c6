#pragma once

// Sizes of the settings, tools and operation screens, each named by the part it
// measures. Screen code names an entry here, never a raw number.

namespace screens {

// Pages of rows with actions in the app bar (the scripts, the added rules):
// room above and below the rows.
inline constexpr int kActionListPadding = 16;

// The general settings: between the secret's text and its buttons.
inline constexpr int kSecretGap = 4;

// The port dialog: between its fields, above the first, and between the
// buttons beside a field.
inline constexpr int kPortFieldSpacing = 24;
inline constexpr int kPortTopGap = 8;
inline constexpr int kPortButtonGap = 4;

// The card grids of the dashboard and the profiles: a column's width, the
// spacing between cards (scaled where used), the room around the grid, and
// the room under it for the floating button.
inline constexpr int kCardGridColumnWidth = 280;
inline constexpr double kCardGridSpacing = 14;
inline constexpr int kCardGridPadding = 16;
inline constexpr int kCardGridFabRoom = 88;

// The profiles page: the sort button's least size, a profile's leading slot,
// and the sort sheet's room above and below its rows.
inline constexpr int kProfilesSortIconSize = 26;
inline constexpr int kProfileSlotSize = 40;
inline constexpr int kProfilesSortListPadding = 8;

// The profile editor: between its rows, its padding, the room kept under the
// last row for the save button, and between the chips.
inline constexpr int kEditProfileRowGap = 24;
inline constexpr int kEditProfilePadding = 16;
inline constexpr int kEditProfileSaveRoom = 72;
inline constexpr int kEditProfileChipGap = 8;

// The developer page: its cards' corners and the gap between them.
inline constexpr double kDeveloperCardRadius = 18;
inline constexpr int kDeveloperGap = 16;

// The theme page: between an item's header and its content, the room under
// the last item, the items' inset, the switch's right inset (the page's right
// margin, where the other items' content ends), the mode row's height, between
// cards, between a slider and its value, the value's right inset, and the room
// under a switch.
inline constexpr int kThemeItemGap = 16;
inline constexpr int kThemeItemsBottom = 32;
inline constexpr int kThemeInset = 16;
inline constexpr int kThemeSwitchRightInset = 16;
inline constexpr int kThemeCardSpacing = 16;
inline constexpr int kThemeSliderValueGap = 32;
inline constexpr int kThemeValueRightInset = 4;
inline constexpr int kThemeBelowSwitch = 8;
// Its colour swatches: the side each aims at, between them, between the
// actions, the corner buttons' inset, and the swatches' inset.
inline constexpr int kSwatchTarget = 96;
inline constexpr int kSwatchGap = 16;
inline constexpr int kSwatchActionSpacing = 8;
inline constexpr int kSwatchCornerInset = 8;
inline constexpr int kSwatchesInset = 16;

// The log lines: their insets and the gap between a line's parts.
inline constexpr int kLogInsetX = 16;
inline constexpr int kLogInsetY = 4;
inline constexpr int kLogLineGap = 16;

// The hot-key page: between the keys, and the editing dialog's body width.
inline constexpr int kHotKeySpacing = 8;
inline constexpr int kHotKeyBodyWidth = 300;

// The resources page: between a row's lines, between chips, the busy indicator.
inline constexpr int kResourceLineGap = 4;
inline constexpr int kResourceChipSpacing = 8;
inline constexpr int kResourceProgressSize = 20;

// The tools page: the leading icons of its rows.
inline constexpr int kToolIconSize = 24;

// The connections' rows: insets, the gap above the second line, above the
// chips, the chips' extra height, between chips, before the trailing action.
inline constexpr int kConnectionInsetX = 16;
inline constexpr int kConnectionInsetY = 4;
inline constexpr int kConnectionSecondGap = 6;
inline constexpr int kConnectionChipsGap = 8;
inline constexpr int kConnectionChipsExtra = 20;
inline constexpr int kConnectionChipSpacing = 6;
inline constexpr int kConnectionTrailingGap = 8;
// A connection's details: the list's padding, the inset, between sections,
// between the chain's parts, between chips, and each row's padding.
inline constexpr int kConnectionDetailPadding = 12;
inline constexpr int kConnectionDetailInsetX = 16;
inline constexpr int kConnectionDetailGap = 16;
inline constexpr int kConnectionChainGap = 20;
inline constexpr int kConnectionDetailChipSpacing = 8;
inline constexpr int kConnectionDetailRowPadding = 8;

// The dashboard's start button: between its icon and the running time.
inline constexpr double kStartTimeGap = 16;

// The proxies' settings sheet: room under it, the style strip's inset, and
// between its cards.
inline constexpr int kProxiesSettingBottom = 32;
inline constexpr int kProxiesSettingStripInset = 16;
inline constexpr int kProxiesSettingCardSpacing = 16;

}  // namespace screens
