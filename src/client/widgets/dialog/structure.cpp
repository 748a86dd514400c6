/*
 * Builds page scaffolding from plain widgets: a box that animates a list's scroll bar to its end,
 * a stack with an element over the content's corner, and two thin wrappers. The scrolling box
 * defers each scroll to the event loop, then lets an animation drive the bar, while its event
 * filter tells user input from its own scrolling by one flag.
 */
#include "widgets/dialog/structure.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/motion/animation_controller.h"
#include "widgets/theme/metrics.h"

namespace {

void fill(QWidget* host, QWidget* child, int margin = 0) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}

}  // namespace

ScrollToEndBox::ScrollToEndBox(QAbstractScrollArea* child, bool autoScroll, std::function<void()> onCancel,
                               QWidget* parent)
    : QWidget(parent),
      child_(child),
      onCancel_(std::move(onCancel)),
      autoScroll_(autoScroll),
      controller_(new AnimationController(this, metrics::kScrollToEnd)) {
  fill(this, child);
  child->viewport()->installEventFilter(this);
  child->verticalScrollBar()->installEventFilter(this);
  connect(controller_, &AnimationController::valueChanged, this, [this](double t) {
    if (child_) child_->verticalScrollBar()->setValue(qRound(lerp(from_, to_, Curves::easeOut.transform(t))));
  });
  connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
    if (s != AnimationController::Status::completed) return;
    selfScroll_ = false;
    Q_EMIT scrolledToEnd();
  });
}

void ScrollToEndBox::rebuild(bool autoScroll, bool itemsChanged) {
  const bool was = autoScroll_;
  autoScroll_ = autoScroll;
  if (!autoScroll) return;
  // Switching on scrolls as the box's own move, which input does not cancel; with it already on,
  // changed items scroll too, but input during that still calls onCancel_.
  if (!was) {
    scrollToEnd(true);
  } else if (itemsChanged) {
    scrollToEnd(false);
  }
}

void ScrollToEndBox::scrollToEnd(bool fast) {
  if (fast) selfScroll_ = true;
  QPointer<ScrollToEndBox> self(this);
  // The bar's range is read in a later turn of the event loop, when the caller has finished its
  // changes, not at the time of the call.
  QTimer::singleShot(0, this, [self, fast] {
    if (!self || !self->child_) return;
    QScrollBar* bar = self->child_->verticalScrollBar();
    self->from_ = bar->value();
    self->to_ = self->endAtTop_ ? bar->minimum() : bar->maximum();
    // With nothing to move the animation never runs, so its completion handler cannot clear the
    // flag or report the end; both happen here.
    if (self->from_ == self->to_) {
      if (fast) self->selfScroll_ = false;
      Q_EMIT self->scrolledToEnd();
      return;
    }
    // A slower request that takes over must not drop the protection an earlier fast one set.
    self->selfScroll_ = self->selfScroll_ || fast;
    self->controller_->forward(0.0);
  });
}

bool ScrollToEndBox::eventFilter(QObject* watched, QEvent* event) {
  // The viewport passes its wheel events on to the bar: count them once.
  if (child_ && watched == child_->verticalScrollBar() && event->type() == QEvent::Wheel) return false;
  switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
      if (!selfScroll_ && onCancel_) onCancel_();
      break;
    default: break;
  }
  return false;
}

FloatLayout::FloatLayout(QWidget* floating, QWidget* content, QWidget* parent)
    : QWidget(parent), floating_(floating), content_(content) {
  fill(this, content);
  if (floating_) {
    // Made a child but kept out of the layout, so it overlaps the content and takes no room from
    // it.
    floating_->setParent(this);
    floating_->raise();
    floating_->installEventFilter(this);
  }
}

void FloatLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFloating();
}

bool FloatLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == floating_ && event->type() == QEvent::LayoutRequest) placeFloating();
  return QWidget::eventFilter(watched, event);
}

void FloatLayout::placeFloating() {
  if (!floating_) return;
  const QSize size = floating_->sizeHint();
  // In a 400 x 300 layout an 80 x 60 element lands at 320, 240.
  floating_->setGeometry(width() - size.width(), height() - size.height(), size.width(), size.height());
  floating_->raise();
}

FloatWrapper::FloatWrapper(QWidget* button, QWidget* parent) : QWidget(parent) {
  // The margin counts in the wrapper's size hint, so a FloatLayout that pins the wrapper to its
  // corner keeps the button itself clear of the edges.
  fill(this, button, metrics::kFabMargin);
}

// `keep` is only stored and does nothing to the child here; it takes effect through code that asks
// keep().
KeepScope::KeepScope(QWidget* child, bool keep, QWidget* parent) : QWidget(parent), keep_(keep) { fill(this, child); }
