/*
 * Animates changes of child widgets by painting pictures of them while the real widgets stay
 * hidden, then showing the live one at rest. SwitcherBox moves from an old child to a new one,
 * FadeScaleEnterBox brings its child in on the first show, and AnimatedCrossSlide slides between
 * two lasting children. In each, a controller's value drives repaints and its status decides when
 * live widgets return. A picture must be taken before the animation that paints it starts, and it
 * is taken again after a theme change or it would keep the old colours.
 */
#include "widgets/transition/transition_boxes.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "widgets/motion/animation_controller.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/paint/snapshot.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"

namespace {

// The widget's own pixels on a transparent ground.
QPixmap shotOf(QWidget* widget, const QSize& size) { return snapshot(widget, size); }

// The larger of both hints in each direction. A plain widget's hint is (-1, -1), which the last
// step raises to (0, 0), so callers never get a negative size.
QSize hintOf(const QWidget* widget) {
  if (!widget) return {0, 0};
  return widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo({0, 0});
}

}  // namespace

SwitcherBox::SwitcherBox(Kind kind, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), kind_(kind), alignment_(alignment), controller_(new AnimationController(this, parts::kSwitcher)) {
  connect(controller_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
    if (s == AnimationController::Status::completed) finish();
  });
  retakeOnThemeChange(this, [this] {
    if (!controller_->isAnimating()) return;
    takePictures();
    update();
  });
}

// Every kind ends at scale 1, no rotation and full opacity, so the live child replaces the picture
// without a jump.
SnapshotTransform SwitcherBox::incoming(Kind kind, double t) {
  switch (kind) {
    case Kind::fadeThrough: {
      // p stays 0 for the share of the time in which the old child fades out. Growing from 0.92, p
      // = 0.5 gives scale 0.96 and opacity 0.5.
      const double p = Interval(parts::kFadeThroughOutShare, 1, Curves::fastOutSlowIn).transform(t);
      return {.scale = lerp(parts::kFadeThroughStartScale, 1, p), .opacity = p};
    }
    case Kind::fadeRotationScale: {
      // This curve overshoots 1 near its end, so the child grows slightly too large and turns
      // slightly too far before settling. Opacity cannot follow and is clamped. With a start of
      // 0.8 turn, c = 0 gives -72 degrees.
      const double c = Curves::easeOutBack.transform(t);
      // From 0.8 turn to a whole turn: the last fifth, clockwise.
      return {.scale = c,
              .rotationDegrees = -360 * (1 - parts::kRotationStartTurns) * (1 - c),
              .opacity = std::clamp(lerp(parts::kRotationStartOpacity, 1, c), 0.0, 1.0)};
    }
    case Kind::fadeScale: {
      // The curve dips below 0 at first, which makes the scale shrink a little under its start;
      // the opacity is clamped for the same reason.
      const double c = Curves::easeInBack.transform(t);
      return {.scale = lerp(parts::kFadeScaleStart, 1, c), .opacity = std::clamp(c, 0.0, 1.0)};
    }
  }
  return {};
}

// Runs on 1 - t, so t = 0 leaves the old child as it stood. The back curves are swapped against
// incoming(), since reading a curve backwards exchanges its start and end.
SnapshotTransform SwitcherBox::outgoing(Kind kind, double t) {
  switch (kind) {
    case Kind::fadeThrough:
      // Reaches 0 at the share where incoming() starts to rise, so the two children do not overlap
      // visibly.
      return {.opacity = 1 - Interval(0, parts::kFadeThroughOutShare).transform(t)};
    case Kind::fadeRotationScale: {
      const double c = Curves::easeInBack.transform(1 - t);
      // Near the end c drops below 0, and a negative scale would draw the picture mirrored.
      return {.scale = std::max(0.0, c),
              .rotationDegrees = -360 * (1 - parts::kRotationStartTurns) * (1 - c),
              .opacity = std::clamp(lerp(parts::kRotationStartOpacity, 1, c), 0.0, 1.0)};
    }
    case Kind::fadeScale: {
      const double c = Curves::easeOutBack.transform(1 - t);
      return {.scale = lerp(parts::kFadeScaleStart, 1, c), .opacity = std::clamp(c, 0.0, 1.0)};
    }
  }
  return {};
}

// A child larger than the box is cut down to it. The fixed direction keeps left and right
// alignment unmirrored in right-to-left locales.
QRect SwitcherBox::placeFor(const QSize& size) const {
  return QStyle::alignedRect(Qt::LeftToRight, alignment_, size.boundedTo(this->size()), rect());
}

// Takes over the new child and disposes of the old one. Passing the present child again returns at
// once, without storing the key. A switch is animated only if there was a child, the key differs
// and the box is visible.
void SwitcherBox::setChild(QWidget* child, const QVariant& key) {
  if (child == child_) return;
  const bool animate = child_ && key != key_ && isVisible();
  QWidget* old = child_;
  if (animate) {
    // Ends a running switch first: that deletes the child still leaving and shows the current one,
    // which is about to be pictured as the outgoing child.
    if (controller_->isAnimating()) finish();
    outgoingRect_ = old->geometry();
    outgoing_ = snapshot(old);
    // Kept, hidden, until the switch ends: pictured again after a theme change.
    leaving_ = old;
    old->hide();
  } else if (old) {
    old->deleteLater();
  }
  child_ = child;
  key_ = key;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(placeFor(hintOf(child_)));
  }
  // The size hint already belongs to the new child, so the parent's layout makes room when the
  // switch starts, not when it ends.
  updateGeometry();
  if (!animate || !child_) {
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    if (child_) child_->show();
    outgoing_ = {};
    update();
    return;
  }
  // Both children stay hidden during the switch, but the new one keeps its geometry, which
  // paintEvent() uses as the place of its picture.
  incoming_ = shotOf(child_, child_->size());
  child_->hide();
  controller_->forward(0.0);
}

bool SwitcherBox::isAnimating() const { return controller_->isAnimating(); }

// Reached when the animation completes and when setChild() cuts one short. Dropping both pictures
// makes paintEvent() draw nothing over the live child.
void SwitcherBox::finish() {
  controller_->stop();
  outgoing_ = {};
  incoming_ = {};
  if (leaving_) leaving_->deleteLater();
  leaving_ = nullptr;
  if (child_) child_->show();
  update();
}

// Places are worked out again along with the pictures, because a changed text scale also changes
// the children's size hints.
void SwitcherBox::takePictures() {
  if (leaving_) {
    outgoingRect_ = placeFor(hintOf(leaving_));
    outgoing_ = shotOf(leaving_, outgoingRect_.size());
  }
  if (child_) {
    child_->setGeometry(placeFor(hintOf(child_)));
    incoming_ = shotOf(child_, child_->size());
  }
}

QSize SwitcherBox::sizeHint() const { return hintOf(child_); }
QSize SwitcherBox::minimumSizeHint() const { return child_ ? child_->minimumSizeHint() : QSize(0, 0); }

// The box has no layout of its own, so a child's updateGeometry() arrives here as a LayoutRequest
// event.
bool SwitcherBox::event(QEvent* event) {
  // The child's size hint changed (its text, or the text scale): pass it on to our
  // parent's layout and place the child again.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    if (child_) child_->setGeometry(placeFor(hintOf(child_)));
  }
  return QWidget::event(event);
}

void SwitcherBox::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(placeFor(hintOf(child_)));
}

void SwitcherBox::paintEvent(QPaintEvent*) {
  if (outgoing_.isNull() && incoming_.isNull()) return;
  QPainter painter(this);
  const double t = controller_->value();
  // The outgoing picture uses the place saved at the switch, while the incoming one follows its
  // child's present geometry, so a resize moves only the latter.
  if (!outgoing_.isNull()) {
    SnapshotHost::paintTransformed(painter, outgoing_, QRectF(outgoingRect_), outgoing(kind_, t));
  }
  if (!incoming_.isNull() && child_) {
    SnapshotHost::paintTransformed(painter, incoming_, QRectF(child_->geometry()), incoming(kind_, t));
  }
}

// The child stays live until the first show event. The picture exists only while the entrance
// runs, so the handlers use it as the sign that one is under way.
FadeScaleEnterBox::FadeScaleEnterBox(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), controller_(new AnimationController(this, parts::kSwitcher)) {
  if (child_) child_->setParent(this);
  connect(controller_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
    if (s != AnimationController::Status::completed) return;
    shot_ = {};
    if (child_) child_->show();
    update();
  });
  retakeOnThemeChange(this, [this] {
    if (shot_.isNull() || !child_) return;
    shot_ = shotOf(child_, size());
    update();
  });
}

SnapshotTransform FadeScaleEnterBox::transformAt(double a) {
  return {.scale = parts::kEnterScaleStart + (1 - parts::kEnterScaleStart) * Curves::legacyDecelerate.transform(a),
          .opacity = Interval(0, parts::kEnterOpacityEnd).transform(a)};
}

// Two curves are stacked: the controller's value is eased here first, then transformAt() applies
// its own curve for the scale and its interval for the opacity.
SnapshotTransform FadeScaleEnterBox::transform() const {
  if (!started_ || controller_->isCompleted()) return {};
  return transformAt(Curves::easeInOut.transform(controller_->value()));
}

QSize FadeScaleEnterBox::sizeHint() const { return hintOf(child_); }
QSize FadeScaleEnterBox::minimumSizeHint() const { return child_ ? child_->minimumSizeHint() : QSize(0, 0); }
// Forwarded so that a layout gives a wrapped child, such as a label with word wrap, the height it
// needs at the box's width.
bool FadeScaleEnterBox::hasHeightForWidth() const { return child_ && child_->hasHeightForWidth(); }
int FadeScaleEnterBox::heightForWidth(int width) const { return child_ ? child_->heightForWidth(width) : 0; }

void FadeScaleEnterBox::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  // The picture fills the whole box, so one taken at the old size would no longer fit.
  if (!shot_.isNull() && child_) shot_ = shotOf(child_, size());
}

// started_ keeps later shows, such as a return to a tab, from playing the entrance again. The
// picture is taken before the child is hidden.
void FadeScaleEnterBox::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_ || !child_) return;
  started_ = true;
  shot_ = shotOf(child_, size());
  child_->hide();
  controller_->forward();
}

void FadeScaleEnterBox::paintEvent(QPaintEvent*) {
  if (shot_.isNull()) return;
  QPainter painter(this);
  SnapshotHost::paintTransformed(painter, shot_, QRectF(rect()), transform());
}

AnimatedCrossSlide::AnimatedCrossSlide(QWidget* first, QWidget* second, CrossSlideState state, QWidget* parent)
    : QWidget(parent),
      first_(first),
      second_(second),
      state_(state),
      controller_(new AnimationController(this, parts::kCrossSlide)) {
  for (QWidget* child : {first, second}) {
    if (child) child->setParent(this);
  }
  // Set before the signals are connected, so no handler runs during construction; the closing
  // sync() brings the children in line with it.
  controller_->setValue(state == CrossSlideState::showSecond ? 1 : 0);
  connect(controller_, &AnimationController::valueChanged, this, [this] {
    updateGeometry();
    update();
  });
  connect(controller_, &AnimationController::statusChanged, this, [this] { sync(); });
  retakeOnThemeChange(this, [this] {
    if (!controller_->isAnimating()) return;
    takePictures();
    update();
  });
  sync();
}

void AnimatedCrossSlide::takePictures() {
  firstShot_ = shotOf(first_, QSize(width(), childHeight(first_)));
  secondShot_ = shotOf(second_, QSize(width(), childHeight(second_)));
}

double AnimatedCrossSlide::value() const { return controller_->value(); }

// Follows the controller's direction, not its value: when a slide is turned back at 0.9, the first
// child is on top at once.
QWidget* AnimatedCrossSlide::topChild() const {
  const auto s = controller_->status();
  return (s == AnimationController::Status::forward || s == AnimationController::Status::completed) ? second_.data()
                                                                                                     : first_.data();
}

// Deletes the previous second child and takes over the new one; sync() then decides whether it is
// shown.
void AnimatedCrossSlide::setSecond(QWidget* second) {
  if (second == second_) return;
  if (second_) second_->deleteLater();
  second_ = second;
  if (second_) second_->setParent(this);
  sync();
}

void AnimatedCrossSlide::setState(CrossSlideState state) {
  if (state == state_) return;
  state_ = state;
  // Pictured before the slide starts. No start value is passed below, so a change of state in
  // mid-slide turns back from the present position.
  takePictures();
  if (state == CrossSlideState::showSecond) {
    controller_->forward();
  } else {
    controller_->reverse();
  }
  sync();
}

int AnimatedCrossSlide::childHeight(QWidget* child) const {
  if (!child) return 0;
  // Before the first layout the width is 0, which would give a wrapping child a useless height, so
  // its hinted width stands in.
  const int w = width() > 0 ? width() : hintOf(child).width();
  return child->hasHeightForWidth() ? child->heightForWidth(w) : hintOf(child).height();
}

// Brings geometry and visibility in line with the controller. It runs on each status change, so
// the live child returns as soon as a slide ends.
void AnimatedCrossSlide::sync() {
  const bool animating = controller_->isAnimating();
  QWidget* top = topChild();
  for (QWidget* child : {first_.data(), second_.data()}) {
    if (!child) continue;
    child->setGeometry(0, 0, width(), childHeight(child));
    // At rest only the top child is live; while sliding both are painted from snapshots.
    child->setVisible(!animating && child == top);
  }
  updateGeometry();
  update();
}

QSize AnimatedCrossSlide::sizeHint() const {
  const QSize a = hintOf(first_);
  const QSize b = hintOf(second_);
  const double v = std::clamp(controller_->value(), 0.0, 1.0);
  // The height slides with the value: from 100 to 200 at 0.25 it is 125. The width is the larger
  // of the two throughout, so the box does not change width in mid-slide.
  const int h = controller_->isAnimating() ? qRound(lerp(a.height(), b.height(), v))
                                           : (topChild() == second_.data() ? b.height() : a.height());
  return {std::max(a.width(), b.width()), h};
}

// Each child keeps its own height rather than the box's; what reaches below the box is cut off.
void AnimatedCrossSlide::resizeEvent(QResizeEvent*) {
  for (QWidget* child : {first_.data(), second_.data()}) {
    if (child) child->setGeometry(0, 0, width(), childHeight(child));
  }
}

void AnimatedCrossSlide::paintEvent(QPaintEvent*) {
  if (!controller_->isAnimating()) return;
  QPainter painter(this);
  // The pictures move past the box's edges and can be taller than it, so they are clipped to it.
  painter.setClipRect(rect());
  clipToRoundedAncestors(painter, this);
  const double v = controller_->value();
  const double w = width();
  const auto paintShot = [&](const QPixmap& shot, double dx, double opacity) {
    if (shot.isNull()) return;
    const QRectF target(QPointF(dx, 0), QSizeF(shot.deviceIndependentSize()));
    SnapshotHost::paintTransformed(painter, shot, target, {.opacity = std::clamp(opacity, 0.0, 1.0)});
  };
  // The bottom child first, the top one over it.
  const bool secondOnTop = topChild() == second_.data();
  // At width 200 and v = 0.25 the first child stands at x = -50 with opacity 0.75 and the second
  // at x = 150, so their edges stay joined.
  const auto paintFirst = [&] { paintShot(firstShot_, -w * v, 1 - v); };
  const auto paintSecond = [&] { paintShot(secondShot_, w * (1 - v), Curves::easeOut.transform(v)); };
  if (secondOnTop) {
    paintFirst();
    paintSecond();
  } else {
    paintSecond();
    paintFirst();
  }
}
