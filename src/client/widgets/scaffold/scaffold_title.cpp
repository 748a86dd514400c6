/*
 * Paints a title elided to the room it has, and offers the whole text as a tooltip while it is
 * cut.
 */
#include "widgets/scaffold/scaffold_title.h"

#include <QEvent>
#include <QPainter>

ScaffoldTitle::ScaffoldTitle(QWidget* parent) : ThemedLabel(QString(), {.role = TextRole::titleLarge}, parent) {}

QString ScaffoldTitle::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ScaffoldTitle::minimumSizeHint() const { return {0, ThemedLabel::minimumSizeHint().height()}; }

void ScaffoldTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ScaffoldTitle::resizeEvent(QResizeEvent* event) {
  ThemedLabel::resizeEvent(event);
  followCut();
}

void ScaffoldTitle::changeEvent(QEvent* event) {
  ThemedLabel::changeEvent(event);
  // A new font changes the text's width, so the cut can come or go without a resize.
  if (event->type() == QEvent::FontChange) followCut();
}

void ScaffoldTitle::followCut() {
  const QString whole = text();
  // An empty tooltip shows nothing, which suits a title that fits.
  setToolTip(shownText() == whole ? QString() : whole);
}
