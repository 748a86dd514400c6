#pragma once

// Measures of the account pages: the room at a page's edges and inside its
// cards, the gap between its parts, the wider room of the shell's own account
// pages (home, user centre, plans) and of the account's sheets and dialogs,
// the widest a page's column grows, and its loading spinner; then each page's
// own sizes, section by section.

#include <chrono>

namespace metrics {

inline constexpr int kAccountPageInset = 16;
inline constexpr int kAccountPageGap = 12;
inline constexpr int kAccountPageWideInset = 24;
inline constexpr int kAccountPageMaxWidth = 720;
inline constexpr int kAccountPageSpinner = 32;

// The account's progress dialog: its spinner and the gap beside it.
inline constexpr int kAccountDialogSpinner = 24;
inline constexpr int kAccountDialogGap = 16;

// An account list's empty state: its icon and the gap under it.
inline constexpr int kAccountEmptyStateIcon = 56;
inline constexpr int kAccountEmptyStateGap = 12;

// The home page: the gap between its parts on a tall window and on a short
// one, the height from which a window counts as tall, the badges, the small
// icons, the chevron, the divider's height and the notice's icon.
inline constexpr int kHomeWideGap = 24;
inline constexpr int kHomeNarrowGap = 16;
inline constexpr int kHomeTallEnough = 600;
inline constexpr int kHomeBadge = 40;
inline constexpr int kHomeSmallIcon = 16;
inline constexpr int kHomeChevron = 20;
inline constexpr int kHomeDividerHeight = 14;
inline constexpr int kHomeNoticeIcon = 24;

// The user centre: the gap between its cards, a small one inside them, the
// avatar, the copy button's icon, the error state's icon, and the pause
// after the progress note closes before signing out.
inline constexpr int kUserCenterCardGap = 16;
inline constexpr int kUserCenterSmallGap = 8;
inline constexpr int kUserCenterAvatar = 48;
inline constexpr int kUserCenterCopyIcon = 18;
inline constexpr int kUserCenterErrorIcon = 48;
inline constexpr std::chrono::milliseconds kUserCenterLogoutPause{100};

// The plans page: the gap between its cards, the error state's icon, the
// widest its column grows, and the widths above which it shows three and two
// columns of cards.
inline constexpr int kPlansCardGap = 16;
inline constexpr int kPlansErrorIcon = 48;
inline constexpr int kPlansMaxWidth = 1080;
inline constexpr int kPlansThreeColumnsWidth = 720;
inline constexpr int kPlansTwoColumnsWidth = 420;

// A plan's card: its tile, the gap between its parts, the room above a
// section, the features' icons, the gap between the period chips, and its inset.
inline constexpr int kPlanCardTile = 44;
inline constexpr int kPlanCardGap = 8;
inline constexpr int kPlanCardSection = 14;
inline constexpr int kPlanCardFeatureIcon = 16;
inline constexpr int kPlanCardChipGap = 8;
inline constexpr int kPlanCardInset = 20;
// The most lines a plan's name and each of its features take on a card; what
// does not fit ends with "…".
inline constexpr int kPlanCardNameLines = 3;
inline constexpr int kPlanCardFeatureLines = 3;

// The purchase sheet: its tile, the gap between its chips, and the check mark.
inline constexpr int kPurchaseSheetTile = 44;
inline constexpr int kPurchaseSheetChipGap = 8;
inline constexpr int kPurchaseSheetCheck = 20;

// The orders page: the rows' icons and the empty state's icon.
inline constexpr int kOrdersIcon = 20;
inline constexpr int kOrdersEmptyIcon = 56;

// The wallet: its badges, the gap between the amount buttons, their height.
inline constexpr int kWalletBadge = 40;
inline constexpr int kWalletAmountGap = 10;
inline constexpr int kWalletAmountHeight = 44;

// A deposit's order page: the title's icon.
inline constexpr int kDepositOrderIcon = 20;

// The payment waiting dialog: the title's icon, and how long the success
// shows before the dialog goes on.
inline constexpr int kPaymentTitleIcon = 20;
inline constexpr std::chrono::milliseconds kPaymentSuccessPause{500};

// The traffic page: the small icons, the legend's swatch, the chart's
// height, the room between the plot and the dates (and between two dates),
// the bars' corners, and a bar's width when there are few bars and many.
inline constexpr int kAccountTrafficSmallIcon = 16;
inline constexpr int kAccountTrafficSwatch = 10;
inline constexpr int kAccountTrafficChartHeight = 200;
inline constexpr int kAccountTrafficDateGap = 4;
inline constexpr double kAccountTrafficRodCorner = 4;
inline constexpr int kAccountTrafficWideBar = 20;
inline constexpr int kAccountTrafficNarrowBar = 12;

// The tickets: a card's icon, a bubble's share of the page's width (in
// percent), a bubble's padding and the gap between its lines; the new-ticket
// dialog's gap between fields, the window width above which it takes its
// fixed width, and that width.
inline constexpr int kTicketCardIcon = 20;
inline constexpr int kTicketBubbleShare = 75;
inline constexpr int kTicketBubblePad = 12;
inline constexpr int kTicketBubbleLineGap = 4;
inline constexpr int kNewTicketFieldGap = 12;
inline constexpr int kNewTicketWideWindow = 600;
inline constexpr int kNewTicketWideDialog = 480;

// The invite page: the gap between the menu and its anchor.
inline constexpr int kInviteMenuGap = 4;

// The registration page: between its fields, its spinner, how far right of
// and up from the offset given the popup aims its menu's top-right corner,
// and the gap between the menu and its anchor.
inline constexpr int kRegisterFieldSpacing = 16;
inline constexpr int kRegisterSpinner = 32;
inline constexpr int kRegisterMenuAnchorShift = 48;
inline constexpr int kRegisterMenuAnchorRise = 8;
inline constexpr int kRegisterMenuGap = 4;

// The sign-in page: between its fields, and between its sections.
inline constexpr int kLoginFieldSpacing = 16;
inline constexpr int kLoginSectionGap = 8;

}  // namespace metrics
