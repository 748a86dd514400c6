/*
 * Wraps a widget in a frameless scroll area that scrolls vertically only and paints no background.
 */
#include "widgets/list/scroll_column.h"

#include "widgets/dialog/common_scroll_bar.h"

QScrollArea* scrollColumn(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, scroll));
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);
  // setWidget() turns on the content's background filling, so it is cleared only afterwards.
  content->setAutoFillBackground(false);
  return scroll;
}
