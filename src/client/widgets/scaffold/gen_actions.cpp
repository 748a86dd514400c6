/*
 * Lays out an action bar as a list of widgets and gaps: genActions() decides the order and
 * fillActions() puts it into the layout.
 */
#include "widgets/scaffold/gen_actions.h"

#include <QWidget>

std::vector<ActionSlot> genActions(const std::vector<QWidget*>& actions, int space) {
  std::vector<ActionSlot> items;
  for (size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) items.emplace_back(space);
    items.emplace_back(actions[i]);
  }
  // Added for an empty list too, which then yields just this gap.
  items.emplace_back(metrics::kActionTrailingSpace);
  return items;
}

void fillActions(QBoxLayout* layout, const std::vector<QWidget*>& actions, int space) {
  for (const auto& slot : genActions(actions, space)) {
    if (const auto* gap = std::get_if<int>(&slot)) {
      layout->addSpacing(*gap);
    } else {
      layout->addWidget(std::get<QWidget*>(slot), 0, Qt::AlignVCenter);
    }
  }
}
