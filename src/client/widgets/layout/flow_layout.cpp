/*
 * Places items from left to right and starts a new line when the next one does not fit, keeping a
 * separator only between two items on the same line. doLayout() both measures and places:
 * heightForWidth() runs it without moving anything and setGeometry() runs it to apply, so the two
 * agree on the breaks. Separators are ordinary items that are also held in a set.
 */
#include "widgets/layout/flow_layout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <vector>

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {}

// Deletes the layout items, not the widgets they stand for.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setCentred(bool centred) {
  centred_ = centred;
  invalidate();
}

void FlowLayout::setEndAligned(bool endAligned) {
  endAligned_ = endAligned;
  invalidate();
}

void FlowLayout::addSeparator(QWidget* widget) {
  addChildWidget(widget);
  auto* item = new QWidgetItem(widget);
  separators_.insert(item);
  addItem(item);
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  // Forgotten here too, or a later item at the same address would count as a separator.
  separators_.remove(item);
  return item;
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

// Room for the largest single item, as each can have a line to itself. Separators do not count
// because they can be left out.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) {
    if (!separators_.contains(item)) size = size.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One line of everything is the natural size.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + (width > 0 ? spacing_ : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const {
  struct Placed {
    QLayoutItem* item;
    QSize size;
  };
  struct Line {
    std::vector<Placed> items;
    int width = 0;
    int height = 0;
  };
  const QRect area = rect.marginsRemoved(contentsMargins());
  std::vector<Line> lines(1);
  QLayoutItem* pendingSeparator = nullptr;
  std::vector<QLayoutItem*> dropped;
  const auto place = [&](QLayoutItem* item, QSize size) {
    Line& line = lines.back();
    line.width += (line.items.empty() ? 0 : spacing_) + size.width();
    line.height = std::max(line.height, size.height());
    line.items.push_back({item, size});
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // A separator waits until the next item shows whether both fit on the line. Of several in a
    // row only the last is kept waiting.
    if (separators_.contains(item)) {
      if (pendingSeparator) dropped.push_back(pendingSeparator);
      pendingSeparator = item;
      continue;
    }
    QSize hint = item->sizeHint();
    // An item wider than the area is cut to its width.
    hint.setWidth(std::min(hint.width(), std::max(0, area.width())));
    const QSize separator = pendingSeparator ? pendingSeparator->sizeHint() : QSize();
    const bool started = !lines.back().items.empty();
    // With a spacing of 10, a line of 40, a separator of 4 and an item of 30 need 40 + 54 = 94. An
    // area of 100 takes them; one of 90 starts a new line and drops the separator.
    const int needed = hint.width() + (started ? spacing_ : 0) + (pendingSeparator ? separator.width() + spacing_ : 0);
    if (started && lines.back().width + needed > area.width()) {
      lines.emplace_back();
      if (pendingSeparator) dropped.push_back(pendingSeparator);
    } else if (started && pendingSeparator) {
      place(pendingSeparator, separator);
    } else if (pendingSeparator) {
      dropped.push_back(pendingSeparator);
    }
    pendingSeparator = nullptr;
    place(item, hint);
  }
  if (pendingSeparator) dropped.push_back(pendingSeparator);
  int y = area.y();
  for (const Line& line : lines) {
    if (line.items.empty()) continue;
    const int free = std::max(0, area.width() - line.width);
    // Centring wins when both alignments are set.
    int x = area.x() + (centred_ ? free / 2 : endAligned_ ? free : 0);
    for (const Placed& placed : line.items) {
      const int top = y + (centred_ || endAligned_ ? (line.height - placed.size.height()) / 2 : 0);
      if (apply) placed.item->setGeometry(QRect(QPoint(x, top), placed.size));
      x += placed.size.width() + spacing_;
    }
    y += line.height + lineSpacing_;
  }
  if (apply) {
    // A left-out separator goes out of sight: a widget keeps at least its
    // minimum size, and an item does not take a place above or left of its layout.
    for (QLayoutItem* item : dropped) {
      const QSize size = item->sizeHint();
      if (QWidget* widget = item->widget()) widget->setGeometry(QRect(QPoint(-size.width() - 1, -size.height() - 1), size));
    }
  }
  const bool any = std::any_of(lines.begin(), lines.end(), [](const Line& line) { return !line.items.empty(); });
  // The loop adds a line spacing after the last line too, so it comes off again: two lines of 20
  // with a spacing of 8 reach 56 and give 48. The top margin is already in y.
  return (any ? y - lineSpacing_ : y) - rect.y() + contentsMargins().bottom();
}
