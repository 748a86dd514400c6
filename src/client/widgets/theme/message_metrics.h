#pragma once

// Measures and times of the snackbar and of pictures fetched from an address.

#include <QtGlobal>
#include <chrono>

namespace metrics {

// How long a snackbar stays when nothing else is asked for.
inline constexpr std::chrono::milliseconds kSnackbarDuration{4000};
// A snackbar that asks for a step (the account home's call to buy a plan).
inline constexpr std::chrono::milliseconds kSnackbarLongDuration{5000};
inline constexpr std::chrono::milliseconds kSnackbarFadeIn{150};
inline constexpr std::chrono::milliseconds kSnackbarFadeOut{150};
// Distance from the window's edges, widest card, inner padding and corners.
inline constexpr int kSnackbarMargin = 16;
inline constexpr int kSnackbarMaxWidth = 560;
inline constexpr int kSnackbarPaddingH = 16;
inline constexpr int kSnackbarPaddingV = 14;
inline constexpr double kSnackbarRadius = 8;
inline constexpr double kSnackbarElevation = 6;
// The action: its distance from the text, its inset from the card's right
// (and bottom) edge, and the room above and below its label.
inline constexpr int kSnackbarActionGap = 8;
inline constexpr int kSnackbarActionInset = 8;
inline constexpr int kSnackbarActionPaddingV = 8;
// The part of the window's height a snackbar takes at most, however long its text.
inline constexpr double kSnackbarMostOfWindow = 0.5;

}  // namespace metrics

namespace metrics {

// Pictures fetched from an address (ticket pictures): the largest body taken,
// the decoder's allocation limit, the wait for an answer, the corners, and the
// room of the glyph shown while there is no picture.
inline constexpr qint64 kNetworkPictureMaxBytes = 8 * 1024 * 1024;
inline constexpr int kNetworkPictureAllocationMb = 128;
inline constexpr std::chrono::milliseconds kNetworkPictureTimeout{30000};
inline constexpr double kNetworkPictureRadius = 8;
inline constexpr int kNetworkPicturePlaceholder = 96;
inline constexpr int kNetworkPictureGlyph = 32;
// A banner picture (a notice's) is never higher than this; a taller one is cropped.
inline constexpr int kCoverPictureMaxHeight = 180;

}  // namespace metrics
