/*
 * Shows the state of interactive parts as a translucent veil that fades towards the strongest
 * state, and as a focus ring that comes and goes at once. Event filters on the widgets turn Qt
 * events into state bits; a change of bits retargets the fade, and the changed signal asks for a
 * repaint. A single watch on the application remembers whether keys or the pointer were used last,
 * which decides whether new focus is shown. Parts that are no widgets get layers by key from a
 * set, whose owner reports the hovered and pressed part.
 */
#include "widgets/effects/state_layer.h"

#include <QEvent>
#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QAbstractScrollArea>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "widgets/motion/animation_controller.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"

namespace {

// The last input the user gave: keys, or a press of the pointer.
enum class LastInput { none, keyboard, pointer };

// Installed on the application, its filter sees an event before the receiver does, so `last` is up
// to date by the time the press or key moves the focus.
class InputWatch final : public QObject {
 public:
  LastInput last = LastInput::none;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        // A modifier alone starts a Ctrl+click as often as a shortcut.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta &&
            key != Qt::Key_AltGr)
          last = LastInput::keyboard;
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        last = LastInput::pointer;
        break;
      default:
        break;
    }
    // Watching must not swallow input: true here would keep keys and clicks from the whole
    // application.
    return false;
  }
};

// Watches the application's input from the first part that can show focus on.
InputWatch& inputWatch() {
  // The application owns the watch and deletes it. The guarded pointer then reads null, and a
  // later call builds a new one.
  static QPointer<InputWatch> watch;
  if (!watch) {
    watch = new InputWatch();
    if (auto* app = QCoreApplication::instance()) {
      watch->setParent(app);
      app->installEventFilter(watch);
    }
  }
  return *watch;
}

}  // namespace

// Before any input, focus by Tab shows and focus given by the program does not. After a click
// neither shows, and after a key both do.
bool StateLayer::focusShowsFor(Qt::FocusReason reason) {
  const LastInput last = inputWatch().last;
  switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
      // Handed on after a press of the pointer took its part away: no Tab was pressed.
      return last != LastInput::pointer;
    case Qt::MouseFocusReason:
      return false;
    default:
      // Given back or given by the program: shown while the user is on the keys.
      return last == LastInput::keyboard;
  }
}

// Goes back to the state before any input, where a Tab reason alone shows focus.
void StateLayer::forgetLastInput() { inputWatch().last = LastInput::none; }

StateLayer::StateLayer(QObject* parent)
    : QObject(parent), fade_(new AnimationController(this, metrics::kStateLayerFade)) {
  connect(fade_, &AnimationController::valueChanged, this, &StateLayer::changed);
}

// The layer is a child of the widget: it is destroyed with it, and of() finds it there. Without
// WA_Hover Qt would send no HoverEnter and HoverLeave.
StateLayer* StateLayer::track(QWidget* widget, std::function<bool()> enabled, bool trackPress) {
  auto* layer = new StateLayer(widget);
  layer->enabled_ = std::move(enabled);
  layer->trackPress_ = trackPress;
  widget->setAttribute(Qt::WA_Hover);
  widget->installEventFilter(layer);
  // Creates the watch now, so that input given before the first focus change is known.
  inputWatch();
  connect(layer, &StateLayer::changed, widget, qOverload<>(&QWidget::update));
  return layer;
}

StateLayer* StateLayer::of(const QWidget* widget) {
  // Direct children only, or a container would return the layer of a widget inside it.
  return widget ? widget->findChild<StateLayer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

double StateLayer::opacityOf(State state) {
  switch (state) {
    case hovered:
      return metrics::kHoverOpacity;
    case focused:
      return metrics::kFocusOpacity;
    case pressed:
      return metrics::kPressedOpacity;
    case dragged:
      return metrics::kDraggedOpacity;
    case marked:
      return 0;
  }
  return 0;
}

// States do not add up: a part both hovered and pressed takes the larger of the two opacities. The
// mark is left out as it has no veil.
double StateLayer::target() const {
  double strongest = 0;
  for (const State state : {hovered, focused, pressed, dragged}) {
    if (has(state)) strongest = std::max(strongest, opacityOf(state));
  }
  return strongest;
}

double StateLayer::opacity() const { return fade_->value(); }

// A layer without states may still be fading out, so the fade must have ended as well before
// prune() may delete it.
bool StateLayer::isIdle() const { return states_ == 0 && fade_->value() <= 0 && !fade_->isAnimating(); }

void StateLayer::set(State state, bool on) {
  // Each state is a bit, so several can hold at once and clearing one leaves the others.
  const unsigned next = on ? (states_ | state) : (states_ & ~static_cast<unsigned>(state));
  if (next == states_) return;
  // Focus and mark share one ring: gaining one while the other holds changes nothing about it.
  const bool ringBefore = has(focused) || has(marked);
  states_ = next;
  retarget();
  // The ring comes and goes at once, also where the veil keeps its opacity
  // (the mark has none): the part is painted again.
  if (ringBefore != (has(focused) || has(marked))) Q_EMIT changed();
}

// Cuts the veil off without a fade, for a widget that is hidden or disabled.
void StateLayer::reset() {
  // The mark is no passing state: it stays until its dialog takes it away.
  states_ &= marked;
  if (fade_->value() == 0 && !fade_->isAnimating()) return;
  fade_->setValue(0);
  Q_EMIT changed();
}

void StateLayer::retarget() {
  const double goal = target();
  // The value alone is not enough: a running fade may pass through the goal on its way to another
  // one, and has to be redirected.
  if (goal == fade_->value() && !fade_->isAnimating()) return;
  fade_->animateTo(goal, metrics::kStateLayerFade, Curves::linear);
}

void StateLayer::paintAt(QPainter& painter, const QPainterPath& shape, const QColor& content, double opacity) {
  if (opacity <= 0) return;
  QColor veil = content;
  // Multiplies with the colour's own alpha: content at 0.5 under an opacity of 0.1 gives a veil of
  // 0.05.
  veil.setAlphaF(static_cast<float>(std::clamp(content.alphaF() * opacity, 0.0, 1.0)));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, veil);
  painter.restore();
}

void StateLayer::paint(QPainter& painter, const QPainterPath& shape, const QColor& content) const {
  paint(painter, shape, content, shape, content);
}

// The ring goes over the veil and keeps its full colour while the veil fades.
void StateLayer::paint(QPainter& painter, const QPainterPath& shape, const QColor& content,
                       const QPainterPath& ringShape, const QColor& ring) const {
  paintAt(painter, shape, content, opacity());
  if (has(focused) || has(marked)) paintRing(painter, ringShape, ring);
}

void StateLayer::paintRing(QPainter& painter, const QPainterPath& shape, const QColor& ring) {
  // The ring lies inside its shape: a pen twice as wide, clipped to it.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps the clip the caller has set, so the ring does not spill out of a scrolled
  // or rounded area.
  painter.setClipPath(shape, Qt::IntersectClip);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ring, 2 * metrics::kFocusRingWidth));
  painter.drawPath(shape);
  painter.restore();
}

void StateLayer::paint(QPainter& painter, const QRectF& rect, const QColor& content) const {
  // A marked part paints on at zero opacity, because its ring comes without a veil.
  if (opacity() <= 0 && !has(marked)) return;
  QPainterPath shape;
  shape.addRect(rect);
  paint(painter, shape, content);
}

bool StateLayer::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // Asked anew at each event, so a part whose condition has changed needs no notice. Without a
  // condition, being enabled is enough.
  const auto reacts = [&] { return widget && widget->isEnabled() && (!enabled_ || enabled_()); };
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
      setHovered(reacts());
      break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
      setHovered(false);
      // Leaving ends the press as well, even with the button still held.
      setPressed(false);
      break;
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this event in place of a press.
    case QEvent::MouseButtonDblClick:
      if (trackPress_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) setPressed(reacts());
      break;
    case QEvent::MouseButtonRelease:
      if (trackPress_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) setPressed(false);
      break;
    case QEvent::FocusIn:
      // Only focus the keyboard brought shows; a window's first focus or a click does not.
      setFocused(reacts() && focusShowsFor(static_cast<QFocusEvent*>(event)->reason()));
      break;
    case QEvent::FocusOut:
      setFocused(false);
      break;
    case QEvent::KeyPress: {
      // Return presses a focused button, as Space does (a selection is left to its own keys).
      const auto* key = static_cast<QKeyEvent*>(event);
      auto* button = qobject_cast<QAbstractButton*>(widget);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // A held Return clicks once, and one with Ctrl, Shift or Alt is left for others.
      if (enter && button && !button->isCheckable() && reacts() && !key->isAutoRepeat() &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        button->click();
        // Consumed, so that Return does not also reach a parent, such as a dialog with a default
        // button.
        return true;
      }
      break;
    }
    case QEvent::Hide:
      reset();
      break;
    case QEvent::EnabledChange:
      // The event also comes when the widget is enabled, where there is nothing to reset.
      if (widget && !widget->isEnabled()) reset();
      break;
    default:
      break;
  }
  return false;
}

FocusRing::FocusRing(QWidget* widget, std::function<void()> changed)
    : QObject(widget), widget_(widget), changed_(std::move(changed)) {
  widget->installEventFilter(this);
  inputWatch();
}

FocusRing* FocusRing::track(QWidget* widget, std::function<void()> changed) {
  return new FocusRing(widget, std::move(changed));
}

// Shows the ring on a widget focused by a click once its keys are used. Without focus it does
// nothing, since no FocusOut would come to take the ring away.
void FocusRing::keyboardUsed() {
  if (widget_->hasFocus()) set(true);
}

void FocusRing::set(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  // A callback replaces the repaint, so it has to update the widget itself.
  if (changed_) {
    changed_();
  } else {
    widget_->update();
  }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      set(widget_->isEnabled() && StateLayer::focusShowsFor(static_cast<QFocusEvent*>(event)->reason()));
      break;
    case QEvent::FocusOut:
    case QEvent::Hide:
      set(false);
      break;
    default:
      break;
  }
  // The event goes on, as the widget and its other filters need it too.
  return false;
}

namespace {

// Lets a widget that is no button be pressed by Return, Enter or Space. It lives as a child of the
// widget it filters.
class KeyPress final : public QObject {
 public:
  KeyPress(QWidget* widget, std::function<void()> press, std::function<bool()> active)
      : QObject(widget), widget_(widget), press_(std::move(press)), active_(std::move(active)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    // Keys refused here or below stay unconsumed and go on to the widget.
    if (!press || key->isAutoRepeat() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!widget_->isEnabled() || (active_ && !active_())) return false;
    press_();
    return true;
  }

 private:
  QWidget* widget_;
  std::function<void()> press_;
  std::function<bool()> active_;
};

}  // namespace

void pressOnKeys(QWidget* widget, std::function<void()> press, std::function<bool()> active) {
  new KeyPress(widget, std::move(press), std::move(active));
}

StateLayerSet::StateLayerSet(QObject* parent, std::function<void(const QString& key)> onChange)
    : QObject(parent), onChange_(std::move(onChange)) {}

// Creates the layer on first use. It has no event filter, unlike one from track(): its states
// change when the set or its owner sets them. The key is captured by value because the connection
// outlives the call.
StateLayer* StateLayerSet::layer(const QString& key) {
  if (StateLayer* found = layers_.value(key)) return found;
  auto* created = new StateLayer(this);
  connect(created, &StateLayer::changed, this, [this, key] {
    if (onChange_) onChange_(key);
  });
  layers_.insert(key, created);
  return created;
}

// Deletes the layers that have come to rest, so a pointer from layer() must not be kept across a
// change of the hovered or pressed key.
void StateLayerSet::prune() {
  for (auto it = layers_.begin(); it != layers_.end();) {
    if (it.value()->isIdle()) {
      delete it.value();
      // Going on from the iterator erase() returns, as the erased one is no longer valid.
      it = layers_.erase(it);
    } else {
      ++it;
    }
  }
}

void StateLayerSet::setHovered(const std::optional<QString>& key) {
  if (key == hovered_) return;
  prune();
  // The old layer loses its state but stays in the set to fade out while the new one fades in. A
  // later change prunes it.
  if (hovered_) layer(*hovered_)->setHovered(false);
  hovered_ = key;
  if (hovered_) layer(*hovered_)->setHovered(true);
}

// Kept apart from the hovered key: one part may be both, and its layer then shows the stronger
// state.
void StateLayerSet::setPressed(const std::optional<QString>& key) {
  if (key == pressed_) return;
  prune();
  if (pressed_) layer(*pressed_)->setPressed(false);
  pressed_ = key;
  if (pressed_) layer(*pressed_)->setPressed(true);
}

// Looks up without creating, so painting many parts does not fill the set with layers. An unknown
// key counts as having no veil.
double StateLayerSet::opacity(const QString& key) const {
  const StateLayer* found = layers_.value(key);
  return found ? found->opacity() : 0;
}

// Drops the layers without a fade and without calling onChange_, so the caller repaints if it
// needs to.
void StateLayerSet::clear() {
  qDeleteAll(layers_);
  layers_.clear();
  hovered_.reset();
  pressed_.reset();
}

namespace {

// The pointer's position, sent again to the window of `area` while it lies over
// the area and no button is held (a drag has its own moves).
void resendPointer(QWidget* area) {
  if (!area->isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
  QWidget* window = area->window();
  QWindow* handle = window->windowHandle();
  // A widget that has not been given a native window yet has no handle.
  if (handle == nullptr) return;
  const QPoint global = QCursor::pos();
  if (!area->rect().contains(area->mapFromGlobal(global))) return;
  QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                   Qt::NoButton, QGuiApplication::keyboardModifiers());
  // Sent to the window and not to the area, so that Qt itself finds the widget now under the
  // pointer and sends the enter and leave events that go with it.
  QCoreApplication::sendEvent(handle, &move);
}

}  // namespace

void hoverFollowsScrolling(QAbstractScrollArea* area) {
  // Shared by the connections of both scroll bars, which outlive this call.
  auto queued = std::make_shared<bool>(false);
  QPointer<QWidget> viewport(area->viewport());
  const auto moved = [area, queued, viewport] {
    // Several changes in one turn of the event loop give one resend: scrolling both ways at once
    // sets the flag with the first bar and stops here with the second.
    if (*queued) return;
    *queued = true;
    // Waits for the event loop, so the content has moved before the pointer is looked up. With
    // `area` as context the call is dropped if the area is destroyed first.
    QTimer::singleShot(0, area, [queued, viewport] {
      *queued = false;
      // The viewport may have been replaced in the meantime.
      if (viewport) resendPointer(viewport);
    });
  };
  QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, moved);
  QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, moved);
}
