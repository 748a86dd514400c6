#pragma once

// How a page switched to another look while shown is compared with the same
// page built in that look. The gallery compares its switched pictures with its
// built ones, and the theme-switch tests do the same for every page, from the
// one list below of pages that cannot match, with the reason for each.

#include <QImage>
#include <QString>

#include "render.h"

// What a switch may change on a page with its picture still matching a fresh build.
enum class SwitchKind {
  everything,   // colours and the text scale
  coloursOnly,  // brightness, seed and variant: the text scale stays
  none,         // no second build matches (a random or a mid-transition picture)
};

[[nodiscard]] SwitchKind switchKindOf(const QString& page);

// Whether the switch from `look.builtIn` to `look.inputs` is one `page` can show
// exactly as a fresh build (a look that is not switched never is).
[[nodiscard]] bool comparable(const QString& page, const Look& look);

// Channels closer than this count as equal (text anti-aliasing may round apart).
inline constexpr int kChannelTolerance = 24;

// The share of pixels that differ between two pictures (1 when their sizes do).
[[nodiscard]] double differingShare(const QImage& a, const QImage& b);

// Brings the frame clock to the start of every repeating animation's cycle (a
// spinner, a wiggle), so that two renders of one page show the same phase.
void alignClock();
