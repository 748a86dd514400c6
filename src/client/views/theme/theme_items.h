#pragma once

// The theme page's items: the card frame, theme mode, pure black mode and
// text scaling. Each reads its own field of the theme settings and writes it
// back through the settings cell.

#include <QString>
#include <vector>

#include "widgets/card/common_card.h"

class QWidget;

// A header with the item's label, icon and actions above its content, 16 apart.
[[nodiscard]] QWidget* itemCard(QWidget* child, const Info& info, std::vector<QWidget*> actions = {});

[[nodiscard]] QWidget* themeModeItem();
[[nodiscard]] QWidget* pureBlackItem();
[[nodiscard]] QWidget* textScaleItem();

// "100%" for 1.0: the scale in percent, rounded half away from zero.
[[nodiscard]] QString scalePercentText(double scale);
