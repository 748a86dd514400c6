#pragma once

// The one state layer of everything that can be pressed: a veil of the
// content colour over the surface whose opacity follows the strongest state
// (hovered, focused, pressed, dragged) on the frame clock, with the theme's
// opacities.
//
//   layer_ = StateLayer::track(this, [this] { return isEnabled(); });
//   ...
//   layer_->paint(painter, shape, foreground);   // in paintEvent, over the background
//
// Painted items of a view (cards, headers, tabs) share one StateLayerSet keyed
// by the item:
//
//   layers_.setHovered(key);   // the item under the pointer, or std::nullopt
//   StateLayer::paintAt(painter, shape, foreground, layers_.opacity(key));

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AnimationController;
class QPainter;
class QAbstractScrollArea;
class QWidget;

class StateLayer final : public QObject {
  Q_OBJECT
 public:
  // `marked`: the button that Return presses while the keyboard is elsewhere
  // in its dialog (a field); it shows the focus ring without the veil.
  enum State : unsigned { hovered = 1U, focused = 2U, pressed = 4U, dragged = 8U, marked = 16U };

  explicit StateLayer(QObject* parent = nullptr);

  // A layer that follows `widget`: hovered between enter and leave, pressed
  // between a left press and its release (when `trackPress`), focused while it
  // has keyboard focus. The widget repaints on every step. `enabled`, when
  // given, decides whether it reacts at all (asked at every event).
  static StateLayer* track(QWidget* widget, std::function<bool()> enabled = {}, bool trackPress = true);
  // The layer that tracks `widget`, if any.
  [[nodiscard]] static StateLayer* of(const QWidget* widget);

  void set(State state, bool on);
  void setHovered(bool on) { set(hovered, on); }
  void setFocused(bool on) { set(focused, on); }
  void setPressed(bool on) { set(pressed, on); }
  void setDragged(bool on) { set(dragged, on); }
  void setMarked(bool on) { set(marked, on); }
  // Drops every passing state at once, without a fade (the widget hid); the mark stays.
  void reset();
  [[nodiscard]] bool has(State state) const { return (states_ & state) != 0; }
  [[nodiscard]] bool isActive() const { return states_ != 0; }

  // The opacity the layer heads for: the strongest of its states, 0 at rest.
  [[nodiscard]] double target() const;
  // The opacity now, moving towards target() on the frame clock.
  [[nodiscard]] double opacity() const;
  // At rest and invisible: nothing to paint and nothing moving.
  [[nodiscard]] bool isIdle() const;

  // Fills `shape` with `content` at the layer's opacity; nothing at rest.
  void paint(QPainter& painter, const QPainterPath& shape, const QColor& content) const;
  void paint(QPainter& painter, const QRectF& rect, const QColor& content) const;
  // The same with the focus ring on a shape and in a colour of its own, for a
  // part whose content colour would not stand out as a ring on its ground (a
  // light symbol on a light disc): the ring goes round the part's outline.
  void paint(QPainter& painter, const QPainterPath& shape, const QColor& content, const QPainterPath& ringShape,
             const QColor& ring) const;
  // The same for a layer's opacity kept elsewhere (painted items).
  static void paintAt(QPainter& painter, const QPainterPath& shape, const QColor& content, double opacity);
  // The keyboard's ring alone, inside `shape`, for a part that shows focus
  // without a veil (a control that only the keyboard can focus).
  static void paintRing(QPainter& painter, const QPainterPath& shape, const QColor& ring);

  // The opacity of each state.
  [[nodiscard]] static double opacityOf(State state);

  // Whether keyboard focus arriving now for `reason` shows the ring: it shows
  // where the keyboard brought the focus (a Tab, the keyboard given back to a
  // row after the page it opened was closed by a key), never where the pointer
  // did. A part that the pointer pressed away (a button that hid under a
  // click) hands the keyboard on as a Tab would, but no Tab was pressed: no
  // ring then. One rule for every part that shows keyboard focus.
  [[nodiscard]] static bool focusShowsFor(Qt::FocusReason reason);
  // Forgets which input came last, as at start-up (tests: each begins afresh).
  static void forgetLastInput();

 Q_SIGNALS:
  // The opacity moved (once per frame while it does).
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void retarget();

  unsigned states_ = 0;
  AnimationController* fade_;
  std::function<bool()> enabled_;
  bool trackPress_ = true;
};

// State layers of painted items, one per key while it shows or fades.
class StateLayerSet final : public QObject {
  Q_OBJECT
 public:
  // `onChange(key)` runs on every step of that item's layer (repaint it there).
  explicit StateLayerSet(QObject* parent, std::function<void(const QString& key)> onChange);

  // The one item under the pointer, or none.
  void setHovered(const std::optional<QString>& key);
  // The one item pressed, or none.
  void setPressed(const std::optional<QString>& key);
  [[nodiscard]] const std::optional<QString>& hoveredKey() const { return hovered_; }
  [[nodiscard]] const std::optional<QString>& pressedKey() const { return pressed_; }
  [[nodiscard]] double opacity(const QString& key) const;
  // Every layer goes at once (the view hid or its items changed).
  void clear();
  [[nodiscard]] qsizetype size() const { return layers_.size(); }

 private:
  StateLayer* layer(const QString& key);
  void prune();

  std::function<void(const QString&)> onChange_;
  QHash<QString, StateLayer*> layers_;
  std::optional<QString> hovered_;
  std::optional<QString> pressed_;
};

// The keyboard's ring of a part that paints it itself (a painted list marks
// its current row, a tab bar its tab): shown while the part has focus that
// the keyboard brought (StateLayer::focusShowsFor). The part repaints on every
// change (`changed`, else the whole part).
//
//   ring_ = FocusRing::track(this);
//   if (ring_->shown()) StateLayer::paintRing(painter, currentRowShape, colour);
class FocusRing final : public QObject {
  Q_OBJECT
 public:
  static FocusRing* track(QWidget* widget, std::function<void()> changed = {});
  [[nodiscard]] bool shown() const { return shown_; }
  // A key moved or pressed something in the part: the ring shows from now on,
  // also where the pointer gave it the focus.
  void keyboardUsed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusRing(QWidget* widget, std::function<void()> changed);
  void set(bool shown);

  QWidget* widget_;
  std::function<void()> changed_;
  bool shown_ = false;
};

// A part pressed as a whole (a row, a card, a banner) by keyboard: Return,
// Enter or Space on `widget`, without a modifier and not repeated, calls
// `press` while `active` holds (always when absent). The widget takes Tab by
// its own focus policy; its state layer shows the ring.
//
//   setFocusPolicy(Qt::TabFocus);
//   pressOnKeys(this, [this] { Q_EMIT tapped(); });
void pressOnKeys(QWidget* widget, std::function<void()> press, std::function<bool()> active = {});

// Content that moves under a pointer at rest (a wheel scrolled it) leaves the
// toolkit's hover where it was: the tile that moved away keeps its hover fill.
// After every scroll of `area` (coalesced to one per turn of the event loop),
// the pointer's position is sent to the window again, so enter and leave (and
// the hover of painted items) follow the content under the pointer.
void hoverFollowsScrolling(QAbstractScrollArea* area);
