/*
 * Draws a segmented control with a sliding thumb and handles mouse, keyboard and screen reader
 * input. A gesture, key or accessible press ends in report() or pressSegment(), which tell the
 * owner through `onChanged_`; the owner answers with setSelected(). So `selected_` is the owner's
 * value, while `highlighted_` is where the thumb stands and may run ahead of it during a drag.
 * Geometry is computed afresh by row() at each use. Animation controllers drive the repaints:
 * updateThumb() moves the thumb, and updateSegments() retargets each label's opacity, scale and
 * weight.
 */
#include "widgets/segmented/common_tab_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <map>
#include <utility>

#include "widgets/effects/state_layer.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/material_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

using namespace segmented_metrics;

namespace {

// Interpolates the four edges separately, so position and size change together.
QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
  return QRectF(QPointF(lerp(a.left(), b.left(), t), lerp(a.top(), b.top(), t)),
                QPointF(lerp(a.right(), b.right(), t), lerp(a.bottom(), b.bottom(), t)));
}

// Runs from 0 to 1 as plain progress. The callers map it onto their own values, so one spring
// serves both the thumb's slide and the scales.
SpringSimulation thumbSpring() {
  return SpringSimulation(kThumbSpring, 0, 1, 0);
}

// One segment: a radio button of the bar's mutually exclusive group.
class SegmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  SegmentAccessible(CommonTabBar* bar, int index) : bar_(bar), index_(index) {}

  // The interface can outlive the bar, so `bar_` is a QPointer and the methods that use the bar
  // check it first.
  bool isValid() const override { return bar_ && index_ < bar_->segmentCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    const auto* parentFace = parent();
    return parentFace ? parentFace->window() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return bar_ ? QAccessible::queryAccessibleInterface(bar_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? bar_->segment(index_).label : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // Rounds outwards to whole pixels, so the reported rectangle covers the whole segment.
    const QRect local = bar_->segmentRectOf(index_).toAlignedRect();
    return {bar_->mapToGlobal(local.topLeft()), local.size()};
  }
  QAccessible::Role role() const override { return QAccessible::RadioButton; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.checkable = true;
    state.checked = bar_->selectedIndex() == index_;
    state.invisible = !bar_->isVisible();
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with two base classes, the action interface sits at another address than
    // `this`, and a void pointer would lose the difference.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  // Goes to pressSegment(), so pressing the segment that is already selected is reported to the
  // owner as well.
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) bar_->pressSegment(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<CommonTabBar> bar_;
  int index_;
};

// The bar: a group whose children are its segments.
class TabBarAccessible final : public QAccessibleWidget {
 public:
  explicit TabBarAccessible(CommonTabBar* bar) : QAccessibleWidget(bar, QAccessible::Grouping) {}
  // The segment interfaces are registered by id and belong to no QObject, so they are removed here
  // by hand.
  ~TabBarAccessible() override {
    for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
  }
  TabBarAccessible(const TabBarAccessible&) = delete;
  TabBarAccessible& operator=(const TabBarAccessible&) = delete;

  int childCount() const override { return bar()->segmentCount(); }
  // Creates a segment's interface on first request and then returns the same one. The stable
  // pointer is what lets indexOfChild() recognise it.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto it = children_.find(index); it != children_.end())
      return QAccessible::accessibleInterface(it->second);
    auto* face = new SegmentAccessible(bar(), index);
    children_.emplace(index, QAccessible::registerAccessibleInterface(face));
    return face;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : children_) {
      if (QAccessible::accessibleInterface(id) == child) return index;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPointF local = bar()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
      if (bar()->segmentRectOf(i).contains(local)) return child(i);
    }
    return nullptr;
  }

 private:
  CommonTabBar* bar() const { return static_cast<CommonTabBar*>(widget()); }
  mutable std::map<int, QAccessible::Id> children_;
};

// Null for other class names lets Qt go on looking. For a subclass Qt also asks with the names of
// its base classes, so it still arrives here.
QAccessibleInterface* tabBarAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(CommonTabBar::staticMetaObject.className())) return nullptr;
  auto* bar = qobject_cast<CommonTabBar*>(object);
  return bar ? new TabBarAccessible(bar) : nullptr;
}

}  // namespace

double CommonTabBar::Tween::value() const {
  const double t = controller->value();
  return lerp(from, to, curve ? curve->transform(t) : t);
}

// Starts from the value now on screen, so a change in mid-animation does not jump: on the way from
// 1 to 0.5, a tween standing at 0.75 turns back from 0.75. `from` must be set before `to`, because
// value() reads both. An unchanged target returns early and lets the run continue, which allows
// updateSegments() to retarget everything each time.
void CommonTabBar::Tween::retarget(double target, bool spring, bool animate) {
  if (!animate) {
    from = to = target;
    controller->setValue(1);
    return;
  }
  if (target == to) return;
  from = value();
  to = target;
  if (spring) {
    controller->animateWith(thumbSpring());
  } else {
    controller->forward(0);
  }
}

CommonTabBar::CommonTabBar(std::vector<TabSegment> segments, std::optional<QVariant> selected,
                           const QColor& thumbColor, QWidget* parent)
    : QWidget(parent),
      segments_(std::move(segments)),
      thumbColor_(thumbColor),
      thumbController_(new AnimationController(this)),
      longPress_(new Ticker(this, [this](double ms) {
        // Reached once per press, as the ticker is stopped as soon as the time is up.
        if (ms < static_cast<double>(metrics::kLongPress.count())) return;
        longPress_->stop();
        // The long press joins the drag: the gesture stays with the control.
        if (gesture_ == Gesture::possible) gesture_ = Gesture::dragging;
      })) {
  const auto makeTween = [this](double start, const Curve* curve,
                                std::chrono::milliseconds duration) {
    Tween t{new AnimationController(this, duration), start, start, curve};
    // Progress 1 means at rest on `to`. It is set before the connection, so construction triggers
    // no repaint.
    t.controller->setValue(1);
    connect(t.controller, &AnimationController::valueChanged, this, [this] { update(); });
    return t;
  };
  thumbScale_ = makeTween(1, nullptr, {});
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    segmentStates_.push_back({makeTween(1, &Curves::ease, kOpacityChange),
                              makeTween(1, nullptr, {}),
                              makeTween(kWeightNormal, &Curves::ease, kWeightChange)});
  }
  connect(thumbController_, &AnimationController::valueChanged, this, [this] {
    updateThumb();
    update();
  });
  if (selected) {
    // There is no break, so among equal values the last segment wins, as in setSelected(). A value
    // that matches none leaves nothing selected, and no thumb is drawn.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (segments_[i].value == *selected) selected_ = static_cast<int>(i);
    }
  }
  highlighted_ = selected_;
  for (std::size_t i = 0; i < segmentStates_.size(); ++i) {
    segmentStates_[i].weight.retarget(
        highlighted_ == static_cast<int>(i) ? kWeightHighlighted : kWeightNormal, false, false);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFocusPolicy(Qt::TabFocus);
  ring_ = FocusRing::track(this);
  // The static makes this run once per process, so a second bar does not install the factory
  // again.
  [[maybe_unused]] static const bool accessibleInstalled = [] {
    QAccessible::installFactory(tabBarAccessibleFactory);
    return true;
  }();
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void CommonTabBar::setPadding(const QMargins& padding) {
  padding_ = padding;
  updateGeometry();
  updateThumb();
  update();
}

void CommonTabBar::setFillHeight(bool fill) {
  if (fill == fillHeight_) return;
  fillHeight_ = fill;
  setSizePolicy(sizePolicy().horizontalPolicy(), fill ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  updateGeometry();
  updateThumb();
  update();
}

void CommonTabBar::setSelectedTextColor(std::optional<QColor> color) {
  selectedTextColor_ = std::move(color);
  update();
}

void CommonTabBar::setThumbColor(const QColor& color) {
  thumbColor_ = color;
  update();
}

// Shows the owner's choice. The thumb is compared with the new selection and not with the old one:
// if a drag moved it and the owner answers with the unchanged value, it slides back. While the
// thumb is being dragged it is left alone, and the end of the drag decides.
void CommonTabBar::setSelected(std::optional<QVariant> selected) {
  std::optional<int> index;
  if (selected) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (segments_[i].value == *selected) index = static_cast<int>(i);
    }
  }
  const std::optional<int> previous = std::exchange(selected_, index);
  if (previous != selected_) notifySelection(previous);
  if (!isThumbDragging() && selected_ != highlighted_) setHighlighted(selected_);
}

QFont CommonTabBar::segmentFont(int weight) const {
  QFont font = theme().font(TextRole::labelLarge);
  font.setPixelSize(theme().textPx(kFontPixelSize));
  // Clamped to the range of weights that QFont accepts, 1 to 1000.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  return font;
}

QSizeF CommonTabBar::contentSize() const {
  // Measured in the bold weight, so a segment keeps its size when it is highlighted.
  const QFontMetricsF metrics(segmentFont(kWeightHighlighted));
  double width = 0;
  for (const auto& segment : segments_)
    width = std::max(width, metrics.horizontalAdvance(segment.label));
  return {std::ceil(width), std::ceil(metrics.height())};
}

// Lays the segments out for the current width, padding and font. Nothing is cached, so a resize or
// theme change needs no invalidation. The result is in row coordinates, starting at 0, and callers
// add the padding through rowRect().
SegmentRow CommonTabBar::row() const {
  const double inner = std::max(0, width() - padding_.left() - padding_.right());
  const QSizeF content = contentSize();
  auto r = SegmentRow::layout(static_cast<int>(segments_.size()), content.width(), content.height(),
                              inner, inner);
  if (fillHeight_) r.height = std::max(0, height() - padding_.top() - padding_.bottom());
  return r;
}

QRectF CommonTabBar::rowRect() const {
  const auto r = row();
  return {QPointF(padding_.left(), padding_.top()), QSizeF(r.width, r.height)};
}

// `index` is the logical position; displayIndex() turns it into the place on the screen, which
// differs in a right-to-left row.
QRectF CommonTabBar::segmentRectOf(int index) const {
  const auto r = row();
  return r.segmentRect(r.displayIndex(index, rightToLeft())).translated(rowRect().topLeft());
}

QSize CommonTabBar::sizeHint() const {
  const QSizeF content = contentSize();
  const auto n = static_cast<int>(segments_.size());
  const double w = SegmentRow::intrinsicWidth(n, content.width());
  const double h = std::max(kMinHeight, content.height());
  return {static_cast<int>(std::ceil(w)) + padding_.left() + padding_.right(),
          static_cast<int>(std::ceil(h)) + padding_.top() + padding_.bottom()};
}

QSize CommonTabBar::minimumSizeHint() const {
  // Filling, the control takes the height it is given, however small.
  return {0, fillHeight_ ? 0 : sizeHint().height()};
}

// Looks only at x, so a pointer above or below the bar still maps to a segment; dragUpdate()
// judges the distance itself.
int CommonTabBar::indexAtPoint(const QPointF& point) const {
  return row().indexAt(point.x() - rowRect().left(), rightToLeft());
}

// `lastThumb_` and the target are unscaled and in row coordinates. The padding and the press scale
// are applied only here, so updateThumb() can interpolate plain rectangles.
std::optional<QRectF> CommonTabBar::thumbRect() const {
  if (!highlighted_) return std::nullopt;
  const auto r = row();
  const int display = r.displayIndex(*highlighted_, rightToLeft());
  // At rest the thumb stands on its segment, also before the first frame.
  const QRectF unscaled = thumbController_->isAnimating() && lastThumb_ ? *lastThumb_ : r.thumbTarget(display);
  return scaleThumb(unscaled.translated(rowRect().topLeft()), thumbScale(), r.location(display));
}

double CommonTabBar::thumbScale() const {
  return thumbScale_.value();
}
double CommonTabBar::segmentOpacity(int index) const {
  return segmentStates_.at(index).opacity.value();
}
double CommonTabBar::segmentScale(int index) const {
  return segmentStates_.at(index).scale.value();
}
int CommonTabBar::segmentWeight(int index) const {
  return qRound(segmentStates_.at(index).weight.value());
}

void CommonTabBar::setHighlighted(std::optional<int> index) {
  if (index == highlighted_) return;
  highlighted_ = index;
  slideThumb();
  updateSegments();
}

// The old tween goes first, so that updateThumb() starts a new one from `lastThumb_`, where the
// thumb is now. The controller must be running before that call, or updateThumb() would put the
// thumb straight on its target.
void CommonTabBar::slideThumb() {
  thumbTween_.reset();
  thumbController_->animateWith(thumbSpring());
  updateThumb();
  update();
}

// Sets `lastThumb_` from the controller's progress. At rest it is simply the target. During a
// slide the tween keeps its two ends, unless the target moves, for instance because of a resize.
// Without an earlier position both ends are the target, so a first thumb appears in place.
void CommonTabBar::updateThumb() {
  if (!highlighted_) {
    lastThumb_.reset();
    thumbTween_.reset();
    return;
  }
  const auto r = row();
  const QRectF target = r.thumbTarget(r.displayIndex(*highlighted_, rightToLeft()));
  if (!thumbController_->isAnimating()) {
    thumbTween_.reset();
    lastThumb_ = target;
    return;
  }
  const double value = thumbController_->value();
  if (!thumbTween_) {
    thumbTween_ = {lastThumb_ ? r.moveIntoBounds(*lastThumb_) : target, target};
    tweenFrom_ = 0;
  } else if (thumbTween_->second != target) {
    // The target moved during the slide: the rest of the run goes to the new one.
    thumbTween_ = {r.moveIntoBounds(lastThumb_.value_or(target)), target};
    tweenFrom_ = value;
  }
  // Stretches what is left of the run over 0 to 1. If the target moved at 0.4, then 0.4 gives 0,
  // 0.7 gives 0.3 / 0.6 = 0.5, and 1 gives 1. The clamp holds back a spring that overshoots, and
  // the first case avoids dividing by zero.
  const double t =
      tweenFrom_ >= 1 ? 1 : std::clamp((value - tweenFrom_) / (1 - tweenFrom_), 0.0, 1.0);
  lastThumb_ = lerpRect(thumbTween_->first, thumbTween_->second, t);
}

void CommonTabBar::setThumbScaleTarget(double scale) {
  thumbScale_.retarget(scale, true);
}

void CommonTabBar::updateSegments() {
  for (std::size_t i = 0; i < segmentStates_.size(); ++i) {
    const int index = static_cast<int>(i);
    const bool pressed = pressed_ == index;
    const bool highlighted = highlighted_ == index;
    auto& state = segmentStates_[i];
    // A pressed segment changes opacity while the thumb is elsewhere. The scale changes only for
    // the highlighted one, and only while the thumb is being dragged, so the label moves along
    // with the thumb.
    state.opacity.retarget(pressed && !highlighted ? kPressedOpacity : 1, false);
    state.scale.retarget(pressed && highlighted && isThumbDragging() ? kPressedScale : 1, true);
    state.weight.retarget(highlighted ? kWeightHighlighted : kWeightNormal, false);
  }
  update();
}

void CommonTabBar::setPressed(std::optional<int> index) {
  if (index == pressed_) return;
  pressed_ = index;
  updateSegments();
}

// Tells the owner of a new choice and leaves `selected_` untouched. The index must be valid, since
// at() throws for one out of range.
void CommonTabBar::report(int index) {
  if (selected_ == index || !onChanged_) return;
  onChanged_(segments_.at(index).value);
}

// The accessible press: it checks the range itself, because the index comes from outside the bar,
// and it does not skip the selected segment as report() does.
void CommonTabBar::pressSegment(int index) {
  if (index < 0 || index >= segmentCount() || !onChanged_) return;
  const QVariant value = segments_[static_cast<std::size_t>(index)].value;
  onChanged_(value);
}

void CommonTabBar::notifySelection(std::optional<int> previous) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  // In a change event the flag means that the checked state has changed, not that it is on. One
  // event therefore fits both the segment that lost the selection and the one that gained it.
  changed.checked = true;
  for (const auto index : {previous, selected_}) {
    if (!index) continue;
    QAccessibleStateChangeEvent event(this, changed);
    event.setChild(*index);
    QAccessible::updateAccessibility(&event);
  }
}

// The segment under the press decides the whole gesture: on the highlighted one the thumb is
// dragged, on another one a press is tracked. This is settled before setPressed(), whose
// updateSegments() depends on it. The last call covers the case where `pressed_` did not change.
void CommonTabBar::dragDown(const QPointF& point) {
  const int v = indexAtPoint(point);
  startedOnHighlighted_ = highlighted_ == v ? Started::yes : Started::no;
  setPressed(v);
  if (isThumbDragging()) setThumbScaleTarget(kPressedScale);
  updateSegments();
}

// A dragged thumb follows the pointer from segment to segment, and the owner hears nothing until
// dragEnd(). Otherwise only the pressed look follows, and it goes away when the pointer is too far
// from the centre, so a release there chooses nothing.
void CommonTabBar::dragUpdate(const QPointF& point) {
  const int v = indexAtPoint(point);
  if (isThumbDragging()) {
    setPressed(v);
    setHighlighted(v);
    return;
  }
  const QPointF offset = point - QRectF(rect()).center();
  setPressed(isTooFar(offset, QSizeF(size())) ? std::nullopt : std::optional<int>(v));
}

void CommonTabBar::dragEnd() {
  std::optional<int> chosen;
  if (isThumbDragging()) {
    setThumbScaleTarget(1);
    chosen = highlighted_;
  } else if (pressed_) {
    chosen = pressed_;
    setHighlighted(pressed_);
  }
  // The drag is over before the owner hears of it, so a value it passes back at once counts.
  startedOnHighlighted_ = Started::unknown;
  setPressed(std::nullopt);
  updateSegments();
  if (chosen) report(*chosen);
}

void CommonTabBar::dragCancel() {
  if (isThumbDragging()) setThumbScaleTarget(1);
  startedOnHighlighted_ = Started::unknown;
  setPressed(std::nullopt);
  updateSegments();
}

// Reports the segment under the release without moving the thumb; that happens when the owner
// calls setSelected(). A tap on the thumb reports nothing.
void CommonTabBar::tapUp(const QPointF& point) {
  if (isThumbDragging()) return;
  const int v = indexAtPoint(point);
  setPressed(std::nullopt);
  report(v);
}

// The drag begins visually at the press, while `gesture_` stays `possible` until the pointer moves
// far enough or the long press fires.
void CommonTabBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || gesture_ != Gesture::none || isThumbDragging()) return;
  gesture_ = Gesture::possible;
  downAt_ = event->position();
  dragDown(event->position());
  longPress_->start();
}

void CommonTabBar::mouseMoveEvent(QMouseEvent* event) {
  // The distance is the sum of both axes: with Qt's default of 10, a move of 6 across and 4 down
  // starts the drag.
  if (gesture_ == Gesture::possible &&
      (event->position() - downAt_).manhattanLength() >= QApplication::startDragDistance()) {
    gesture_ = Gesture::dragging;
    longPress_->stop();
  }
  if (gesture_ == Gesture::dragging) dragUpdate(event->position());
}

void CommonTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  longPress_->stop();
  // Reset before the handlers run, so the bar is ready for a new press when the owner's callback
  // is called.
  const Gesture gesture = std::exchange(gesture_, Gesture::none);
  if (gesture == Gesture::dragging) {
    dragEnd();
  } else if (gesture == Gesture::possible) {
    // A tap: the drag that began at the press is cancelled.
    tapUp(event->position());
    dragCancel();
  }
}

void CommonTabBar::keyPressEvent(QKeyEvent* event) {
  // Keypad arrows carry their own modifier, which is masked out so that they work too.
  // Combinations with other modifiers go to the base class.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || segments_.empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // The arrows move on the screen: in a right-to-left row Left is the next segment.
  const int step = rightToLeft() ? -1 : 1;
  // Starts from the owner's selection, then from the thumb; -1 means neither, and then Right takes
  // the first segment and Left the last.
  const int from = selected_.value_or(highlighted_.value_or(-1));
  int to = 0;
  switch (event->key()) {
    case Qt::Key_Right:
      to = from < 0 ? 0 : from + step;
      break;
    case Qt::Key_Left:
      to = from < 0 ? segmentCount() - 1 : from - step;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = segmentCount() - 1;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  // The ends do not wrap: with three segments, Right from index 2 gives 3 in a left-to-right row,
  // so the key is consumed but nothing is reported.
  if (to >= 0 && to < segmentCount()) report(to);
}

void CommonTabBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) {
    // The old tween's ends belong to the mirrored row, so it is dropped and updateThumb() works
    // out a new target.
    thumbTween_.reset();
    updateThumb();
    update();
  }
  QWidget::changeEvent(event);
}

void CommonTabBar::paintEvent(QPaintEvent*) {
  if (!thumbController_->isAnimating()) updateThumb();  // follows resizes at rest
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), kOutlineRadius, kOutlineRadius);
  painter.setClipPath(outline);

  // The larger outline is filled first and the thumb over it, which leaves a rim of
  // `kThumbShadowGrow` visible around the thumb. The labels come last, on top of both.
  if (const auto thumb = thumbRect()) {
    QPainterPath shadow;
    const QRectF grown =
        thumb->adjusted(-kThumbShadowGrow, -kThumbShadowGrow, kThumbShadowGrow, kThumbShadowGrow);
    shadow.addRoundedRect(grown, kThumbRadius + kThumbShadowGrow, kThumbRadius + kThumbShadowGrow);
    painter.fillPath(shadow, materialColors().thumbOutline);
    QPainterPath body;
    body.addRoundedRect(*thumb, kThumbRadius, kThumbRadius);
    painter.fillPath(body, thumbColor_);
  }

  const auto r = row();
  const QColor text = theme().scheme(this).onSurface;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const int index = static_cast<int>(i);
    const QRectF box = segmentRectOf(index);
    const double scale = segmentScale(index);
    // The label scales about this point, so the outer segments keep their outer edge. At a scale
    // of 0.95, a box from 0 to 100 becomes 0 to 95 when leftmost, but 2.5 to 97.5 in the middle.
    QPointF anchor = box.center();
    switch (r.location(r.displayIndex(index, rightToLeft()))) {
      case SegmentLocation::leftmost:
        anchor.setX(box.left());
        break;
      case SegmentLocation::rightmost:
        anchor.setX(box.right());
        break;
      case SegmentLocation::middle:
        break;
    }
    painter.save();
    painter.setOpacity(segmentOpacity(index));
    painter.translate(anchor);
    painter.scale(scale, scale);
    painter.translate(-anchor);
    painter.setFont(segmentFont(segmentWeight(index)));
    // Follows the thumb and not `selected_`, so the colour already changes during a drag.
    painter.setPen(selectedTextColor_ && highlighted_ == index ? *selectedTextColor_ : text);
    painter.drawText(box, Qt::AlignCenter, segments_[i].label);
    painter.restore();
  }
  // Only the keyboard focuses it (a click chooses without taking focus).
  if (ring_->shown()) StateLayer::paintRing(painter, outline, text);
}
