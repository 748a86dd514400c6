#pragma once

// Spaces the buttons of an action bar: `space` between each two, 8 after the last.
//
//   fillActions(layout, {searchButton, addButton});   // button, 4, button, 8

#include <QBoxLayout>
#include <variant>
#include <vector>

#include "widgets/theme/metrics.h"

class QWidget;

// A gap of a given width, or a widget.
using ActionSlot = std::variant<QWidget*, int>;

[[nodiscard]] std::vector<ActionSlot> genActions(const std::vector<QWidget*>& actions,
                                                 int space = metrics::kActionSpace);
// Adds genActions(actions, space) to the end of `layout`.
void fillActions(QBoxLayout* layout, const std::vector<QWidget*>& actions, int space = metrics::kActionSpace);
