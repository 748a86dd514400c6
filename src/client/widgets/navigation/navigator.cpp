#include "widgets/navigation/navigator.h"

#include <QPointer>
#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "models/app_state.h"
#include "widgets/dialog/return_mark.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/back_block.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/paint/blur.h"
#include "widgets/paint/shadow.h"
#include "widgets/paint/snapshot.h"
#include "widgets/theme/theme.h"

// Holds one route's content and knows its route.
class RouteFrame : public QWidget {
 public:
  RouteFrame(Route* route, QWidget* parent) : QWidget(parent), route_(route) {}
  [[nodiscard]] Route* route() const { return route_; }
  // An open dialog's layer, which holds the whole window.
  [[nodiscard]] virtual bool holdsWindow() const { return false; }

 private:
  QPointer<Route> route_;
};

namespace {

// Tab and Shift+Tab inside `scope`: the keyboard goes round the stops inside
// `within` from where it is in `scope` (else from the start), and stays where
// it is when there is none.
void tabWithin(QWidget* scope, const QWidget* within, bool next) {
  QWidget* from = scope->window()->focusWidget();
  if (!from || !scope->isAncestorOf(from)) from = scope;
  QWidget* w = from;
  do {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (isTabStop(w, within)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (w && w != from);
}

class PageFrame final : public RouteFrame {
 public:
  PageFrame(Route* route, QWidget* page, PageTransition transition, QWidget* parent)
      : RouteFrame(route, parent), transition_(transition) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page);
    setAutoFillBackground(false);
    page_ = page;
  }
  [[nodiscard]] PageTransition transition() const { return transition_; }
  // Where the keyboard was on the page below when this one was pushed: it goes
  // back there when this page is popped (the row that opened it).
  void setReturnFocus(QWidget* widget) { returnFocus_ = widget; }
  [[nodiscard]] QWidget* returnFocus() const { return returnFocus_; }

 protected:
  // A page pushed from a dialog holds the window as the dialog did: Tab goes
  // round its own stops, never to the parts under the dialog's barrier.
  bool focusNextPrevChild(bool next) override {
    if (!overADialog()) return RouteFrame::focusNextPrevChild(next);
    tabWithin(this, this, next);
    return true;
  }

  void paintEvent(QPaintEvent*) override {
    // A page that paints all of itself needs no surface below.
    if (page_ && page_->testAttribute(Qt::WA_OpaquePaintEvent) && page_->geometry() == rect()) return;
    QPainter painter(this);
    painter.fillRect(rect(), theme().scheme(this).surface);
  }

 private:
  PageTransition transition_;
  [[nodiscard]] bool overADialog() const {
    for (QObject* part : parentWidget()->children()) {
      if (part == this) return false;
      if (auto* frame = dynamic_cast<RouteFrame*>(part); frame && frame->holdsWindow()) return true;
    }
    return false;
  }

  QPointer<QWidget> page_;
  QPointer<QWidget> returnFocus_;
};

// Pictures of pages under way, in any navigator. A picture of a part that is
// not on screen lays out its whole window first, and so delivers the resizes
// that waited for the window to show: a resize handler reached that way takes
// no picture of its own (it would start the same layout again, without end).
int picturesUnderWay = 0;

class TakingPictures {
 public:
  TakingPictures() { ++picturesUnderWay; }
  ~TakingPictures() { --picturesUnderWay; }
  TakingPictures(const TakingPictures&) = delete;
  TakingPictures& operator=(const TakingPictures&) = delete;
};

QPixmap snapshotOf(QWidget* widget, const QSize& size) { return snapshot(widget, size, theme().scheme(widget).surface); }

// The blurred pictures a navigator owes. A picture is taken only while the
// navigator is on screen (a window started hidden takes none of itself), and
// never from inside the taking of another. A picture asked for otherwise is
// owed: taken when the navigator shows, or once the one under way is done.
class OwedPictures final : public QObject {
 public:
  OwedPictures(QWidget* navigator, std::function<void()> retake)
      : QObject(navigator), navigator_(navigator), retake_(std::move(retake)) {
    setObjectName(QStringLiteral("owedPictures"));
    navigator->installEventFilter(this);
  }

  // True when `navigator` may take its pictures now; false when they are owed.
  [[nodiscard]] static bool mayTakeNow(const QWidget* navigator) {
    auto* owed = static_cast<OwedPictures*>(
        navigator->findChild<QObject*>(QStringLiteral("owedPictures"), Qt::FindDirectChildrenOnly));
    return owed && owed->mayTake();
  }

 private:
  // On screen: the window too, since a picture of a part off screen lays its
  // window out with every part pretending to be visible meanwhile.
  [[nodiscard]] bool onScreen() const { return navigator_->isVisible() && navigator_->window()->isVisible(); }

  [[nodiscard]] bool mayTake() {
    if (onScreen() && picturesUnderWay == 0) return true;
    owed_ = true;
    if (onScreen() && !queued_) {
      queued_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            queued_ = false;
            pay();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

  void pay() {
    if (!owed_) return;
    owed_ = false;
    retake_();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Pictures asked for while off screen (a dialog opened in a window started
    // hidden, a resize or a theme change meanwhile), taken now that the pages
    // below are laid out for the screen.
    if (watched == navigator_ && event->type() == QEvent::Show) pay();
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* navigator_;
  std::function<void()> retake_;
  bool owed_ = false;
  bool queued_ = false;
};

// Tells every part of `widget`, deepest first, that its children may have
// taken another size. Qt tells only parts on screen: a scroll area hidden
// through a change of text scale would keep its content at the old height.
void remeasure(QWidget* widget) {
  for (QObject* child : widget->children()) {
    auto* part = qobject_cast<QWidget*>(child);
    if (part && !part->isWindow() && !part->isHidden()) remeasure(part);
  }
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(widget, &request);
}

// The frames of a navigator that were off screen while the theme changed (a
// text scale): each is measured again, as a fresh build is, before it shows
// (popped back to, or the navigator itself shown again).
class StaleFrames final : public QObject {
 public:
  explicit StaleFrames(QWidget* navigator) : QObject(navigator), navigator_(navigator) {
    setObjectName(QStringLiteral("staleFrames"));
    navigator->installEventFilter(this);
    connect(&theme(), &Theme::changed, this, [this] { markHidden(); });
  }

  [[nodiscard]] static StaleFrames* of(const QWidget* navigator) {
    return static_cast<StaleFrames*>(navigator->findChild<QObject*>(QStringLiteral("staleFrames"), Qt::FindDirectChildrenOnly));
  }

  void refresh(QWidget* frame) {
    std::erase_if(stale_, [](const QPointer<QWidget>& f) { return f.isNull(); });
    const auto it = std::find(stale_.begin(), stale_.end(), frame);
    if (!frame || it == stale_.end()) return;
    stale_.erase(it);
    remeasure(frame);
    // Boxes lay themselves out only while shown, and a scroll view sizes its
    // content only then: measured again once the frame shows, after its
    // transition.
    if (!frame->isVisible()) frame->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == navigator_ && event->type() == QEvent::Show) {
      for (QWidget* frame : frames())
        if (frame->isVisible()) refresh(frame);
    } else if (watched != navigator_ && event->type() == QEvent::Show) {
      auto* frame = static_cast<QWidget*>(watched);
      frame->removeEventFilter(this);
      remeasure(frame);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  [[nodiscard]] std::vector<QWidget*> frames() const {
    std::vector<QWidget*> out;
    for (QObject* child : navigator_->children())
      if (auto* frame = dynamic_cast<RouteFrame*>(child)) out.push_back(frame);
    return out;
  }

  void markHidden() {
    for (QWidget* frame : frames()) {
      if (!frame->isVisible() && std::find(stale_.begin(), stale_.end(), frame) == stale_.end()) stale_.emplace_back(frame);
    }
  }

  QWidget* navigator_;
  std::vector<QPointer<QWidget>> stale_;
};

// Where the keyboard starts in a dialog without a field: the button its
// Return presses (the confirming action, or the safe one of a destructive question).
QWidget* defaultActionOf(QWidget* content) {
  const ReturnMark* mark = ReturnMark::of(content);
  return mark ? mark->defaultAction() : nullptr;
}

}  // namespace

// Paints the two pages of a page transition from their snapshots.
class PageTransitionLayer final : public QWidget {
 public:
  explicit PageTransitionLayer(QWidget* parent) : QWidget(parent), controller_(new AnimationController(this)) {
    hide();
    connect(controller_, &AnimationController::valueChanged, this, [this] { update(); });
    connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
      if (s == AnimationController::Status::completed) finish();
    });
    retakeOnThemeChange(this, [this] {
      if (!isRunning()) return;
      takePictures();
      update();
    });
  }

  // Paints `from` and `to`, pictured at the layer's size (again after a theme change).
  void start(QWidget* from, QWidget* to, PageTransition kind, bool popping, std::chrono::milliseconds duration,
             std::function<void()> done) {
    finish();
    fromPage_ = from;
    toPage_ = to;
    takePictures();
    kind_ = kind;
    popping_ = popping;
    done_ = std::move(done);
    show();
    raise();
    controller_->setDuration(duration);
    controller_->forward(0.0);
  }

  // Jumps to the end of a running transition.
  void finish() {
    controller_->stop();
    if (!done_) return;
    hide();
    from_ = {};
    to_ = {};
    fromPage_ = nullptr;
    toPage_ = nullptr;
    auto done = std::move(done_);
    done_ = nullptr;
    done();
  }

  [[nodiscard]] bool isRunning() const { return static_cast<bool>(done_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double t = controller_->value();
    const QRectF r(rect());
    if (kind_ == PageTransition::fade) {
      // The upper page (new on push, leaving on pop) fades over the lower one.
      const QPixmap& lower = popping_ ? to_ : from_;
      const QPixmap& upper = popping_ ? from_ : to_;
      painter.drawPixmap(r, lower, QRectF(lower.rect()));
      SnapshotHost::paintTransformed(painter, upper, r, {.opacity = popping_ ? 1 - t : t});
      return;
    }
    // Shared axis: the leaving page fades out over the first 30 % while sliding
    // away; the coming page fades in afterwards while sliding in.
    painter.fillRect(rect(), theme().scheme(this).surface);
    const double slide = Curves::fastOutSlowIn.transform(t) * metrics::kSharedAxisShift;
    const double dir = popping_ ? -1 : 1;
    const double outOpacity = 1 - Interval(0, 0.3).transform(t);
    const double inOpacity = Interval(0.3, 1).transform(t);
    SnapshotHost::paintTransformed(painter, from_, r, {.opacity = outOpacity, .offset = {-dir * slide, 0}});
    SnapshotHost::paintTransformed(painter, to_, r,
                                   {.opacity = inOpacity, .offset = {dir * (metrics::kSharedAxisShift - slide), 0}});
  }

 private:
  void takePictures() {
    const TakingPictures taking;
    if (fromPage_) from_ = snapshotOf(fromPage_, size());
    if (toPage_) to_ = snapshotOf(toPage_, size());
  }

  AnimationController* controller_;
  QPointer<QWidget> fromPage_;
  QPointer<QWidget> toPage_;
  QPixmap from_;
  QPixmap to_;
  PageTransition kind_ = PageTransition::fade;
  bool popping_ = false;
  std::function<void()> done_;
};

class ModalFrame;

// A modal layer's barrier laid outside the layer's own navigator: it takes
// every press there as the layer's own barrier does, and a press gives the
// keyboard to the layer.
class LayerBarrier : public QWidget {
 protected:
  LayerBarrier(ModalFrame* frame, QWidget* parent, const QString& name);
  void mousePressEvent(QMouseEvent* event) override;

  ModalFrame* frame_;
};

// What a modal layer of a nested navigator (a page's own, beside a side bar)
// lays over the rest of the outermost navigator's area: the layer's barrier
// goes on there, over the blurred picture of what lies below, so the whole
// window waits for the layer as it does for a layer of the outermost
// navigator. The nested navigator's own area is left out of it (the layer
// covers that), and a press on it is a press on the barrier.
class OuterBarrier final : public LayerBarrier {
 public:
  OuterBarrier(ModalFrame* frame, Navigator* inner, Navigator* outer);

  // A new picture of what lies below (a theme change, a new size), taken when
  // the outer navigator may take one (OwedPictures).
  void retake();
  // The outer navigator's route frame that holds the nested navigator.
  [[nodiscard]] QWidget* holder() const;
  // Right above that frame, after the barriers laid there before: a later
  // route of the outer navigator (a dialog, a pushed page) lies above it.
  void stack();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QPointer<Navigator> inner_;
  QPointer<Navigator> outer_;
  QImage background_;
};

// What a modal layer lays over a part of its window beside the navigators
// (Navigator::liesUnderDialogs, the notice strip): the layer's barrier colour
// as it opens and closes, over the part as it shows now (a notice that
// arrives meanwhile shows under it), taking every press there as the
// barrier does. It leaves the screen with the layer's navigator (a page
// switched away with its dialog open).
class BesideBarrier final : public LayerBarrier {
 public:
  BesideBarrier(ModalFrame* frame, QWidget* part, Navigator* navigator);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QPointer<QWidget> part_;
  QPointer<Navigator> navigator_;
};

namespace {

// Every modal layer in being, in any window, in the order they opened.
std::vector<ModalFrame*>& openLayers() {
  static std::vector<ModalFrame*> layers;
  return layers;
}

// The parts that lie under every dialog of their window (Navigator::liesUnderDialogs).
std::vector<QPointer<QWidget>>& partsUnderDialogs() {
  static std::vector<QPointer<QWidget>> parts;
  return parts;
}

// Whether a later route lies over `widget`'s, in its own navigator or in one around it.
bool underLaterRoute(const QWidget* widget) {
  for (const QWidget* part = widget; const Navigator* navigator = Navigator::of(part); part = navigator) {
    if (Navigator::routeOf(part) != navigator->topRoute()) return true;
  }
  return false;
}

}  // namespace

// The outermost navigator above `navigator`, or null when it is outermost itself.
Navigator* outermostAbove(const Navigator* navigator) {
  Navigator* outer = nullptr;
  for (Navigator* n = Navigator::of(navigator); n; n = Navigator::of(n)) outer = n;
  return outer;
}

// A modal layer: the barrier (over the blurred page) and the content.
class ModalFrame final : public RouteFrame {
 public:
  ModalFrame(Navigator* navigator, Route* route, QWidget* content, ModalOptions options, QImage background)
      : RouteFrame(route, navigator),
        navigator_(navigator),
        options_(std::move(options)),
        background_(std::move(background)),
        host_(new SnapshotHost(content, this)),
        controller_(new AnimationController(this, options_.inDuration, options_.outDuration)) {
    if (!options_.barrierColor.isValid()) options_.barrierColor = QColor(0, 0, 0, metrics::kBarrierAlpha);
    setAccessibleName(options_.barrierLabel);
    connect(controller_, &AnimationController::valueChanged, this, [this] { applyValue(); });
    connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
      if (s == AnimationController::Status::dismissed && closing_) deleteLater();
      if (s == AnimationController::Status::completed) {
        applyValue();
        focusContent();
      }
    });
    openLayers().push_back(this);
    // Where the keyboard is in the content, for a press on the barrier to leave it there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now && now != this && isAncestorOf(now)) keyboardAt_ = now;
    });
    setGeometry(navigator->rect());
    // The shadow around the content follows it.
    if (options_.elevation > 0) host_->installEventFilter(this);
    place();
    applyValue();
    show();
    raise();
    // Keys go to the layer (Escape dismisses it), not to the page below. It
    // is given them, never reached by Tab: a stop of its own would show nothing.
    // A layer opened under another leaves them to the top one until it is on
    // top itself (takeKeyboard).
    setFocusPolicy(Qt::ClickFocus);
    if (!Navigator::isCovered(this)) {
      // The window's own focus, also while it is not active (hidden, or just
      // brought up and not yet active).
      previousFocus_ = window()->focusWidget();
      setFocus();
    }
    if (Navigator* outer = outermostAbove(navigator)) outerBarrier_ = new OuterBarrier(this, navigator, outer);
    // The parts of the window beside the navigators that take input (the notice strip) lie under it too.
    for (const QPointer<QWidget>& part : partsUnderDialogs()) {
      if (part && part->window() == window() && !part->isAncestorOf(navigator) && !navigator->isAncestorOf(part))
        besides_.emplace_back(new BesideBarrier(this, part, navigator));
    }
    controller_->forward();
  }

  ~ModalFrame() override {
    std::erase(openLayers(), this);
    delete outerBarrier_.data();
    for (const auto& beside : besides_) delete beside.data();
  }

  void close() {
    if (closing_) return;
    closing_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (outerBarrier_) outerBarrier_->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (const auto& beside : besides_) {
      if (beside) beside->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The keyboard, unless it was given elsewhere meanwhile, goes to the
    // layer left on top, or back where it was; when that place has gone from
    // sight (the screen beneath changed while the layer was open), the page
    // on top takes it as a page just shown does.
    QWidget* focused = window()->focusWidget();
    const bool stillHere = !focused || focused == this || isAncestorOf(focused);
    if (stillHere) {
      if (ModalFrame* top = topLayerOf(window())) {
        top->takeKeyboard(previousFocus_);
      } else if (previousFocus_ && previousFocus_->isVisible() && previousFocus_->isEnabled()) {
        previousFocus_->setFocus();
      } else {
        focusShownPage(navigator_->topPageFrame());
      }
    }
    controller_->reverse();
  }

  // The window's top layer: the open dialog that lies under no other route
  // and shows (its page not switched away), the last opened of any such; null
  // while a page is on top.
  [[nodiscard]] static ModalFrame* topLayerOf(const QWidget* window) {
    ModalFrame* top = nullptr;
    for (ModalFrame* frame : openLayers()) {
      if (frame->window() != window || frame->closing_ || !frame->isVisibleTo(window) || underLaterRoute(frame))
        continue;
      if (!top || frame->order_ > top->order_) top = frame;
    }
    return top;
  }

  // On top now (the layer over it went): the keyboard comes to this layer,
  // to `returnTo` when that lies in it (where it was before), else where the
  // keyboard starts in a dialog just opened. Without a place of its own to
  // give it back to, the layer gives it back where it was before the layer
  // over it (`returnTo` outside it).
  void takeKeyboard(QWidget* returnTo) {
    if (closing_) return;
    if (returnTo && isAncestorOf(returnTo)) {
      if (returnTo->isVisible() && returnTo->isEnabled()) {
        focusGiven_ = true;
        returnTo->setFocus(Qt::OtherFocusReason);
        return;
      }
    } else if (!previousFocus_) {
      previousFocus_ = returnTo;
    }
    setFocus();
    // Into the content at once when open, else once it is.
    focusGiven_ = false;
    if (controller_->isCompleted()) focusContent();
  }

  // Once open (the live content shown), the keyboard goes into the content:
  // its first field, else the action it names; without either the layer
  // keeps it. A focus the user moved meanwhile stays where it is.
  void focusContent() {
    if (closing_ || focusGiven_ || Navigator::isCovered(this)) return;
    focusGiven_ = true;
    // The window's own focus: a layer opened above this one meanwhile (a
    // question over a notice that opened in a hidden window) keeps it.
    const QWidget* focused = window()->focusWidget();
    if (focused && focused != this) return;
    QWidget* target = firstField(host_);
    if (!target) {
      QWidget* action = defaultActionOf(host_->child());
      if (action && action->isVisible() && action->isEnabled() && (action->focusPolicy() & Qt::TabFocus)) target = action;
    }
    // Neither: the part the content names (a list's current choice), else its first stop.
    if (!target) target = focusStartOf(host_);
    if (target) target->setFocus(Qt::OtherFocusReason);
  }

  [[nodiscard]] bool isClosing() const { return closing_; }
  [[nodiscard]] bool holdsWindow() const override { return !closing_; }
  [[nodiscard]] bool blurs() const { return options_.blur; }
  [[nodiscard]] bool isAnimating() const { return controller_->isAnimating(); }
  void setBackground(QImage background) {
    background_ = std::move(background);
    update();
    // What lies beside the nested navigator may have moved with it.
    if (outerBarrier_) outerBarrier_->retake();
  }

  // The barrier as painted now: its colour at the animation's value.
  [[nodiscard]] QColor barrierNow() const {
    QColor barrier = options_.barrierColor;
    barrier.setAlphaF(barrier.alphaF() * controller_->value());
    return barrier;
  }
  [[nodiscard]] double openness() const { return controller_->value(); }
  // A press on the barrier (here or around the navigator).
  void barrierPressed() {
    if (closing_ || !options_.barrierDismissible) return;
    navigator_->popRoute(route());
  }

  void place() {
    QWidget* content = host_->child();
    if (auto* aware = dynamic_cast<ViewSizeAware*>(content)) aware->setViewSize(size());
    const QSize hint = host_->sizeHint().boundedTo(size());
    const QRect area = rect();
    QRect target = options_.placement ? options_.placement(area, hint) : QRect(QPoint(), hint);
    if (!options_.placement) target.moveCenter(area.center());
    host_->setGeometry(target);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double t = controller_->value();
    if (!background_.isNull()) {
      painter.setOpacity(t);
      painter.drawImage(rect(), background_);
      painter.setOpacity(1);
    }
    painter.fillRect(rect(), barrierNow());
    if (options_.elevation > 0) paintContentShadow(painter);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) update();
    return RouteFrame::eventFilter(watched, event);
  }

  void resizeEvent(QResizeEvent*) override { place(); }

  // Tab and Shift+Tab go round the content's stops and never leave the layer
  // for the pages below it (which a modal layer covers).
  bool focusNextPrevChild(bool next) override {
    tabWithin(this, host_, next);
    return true;
  }

  bool event(QEvent* event) override {
    // The content asks for another size (a theme change): placed again.
    if (event->type() == QEvent::LayoutRequest) place();
    return RouteFrame::event(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (!host_->geometry().contains(event->position().toPoint())) barrierPressed();
  }

  // A press on the barrier (here, around a nested navigator, over the notice
  // strip) or on the content's ground gives the layer the keyboard: it stays
  // where it was in the content, where Return presses the marked button.
  void focusInEvent(QFocusEvent* event) override {
    RouteFrame::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason || closing_ || !keyboardAt_) return;
    if (keyboardAt_->isVisible() && keyboardAt_->isEnabled()) keyboardAt_->setFocus(event->reason());
  }

 private:
  void applyValue() {
    const double t = controller_->value();
    const bool atRest = !closing_ && controller_->isCompleted();
    if (atRest) {
      host_->setTransform({});
    } else if (options_.transform) {
      host_->setTransform(options_.transform(t, closing_));
    } else {
      host_->setTransform(fadeScale(t, closing_));
    }
    update();
    if (outerBarrier_) outerBarrier_->update();
    for (const auto& beside : besides_) {
      if (beside) beside->update();
    }
  }

  // The content's shadow under the content's own transform.
  void paintContentShadow(QPainter& painter) const {
    const SnapshotTransform& transform = host_->transform();
    if (transform.opacity <= 0 || transform.scale <= 0) return;
    const QRectF r(host_->geometry());
    const QPointF c = r.center();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(transform.opacity);
    painter.translate(c + transform.offset);
    painter.rotate(transform.rotationDegrees);
    painter.scale(transform.scale, transform.scale);
    painter.translate(-c);
    paintShadow(painter, r, options_.shadowRadius, options_.elevation);
    painter.restore();
  }

  static SnapshotTransform fadeScale(double t, bool closing) {
    if (closing) return {.opacity = t};
    return {.scale = lerp(metrics::kDialogStartScale, 1, Curves::fastOutSlowIn.transform(t)),
            .opacity = Interval(0, 0.3).transform(t)};
  }

  Navigator* navigator_;
  ModalOptions options_;
  QImage background_;
  SnapshotHost* host_;
  AnimationController* controller_;
  QPointer<QWidget> previousFocus_;
  QPointer<QWidget> keyboardAt_;
  QPointer<OuterBarrier> outerBarrier_;
  std::vector<QPointer<BesideBarrier>> besides_;
  bool closing_ = false;
  bool focusGiven_ = false;
  // When it opened, among every layer: the later of two layers both on top
  // (in navigators side by side) is the top one.
  static inline quint64 opened_ = 0;
  quint64 order_ = ++opened_;
};

LayerBarrier::LayerBarrier(ModalFrame* frame, QWidget* parent, const QString& name)
    : QWidget(parent), frame_(frame) {
  setObjectName(name);
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(frame);
}

void LayerBarrier::mousePressEvent(QMouseEvent* event) {
  event->accept();
  frame_->barrierPressed();
}

// A press here never falls to the outer navigator, from which Tab would reach
// the parts behind the barrier.
OuterBarrier::OuterBarrier(ModalFrame* frame, Navigator* inner, Navigator* outer)
    : LayerBarrier(frame, outer, QStringLiteral("outerBarrier")), inner_(inner), outer_(outer) {
  // The hole follows the nested navigator wherever its parts move it.
  for (QWidget* w = inner; w; w = w->parentWidget()) {
    w->installEventFilter(this);
    if (w == outer) break;
  }
  place();
  stack();
  retake();
  setVisible(inner->isVisible());
}

QWidget* OuterBarrier::holder() const {
  QWidget* part = inner_;
  while (part && part->parentWidget() != outer_) part = part->parentWidget();
  return part;
}

void OuterBarrier::stack() {
  if (!outer_) return;
  const QObjectList& parts = outer_->children();
  const qsizetype at = parts.indexOf(holder());
  if (at >= 0) {
    for (qsizetype i = at + 1; i < parts.size(); ++i) {
      auto* part = qobject_cast<QWidget*>(parts[i]);
      if (!part || dynamic_cast<OuterBarrier*>(part)) continue;
      stackUnder(part);
      return;
    }
  }
  raise();
}

void OuterBarrier::place() {
  if (!outer_ || !inner_) return;
  setGeometry(outer_->rect());
  const QRect hole(inner_->mapTo(outer_, QPoint()), inner_->size());
  setMask(QRegion(rect()).subtracted(QRegion(hole)));
}

void OuterBarrier::retake() {
  if (!outer_ || !inner_ || !frame_->blurs() || !OwedPictures::mayTakeNow(outer_)) return;
  QImage below = outer_->snapshotBelow(this);
  if (inner_->isVisible()) {
    // The nested navigator's area as it lies under the layer, so that the
    // layer's own barrier is not blurred into the edge beside it.
    QPainter painter(&below);
    painter.drawImage(QRect(inner_->mapTo(outer_, QPoint()), inner_->size()), inner_->snapshotBelow(frame_));
  }
  background_ = commonFilter(below);
  update();
}

void OuterBarrier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_.isNull()) {
    painter.setOpacity(frame_->openness());
    painter.drawImage(rect(), background_);
    painter.setOpacity(1);
  }
  painter.fillRect(rect(), frame_->barrierNow());
}

bool OuterBarrier::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      // The outer navigator takes the picture again after its own resize.
      place();
      break;
    case QEvent::Move:
      place();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      // The nested navigator left the screen (its page was switched away by
      // other means): so does the barrier around it.
      if (watched == inner_) {
        setVisible(event->type() == QEvent::Show);
        if (isVisible()) stack();
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

BesideBarrier::BesideBarrier(ModalFrame* frame, QWidget* part, Navigator* navigator)
    : LayerBarrier(frame, part, QStringLiteral("besideBarrier")), part_(part), navigator_(navigator) {
  part->installEventFilter(this);
  navigator->installEventFilter(this);
  place();
  setVisible(navigator->isVisibleTo(navigator->window()));
}

void BesideBarrier::place() {
  if (!part_) return;
  setGeometry(part_->rect());
  raise();
}

void BesideBarrier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), frame_->barrierNow());
}

bool BesideBarrier::eventFilter(QObject* watched, QEvent* event) {
  if (watched == part_) {
    // The part's own new children lie under it too.
    if (event->type() == QEvent::Resize || (event->type() == QEvent::ChildAdded &&
                                            static_cast<QChildEvent*>(event)->child() != this))
      place();
  } else if (watched == navigator_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    setVisible(navigator_->isVisibleTo(navigator_->window()));
  }
  return QWidget::eventFilter(watched, event);
}

Navigator::Navigator(QWidget* parent) : QWidget(parent), transitionLayer_(new PageTransitionLayer(this)) {
  // It holds the keys while no part of its pages does (Escape goes back), but
  // Tab never stops on it: such a stop shows nothing and Return there does nothing.
  setFocusPolicy(Qt::ClickFocus);
  // A blurred picture of the pages below follows the theme too.
  laterRetake_ = new Ticker(this, [this](double ms) {
    if (ms <= 0) return;
    laterRetake_->stop();
    refreshBlurredBackgrounds();
  });
  connect(&theme(), &Theme::changed, this, [this] { retakeSoon(); });
  new StaleFrames(this);
  new OwedPictures(this, [this] { refreshBlurredBackgrounds(); });
}

Navigator::~Navigator() {
  transitionLayer_->finish();
  // The pages go first, so that an awaiter resumed below finds its page gone
  // rather than half of a navigator.
  // Deleting one child may delete another (a page's transition layer), so
  // each is checked before it goes.
  QList<QPointer<QWidget>> children;
  for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) children.append(child);
  for (const auto& child : children) delete child.data();
  // Routes end without a result; their awaiters go on.
  auto routes = std::move(routes_);
  for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
    if (*it) (*it)->complete({});
  }
}

Navigator* Navigator::of(const QWidget* widget) {
  for (auto* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<Navigator*>(w)) return navigator;
  }
  return nullptr;
}

Route* Navigator::routeOf(const QWidget* widget) {
  for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
    if (auto* frame = dynamic_cast<RouteFrame*>(w)) return frame->route();
  }
  return nullptr;
}

void Navigator::belowChanged(const QWidget* part) {
  for (Navigator* navigator = of(part); navigator; navigator = of(navigator)) navigator->retakeSoon();
}

void Navigator::retakeSoon() {
  // Once the pages have taken the change, and again a frame later, when
  // pages that lay themselves out anew (fonts, a new screen) have done so.
  QMetaObject::invokeMethod(this, [this] { refreshBlurredBackgrounds(); }, Qt::QueuedConnection);
  laterRetake_->start();
}

bool Navigator::isCovered(const QWidget* widget) {
  if (!widget) return false;
  if (underLaterRoute(widget)) return true;
  // A dialog open elsewhere in the window holds all of it.
  const ModalFrame* top = ModalFrame::topLayerOf(widget->window());
  return top && top != widget && !top->isAncestorOf(widget);
}

void Navigator::liesUnderDialogs(QWidget* part) {
  auto& parts = partsUnderDialogs();
  std::erase_if(parts, [](const QPointer<QWidget>& p) { return p.isNull(); });
  if (part && std::find(parts.begin(), parts.end(), part) == parts.end()) parts.emplace_back(part);
}

bool Navigator::liesUnderADialog(const QWidget* part) {
  if (!part) return false;
  const auto& children = part->children();
  return std::any_of(children.begin(), children.end(), [](const QObject* child) {
    const auto* barrier = dynamic_cast<const BesideBarrier*>(child);
    return barrier && !barrier->isHidden();
  });
}

void Navigator::setRoot(QWidget* page) {
  transitionLayer_->finish();
  auto old = std::move(routes_);
  routes_.clear();
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    if (!*it) continue;
    Route* route = *it;
    if (QWidget* frame = route->frame()) frame->deleteLater();
    route->complete({});
    route->deleteLater();
  }
  auto* route = new Route(Route::Kind::page, this);
  auto* frame = new PageFrame(route, page, PageTransition::none, this);
  route->setFrame(frame);
  frame->setGeometry(rect());
  frame->show();
  routes_.emplace_back(route);
  restack();
  Q_EMIT routesChanged();
}

QWidget* Navigator::topPageFrame() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (*it && (*it)->kind() == Route::Kind::page) return (*it)->frame();
  }
  return nullptr;
}

Route* Navigator::pushRoute(QWidget* page, PageTransition transition) {
  transitionLayer_->finish();
  QWidget* from = topPageFrame();
  // Where the keyboard was in the route below: the page, or a dialog over it
  // from which this page is pushed.
  QWidget* below = topRoute() ? topRoute()->frame() : nullptr;
  auto* route = new Route(Route::Kind::page, this);
  auto* frame = new PageFrame(route, page, transition, this);
  route->setFrame(frame);
  frame->setGeometry(rect());
  if (QWidget* focused = QApplication::focusWidget(); below && focused && below->isAncestorOf(focused))
    frame->setReturnFocus(focused);
  routes_.emplace_back(route);
  // Pages learn their place (a back button) before the transition takes their picture.
  Q_EMIT routesChanged();
  // Off screen there is nothing to animate, and no picture is taken.
  if (!from || transition == PageTransition::none || !isVisible() || !window()->isVisible()) {
    // Not passed on along the tab chain from the page that goes.
    const QWidget* focused = QApplication::focusWidget();
    if (from && focused && from->isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
    frame->show();
    if (from) from->hide();
    restack();
    focusShownPage(frame);
  } else {
    QPointer<QWidget> fromGuard(from);
    QPointer<QWidget> toGuard(frame);
    startPageTransition(from, frame, transition, false, [fromGuard, toGuard] {
      if (fromGuard) fromGuard->hide();
      if (toGuard) {
        toGuard->show();
        focusShownPage(toGuard);
      }
    });
  }
  return route;
}

Route* Navigator::showModalRoute(QWidget* content, ModalOptions options) {
  transitionLayer_->finish();
  // Off screen (a window started hidden) the picture is taken when the navigator shows.
  QImage background;
  if (options.blur && OwedPictures::mayTakeNow(this)) background = commonFilter(snapshotBelow(nullptr));
  auto* route = new Route(Route::Kind::modal, this);
  routes_.emplace_back(route);
  auto* frame = new ModalFrame(this, route, content, std::move(options), std::move(background));
  route->setFrame(frame);
  // The navigator may have taken its size while the frame was made: a window
  // never shown is laid out by the first picture of the dialog's content.
  frame->setGeometry(rect());
  Q_EMIT routesChanged();
  return route;
}

void Navigator::pop(std::any result) {
  if (Route* top = topRoute()) popRoute(top, std::move(result));
}

bool Navigator::popRoute(Route* route, std::any result) {
  const auto it = std::find(routes_.begin(), routes_.end(), route);
  if (it == routes_.end() || it == routes_.begin() || route->isDone()) return false;
  removeRoute(route, std::move(result));
  return true;
}

void Navigator::removeRoute(Route* route, std::any result) {
  const bool wasTopPage = route->kind() == Route::Kind::page && route->frame() == topPageFrame();
  routes_.erase(std::find(routes_.begin(), routes_.end(), route));
  if (route->kind() == Route::Kind::modal) {
    if (auto* frame = dynamic_cast<ModalFrame*>(route->frame())) frame->close();
  } else if (wasTopPage) {
    transitionLayer_->finish();
    auto* frame = static_cast<PageFrame*>(route->frame());
    QWidget* below = topPageFrame();
    QPointer<QWidget> fromGuard(frame);
    QPointer<QWidget> toGuard(below);
    QPointer<QWidget> returnFocus(frame ? frame->returnFocus() : nullptr);
    StaleFrames::of(this)->refresh(below);
    const auto done = [this, fromGuard, toGuard, returnFocus] {
      if (toGuard) {
        toGuard->show();
        // The keyboard goes back where it was, unless it was given elsewhere
        // meanwhile; to the dialog the page lay over when one is on top now.
        const QWidget* focused = QApplication::focusWidget();
        const bool stillOurs = !focused || focused == this || (fromGuard && fromGuard->isAncestorOf(focused));
        ModalFrame* layer = stillOurs ? ModalFrame::topLayerOf(window()) : nullptr;
        if (layer) {
          layer->takeKeyboard(returnFocus);
        } else if (returnFocus && stillOurs && toGuard->isAncestorOf(returnFocus) && returnFocus->isVisible() &&
                   returnFocus->isEnabled()) {
          returnFocus->setFocus(Qt::OtherFocusReason);
        } else {
          focusShownPage(toGuard);
        }
      }
      if (fromGuard) fromGuard->deleteLater();
    };
    if (!frame || !below || frame->transition() == PageTransition::none || !isVisible() || !window()->isVisible()) {
      done();
      restack();
    } else {
      startPageTransition(frame, below, frame->transition(), true, done);
    }
  } else if (QWidget* frame = route->frame()) {
    frame->deleteLater();
  }
  Q_EMIT routesChanged();
  route->complete(std::move(result));
  route->deleteLater();
}

void Navigator::startPageTransition(QWidget* from, QWidget* to, PageTransition transition, bool popping,
                                    std::function<void()> done) {
  // The focus waits on the navigator while both pages are pictures.
  const QWidget* focused = QApplication::focusWidget();
  if (focused && (from->isAncestorOf(focused) || to->isAncestorOf(focused))) setFocus(Qt::OtherFocusReason);
  const auto duration = transition == PageTransition::sharedAxisHorizontal ? metrics::kMobilePageTransition
                                                                            : metrics::kDesktopPageTransition;
  QPointer<Navigator> self(this);
  transitionLayer_->setGeometry(rect());
  transitionLayer_->start(from, to, transition, popping, duration, [self, done = std::move(done)] {
    done();
    if (self) self->restack();
  });
  from->hide();
  to->hide();
  restack();
}

bool Navigator::isAnimating() const {
  if (transitionLayer_->isRunning()) return true;
  for (const auto& route : routes_) {
    if (auto* frame = route ? dynamic_cast<ModalFrame*>(route->frame()) : nullptr; frame && frame->isAnimating()) {
      return true;
    }
  }
  return false;
}

void Navigator::restack() {
  // Frames in route order (a page pushed from a dialog lies above it); a running
  // page transition right above the top page.
  QWidget* topPage = topPageFrame();
  const QObjectList parts = children();
  for (const auto& route : routes_) {
    if (!route || !route->frame()) continue;
    route->frame()->raise();
    // The barriers of the dialogs of a navigator on the page lie right above it.
    for (QObject* part : parts) {
      if (auto* barrier = dynamic_cast<OuterBarrier*>(part); barrier && barrier->holder() == route->frame()) barrier->raise();
    }
    if (route->frame() == topPage && transitionLayer_->isRunning()) transitionLayer_->raise();
  }
  if (!topPage && transitionLayer_->isRunning()) transitionLayer_->raise();
}

bool Navigator::handleBack() {
  Route* top = topRoute();
  if (!top) return false;
  if (QWidget* frame = top->frame()) {
    // Guards inside a nested navigator belong to that navigator's routes.
    auto guards = frame->findChildren<CommonPopScope*>();
    guards.removeIf([this](CommonPopScope* guard) {
      for (QWidget* w = guard->parentWidget(); w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w)) return nav != this;
      }
      return true;
    });
    if (!guards.isEmpty()) {
      for (const QPointer<CommonPopScope> guard : guards) {
        if (guard) guard->handlePopAttempt();
      }
      return true;
    }
  }
  if (canPop()) {
    popRoute(top);
    return true;
  }
  if (backBlock().isBlocked()) return true;
  Q_EMIT backAtRoot();
  return false;
}

QImage Navigator::snapshotBelow(QWidget* frame) {
  // What lies under the layer (all of the navigator's parts below `frame`; all
  // of them without one), painted in stacking order (frames follow their
  // routes). Nothing is hidden for the picture: a layer hidden and shown again
  // would lose the keyboard focus of its field and the rings of its buttons.
  const TakingPictures taking;
  const qreal dpr = devicePixelRatioF();
  QPixmap shot(size() * dpr);
  shot.setDevicePixelRatio(dpr);
  shot.fill(theme().scheme(this).surface);
  QPainter painter(&shot);
  for (QObject* child : children()) {
    if (child == frame) break;
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow() || widget->isHidden()) continue;
    // As when the navigator is painted whole: a part's own background only where it fills one.
    const QWidget::RenderFlags flags =
        widget->autoFillBackground() ? QWidget::DrawChildren | QWidget::DrawWindowBackground : QWidget::DrawChildren;
    widget->render(&painter, widget->pos(), QRegion(), flags);
  }
  painter.end();
  return shot.toImage();
}

void Navigator::resizeEvent(QResizeEvent*) {
  for (const auto& route : routes_) {
    if (route && route->frame()) route->frame()->setGeometry(rect());
  }
  transitionLayer_->setGeometry(rect());
  refreshBlurredBackgrounds();
}

void Navigator::refreshBlurredBackgrounds() {
  // Taken for every layer at once: each is owed again when one cannot be taken now.
  if (!OwedPictures::mayTakeNow(this)) return;
  const auto routes = routes_;
  for (const auto& route : routes) {
    auto* frame = route ? dynamic_cast<ModalFrame*>(route->frame()) : nullptr;
    if (frame && frame->blurs()) frame->setBackground(commonFilter(snapshotBelow(frame)));
  }
  const QObjectList parts = children();
  for (QObject* child : parts) {
    if (auto* barrier = dynamic_cast<OuterBarrier*>(child)) barrier->retake();
  }
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    handleBack();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
