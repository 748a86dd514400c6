/*
 * Turns a list of mixed items into a Qt box layout by visiting them in order; nested boxes are
 * built the same way and added as child layouts.
 */
#include "widgets/layout/builder.h"

#include <algorithm>

Box::Box(QBoxLayout::Direction direction, std::initializer_list<BoxItem> items)
    : direction_(direction), items_(items) {}

QBoxLayout* Box::build() const {
  auto* layout = new QBoxLayout(direction_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const auto& item : items_) {
    std::visit(
        [layout](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, QWidget*>) {
            if (value) layout->addWidget(value);
          } else if constexpr (std::is_same_v<T, Item>) {
            if (value.widget) layout->addWidget(value.widget, value.stretch, value.alignment);
          } else if constexpr (std::is_same_v<T, std::vector<QWidget*>>) {
            for (QWidget* widget : value) {
              if (widget) layout->addWidget(widget);
            }
          } else if constexpr (std::is_same_v<T, Space>) {
            layout->addSpacing(value.size);
          } else if constexpr (std::is_same_v<T, Stretch>) {
            layout->addStretch(value.factor);
          } else if constexpr (std::is_same_v<T, Spacing>) {
            // Applies to the whole box wherever it stands among the items; a later one replaces
            // it, as with Margins.
            layout->setSpacing(value.size);
          } else if constexpr (std::is_same_v<T, Margins>) {
            layout->setContentsMargins(value.value);
          } else {
            // What remains is a nested box. A new kind of item needs its own branch above, or it
            // lands here.
            if (value) layout->addLayout(value->build());
          }
        },
        item);
  }
  return layout;
}

// The widget takes ownership of the layout and becomes the parent of the widgets in it.
void Box::attachTo(QWidget* widget) const { widget->setLayout(build()); }

QWidget* Box::widget() const {
  auto* widget = new QWidget();
  attachTo(widget);
  return widget;
}
