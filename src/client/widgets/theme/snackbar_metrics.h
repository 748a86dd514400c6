#pragma once

// The snackbar's measures and times.

#include <chrono>

namespace metrics {

// How long a snackbar stays when nothing else is asked for.
inline constexpr std::chrono::milliseconds kSnackbarDuration{4000};
inline constexpr std::chrono::milliseconds kSnackbarFadeIn{150};
inline constexpr std::chrono::milliseconds kSnackbarFadeOut{150};
// Distance from the window's edges, widest card, inner padding and corners.
inline constexpr int kSnackbarMargin = 16;
inline constexpr int kSnackbarMaxWidth = 560;
inline constexpr int kSnackbarPaddingH = 16;
inline constexpr int kSnackbarPaddingV = 14;
inline constexpr double kSnackbarRadius = 8;
inline constexpr double kSnackbarElevation = 6;

}  // namespace metrics
