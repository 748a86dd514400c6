#include "widgets/dialog/common_scroll_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/pull_to_refresh.h"
#include "widgets/effects/state_layer.h"

CommonScrollView::CommonScrollView(QWidget* content, Qt::Orientation orientation, QWidget* parent)
    : QScrollArea(parent), orientation_(orientation) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // Tab walks the content's own stops (the view scrolls each into sight); the
  // view itself would be a stop that shows nothing. A click still gives it the keys.
  setFocusPolicy(Qt::ClickFocus);
  if (orientation_ == Qt::Vertical) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  viewport()->setAutoFillBackground(false);
  if (content) {
    setWidget(content);
    // The view stands on whatever surface holds it.
    content->setAutoFillBackground(false);
  }
  bar_ = CommonScrollBar::overlay(this, orientation_);
  hoverFollowsScrolling(this);
}

void CommonScrollView::setGutter(int gutter) {
  gutter_ = gutter;
  if (orientation_ == Qt::Vertical) {
    setViewportMargins(0, 0, gutter, 0);
  } else {
    setViewportMargins(0, 0, 0, gutter);
  }
  updateGeometry();
}

PullToRefresh* CommonScrollView::setOnRefresh(std::function<QCoro::Task<>()> refresh) {
  if (!pull_) pull_ = PullToRefresh::attach(this, std::move(refresh));
  return pull_;
}

QSize CommonScrollView::sizeHint() const {
  QWidget* content = widget();
  if (!content) return QScrollArea::sizeHint();
  QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
  if (orientation_ == Qt::Vertical && content->hasHeightForWidth() && viewport()->width() > 0) {
    hint.setHeight(content->heightForWidth(viewport()->width()));
  }
  const QMargins margins = viewportMargins();
  return hint.grownBy(margins);
}

QSize CommonScrollView::minimumSizeHint() const {
  // Along its axis it may shrink to nothing: the content scrolls.
  QWidget* content = widget();
  if (!content) return QScrollArea::minimumSizeHint();
  const QMargins margins = viewportMargins();
  if (orientation_ == Qt::Vertical) return {content->minimumSizeHint().width() + margins.left() + margins.right(), 0};
  return {0, sizeHint().height()};
}

bool CommonScrollView::eventFilter(QObject* watched, QEvent* event) {
  // QScrollArea keeps its widget's first size hint; a new layout there gives this view a new one.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

void CommonScrollView::keyPressEvent(QKeyEvent* event) {
  const bool home = event->key() == Qt::Key_Home;
  if ((home || event->key() == Qt::Key_End) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    QScrollBar* along = orientation_ == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    along->setValue(home ? along->minimum() : along->maximum());
    event->accept();
    return;
  }
  QScrollArea::keyPressEvent(event);
}
