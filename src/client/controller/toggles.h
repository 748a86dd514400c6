#pragma once

// Single settings flipped by the tray and the hot keys. Each stores a whole new
// record; the live settings reach the kernel through the debounced update that
// watches them.

#include "enum/enums.h"

void updateTun();
void updateSystemProxy();
void updateAutoLaunch();
// rule → global → direct → rule.
void updateMode();
[[nodiscard]] Mode nextMode(Mode mode);
