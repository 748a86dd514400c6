#pragma once

// Measures and times of the notice card (a toast), of the room it takes at
// the top of the window, and of the mobile view's loading card.

#include <chrono>

namespace metrics {

// The card: widest and lowest (lengths the text scale stretches), corners.
inline constexpr int kToastMaxWidth = 500;
inline constexpr int kToastMinHeight = 54;
inline constexpr double kToastRadius = 14;
// Inside the card: the text's inset from the start edge and from top and
// bottom, its gap to the buttons, the gap between the action and the close
// button, and the close button's inset from the end edge.
inline constexpr int kToastInsetX = 16;
inline constexpr int kToastInsetY = 8;
inline constexpr int kToastTextGap = 16;
inline constexpr int kToastButtonGap = 4;
inline constexpr int kToastCloseInset = 8;
// Narrower than this beside the action, the text takes the card's width and
// the action goes below it.
inline constexpr int kToastTextMinWidth = 220;
// A sideways drag past this many pixels closes the card.
inline constexpr int kToastSwipeDistance = 80;
// The room: the card's distance from the room's sides and from its top and bottom.
inline constexpr int kNoticeRoomMarginX = 12;
inline constexpr int kNoticeRoomMarginY = 8;
// The part of the window's height the room takes at most, however long the
// card's text: the page below keeps the rest.
inline constexpr double kNoticeRoomMostOfWindow = 0.5;
// The room follows a change of its card's size over this time.
inline constexpr std::chrono::milliseconds kNoticeRoomResize{100};
// The loading card of the mobile view: its spinner, its distance below the
// overlay offset, and its slide in from the end edge and out again.
inline constexpr int kLoadingCardSpinner = 32;
inline constexpr int kLoadingCardTop = 8;
inline constexpr std::chrono::milliseconds kLoadingCardSlide{200};

}  // namespace metrics
