#pragma once

// The client's own icon, shipped inside the program (not looked up in the
// desktop's icon theme): the window and the tray show it on any desktop.

#include <QIcon>

// Offers the sizes a tray, a title bar and a task bar ask for, each drawn when
// first asked for; callers keep the icon rather than asking again.
[[nodiscard]] QIcon appIcon();
