#pragma once

// The look of the update dialogs: the new-version dialog's header on a
// blue-to-violet gradient, the orange of a required update or a failed check,
// the green of the download button and of an up-to-date check, and their sizes.

#include <QColor>

#include "widgets/theme/metrics.h"

struct UpdateDialogColors {
  QColor headerStart;
  QColor headerEnd;
  QColor onHeader;
  // A required update and a failed check (0xFFFF9F43).
  QColor warning;
  // The download button and an up-to-date check (0xFF10B981).
  QColor success;
  // Text and icons on the warning and success colours.
  QColor onAccent;
  // The keyboard's ring inside a button of those colours: dark, so that it
  // stands out from either of them (a light one would not).
  QColor ring;
};

// The same in both brightnesses: the dialogs carry their own colours.
[[nodiscard]] const UpdateDialogColors& updateDialogColors();

namespace metrics {

// The new-version dialog: its width, corners, the header's insets and parts,
// the warning box, the notes' height limit and the buttons' row.
inline constexpr int kUpdateDialogWidth = 300;
inline constexpr double kUpdateDialogRadius = 20;
inline constexpr int kUpdateHeaderPaddingV = 24;
inline constexpr int kUpdateHeaderPaddingH = 20;
inline constexpr int kUpdateHeaderIcon = 48;
inline constexpr int kUpdateHeaderGap = 8;
inline constexpr int kUpdateBodyPadding = 20;
inline constexpr int kUpdateBodyGap = 12;
inline constexpr int kUpdateBoxPadding = 12;
inline constexpr double kUpdateBoxRadius = 12;
inline constexpr int kUpdateBoxIcon = 20;
inline constexpr int kUpdateBoxAlpha = kAlpha12;
inline constexpr int kUpdateNotesMaxHeight = 120;
inline constexpr int kUpdateButtonHeight = 44;
inline constexpr int kUpdateButtonIcon = 18;
inline constexpr int kUpdateButtonGap = 6;
// The check-result dialog: its width and the round badge around its icon.
inline constexpr int kUpdateResultWidth = 280;
inline constexpr int kUpdateBadge = 64;
inline constexpr int kUpdateBadgeIcon = 36;
inline constexpr double kUpdateDialogElevation = 12;

}  // namespace metrics
