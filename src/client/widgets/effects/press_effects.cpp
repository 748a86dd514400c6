/*
 * Gives feedback for long presses, expanding and dragging. The detector watches its child through
 * an event filter: a left press starts a ticker, the ticker passing the long-press time starts the
 * sink animation and the callback, and each animation value goes to the snapshot host as a scale.
 * The chevron repaints from its controller's value in the same way, while the lift of a dragged
 * row is a plain function of progress.
 */
#include "widgets/effects/press_effects.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// The search is recursive but finds the descendants that exist now, so the child's tree has to be
// complete beforehand.
void watchTree(QObject* filter, QWidget* root) {
  root->installEventFilter(filter);
  for (auto* child : root->findChildren<QWidget*>()) child->installEventFilter(filter);
}

}  // namespace

EffectGestureDetector::EffectGestureDetector(QWidget* child, std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent),
      host_(new SnapshotHost(child, this)),
      onLongPress_(std::move(onLongPress)),
      sink_(new AnimationController(this, metrics::kPressEffect)),
      press_(new Ticker(this, [this](double ms) {
        if (ms < static_cast<double>(metrics::kLongPress.count())) return;
        // Stopped first, so that holding on gives one long press and not another at the next tick.
        press_->stop();
        pressStarted();
      })) {
  connect(sink_, &AnimationController::valueChanged, this, [this] {
    host_->setTransform({.scale = scale()});
  });
  watchTree(this, host_);
}

double EffectGestureDetector::scale() const { return lerp(1, metrics::kPressedScale, sink_->value()); }

QSize EffectGestureDetector::sizeHint() const { return host_->sizeHint(); }

void EffectGestureDetector::resizeEvent(QResizeEvent*) { host_->setGeometry(rect()); }

// The flag is set before the callback, so a release arriving while that still runs finds a press
// to undo.
void EffectGestureDetector::pressStarted() {
  longPressing_ = true;
  sink_->animateTo(1, metrics::kPressEffect, Curves::easeOut);
  if (onLongPress_) onLongPress_();
}

void EffectGestureDetector::pressEnded() {
  press_->stop();
  // A tap ends here: its ticker is stopped and nothing has sunk. A Leave following the release
  // ends here too.
  if (!longPressing_) return;
  longPressing_ = false;
  sink_->animateTo(0, metrics::kPressEffect, Curves::easeOut);
}

bool EffectGestureDetector::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) press_->start();
      break;
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
      pressEnded();
      break;
    default: break;
  }
  // Nothing is consumed, so the child still handles its own clicks.
  return false;
}

CommonExpandIcon::CommonExpandIcon(bool expanded, QWidget* parent)
    : QWidget(parent), expanded_(expanded), controller_(new AnimationController(this, metrics::kExpandIcon)) {
  if (expanded_) controller_->setValue(1);
  connect(controller_, &AnimationController::valueChanged, this, [this] { update(); });
  setFixedSize(sizeHint());
}

void CommonExpandIcon::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (expanded_) {
    controller_->forward();
  } else {
    controller_->reverse();
  }
}

double CommonExpandIcon::turns() const { return turnsAt(controller_->value()); }

// At t = 1 a kExpandTurn of 0.5 gives half a turn, which paintAt() makes 180 degrees.
double CommonExpandIcon::turnsAt(double t) { return metrics::kExpandTurn * Curves::fastOutSlowIn.transform(t); }

void CommonExpandIcon::paintAt(QPainter& painter, const QRectF& rect, double turns, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = rect.center();
  // The origin moves to the centre and back, since rotate() turns about the origin.
  painter.translate(c);
  painter.rotate(turns * metrics::kFullTurnDegrees);
  painter.translate(-c);
  paintIcon(painter, rect, Icons::expandMore, color);
  painter.restore();
}

QSize CommonExpandIcon::sizeHint() const { return {metrics::kIconSize, metrics::kIconSize}; }

void CommonExpandIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintAt(painter, QRectF(rect()), turns(), theme().scheme(this).onSurfaceVariant);
}

SnapshotTransform commonProxyDecorator(double t) {
  return {.scale = 1 + metrics::kDragLift * Curves::easeInOut.transform(t)};
}
