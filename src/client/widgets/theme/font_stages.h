#pragma once

// The client's start-up registers its faces in two stages: before the window
// shows, the faces its first frame draws with (the icons, the regular text
// face and the system's CJK and emoji faces where it lacks them); after that
// frame, the rest (the text face's other weights and the monospace face).
// Theme::registerFonts() runs both at once. Each stage runs once.

namespace font_stages {

void registerFirstFrameFonts();
// Widgets already built are measured and painted again with the faces now registered.
void registerRemainingFonts();

}  // namespace font_stages
