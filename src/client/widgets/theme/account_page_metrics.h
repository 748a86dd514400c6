#pragma once

// Measures of the account pages: the room at a page's edges and inside its
// cards, the gap between its parts, the wider room of the shell's own account
// pages (home, user centre, plans) and of the account's sheets and dialogs,
// the widest a page's column grows, and its loading spinner.

namespace metrics {

inline constexpr int kAccountPageInset = 16;
inline constexpr int kAccountPageGap = 12;
inline constexpr int kAccountPageWideInset = 24;
inline constexpr int kAccountPageMaxWidth = 720;
inline constexpr int kAccountPageSpinner = 32;

}  // namespace metrics
