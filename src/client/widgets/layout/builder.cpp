#include "widgets/layout/builder.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "widgets/dialog/common_scroll_bar.h"

namespace {

// Follows its content: a new layout there (a theme change, a longer label)
// gives the area a new size hint, so that a sheet or a row around it fits
// again. A horizontal one is a strip as tall as its content, with room below
// for the bar so that the bar never covers it.
class ScrollArea final : public QScrollArea {
 public:
  explicit ScrollArea(Qt::Orientation orientation) : orientation_(orientation) {}

  QSize sizeHint() const override { return fitted(QScrollArea::sizeHint()); }
  // A strip is never squeezed; a list shrinks and scrolls.
  QSize minimumSizeHint() const override {
    return orientation_ == Qt::Horizontal ? fitted(QScrollArea::minimumSizeHint()) : QScrollArea::minimumSizeHint();
  }

 protected:
  // The area already watches its widget (for resizes).
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  // QScrollArea keeps the first size hint of its widget for good; this one
  // asks the widget each time. Across the scrolling direction the area is as
  // big as its content (a strip also has room for its bar); along it, it
  // keeps QScrollArea's bound.
  [[nodiscard]] QSize fitted(QSize size) const {
    const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
    const int frame = 2 * frameWidth();
    if (orientation_ == Qt::Horizontal) {
      size.setHeight(content.height() + frame + horizontalScrollBar()->sizeHint().height());
    } else {
      size.setHeight(std::min(content.height() + frame, kMaxLines * fontMetrics().height()));
    }
    return size;
  }

  static constexpr int kMaxLines = 24;  // QScrollArea's own bound
  Qt::Orientation orientation_;
};

}  // namespace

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
            layout->setSpacing(value.size);
          } else if constexpr (std::is_same_v<T, Margins>) {
            layout->setContentsMargins(value.value);
          } else {
            if (value) layout->addLayout(value->build());
          }
        },
        item);
  }
  return layout;
}

void Box::attachTo(QWidget* widget) const { widget->setLayout(build()); }

QWidget* Box::widget() const {
  auto* widget = new QWidget();
  attachTo(widget);
  return widget;
}

QScrollArea* scrollArea(Qt::Orientation orientation, QWidget* content) {
  auto* scroll = new ScrollArea(orientation);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  if (orientation == Qt::Vertical) {
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, scroll));
  } else {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBar(new CommonScrollBar(Qt::Horizontal, scroll));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);
  content->setAutoFillBackground(false);
  return scroll;
}
