/*
 * Grows a closed element's rectangle into the page it opens and shrinks it back when that page is
 * popped, painting pictures on a layer above the navigator. open() pictures the page below, pushes
 * the new page, measures both ends and starts the controller, while run() waits for the route's
 * result and hands over to startClosing(). The layer reads pictures and flags from its owner at
 * each frame; once open, it hides and the live page shows. done() ends the way back and drops the
 * layer.
 */
#include "widgets/transition/open_container.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QTimer>

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/route.h"
#include "widgets/paint/snapshot.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

// Paints the transition above the navigator: the page below, the container
// growing from the closed element's rectangle, and the open page fading in it.
class OpenContainerLayer final : public QWidget {
 public:
  // The layer is a child of the navigator, not of its owner, and watches the navigator's resizes
  // because no layout sizes it.
  OpenContainerLayer(OpenContainer* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
  }

 protected:
  // A filter runs before the navigator handles its own resize, so measuring waits for the next
  // turn of the event loop. With the owner as the timer's context, the call is dropped if the
  // owner dies first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      // Re-measured when the window changes size.
      QTimer::singleShot(0, owner_, [o = owner_] { o->measure(); });
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double t = owner_->controller_->value();
    if (!owner_->belowShot_.isNull()) painter.drawPixmap(rect(), owner_->belowShot_);
    const QRectF box = owner_->containerRect(t);
    painter.save();
    painter.setClipRect(box);
    painter.fillRect(box, theme().scheme(this).surface);
    if (!owner_->closedShot_.isNull()) {
      // The closed element, scaled to the container's width, never fades.
      const QSizeF shot = owner_->closedShot_.deviceIndependentSize();
      // The height follows the width's scale: a 400 × 40 picture in a box 600 wide is drawn at
      // 1.5, so 60 high.
      const double scale = shot.width() > 0 ? box.width() / shot.width() : 1;
      painter.drawPixmap(QRectF(box.topLeft(), shot * scale), owner_->closedShot_, QRectF(owner_->closedShot_.rect()));
    }
    const bool closing = owner_->closing_ && !owner_->interrupted_;
    painter.setOpacity(OpenContainer::openOpacity(t, closing));
    if (!owner_->pageShot_.isNull()) {
      // The page keeps its full size and is only cut by the clip, so the growing box uncovers it
      // from its top left corner.
      painter.drawPixmap(QRectF(box.topLeft(), owner_->pageShot_.deviceIndependentSize()), owner_->pageShot_,
                         QRectF(owner_->pageShot_.rect()));
    }
    painter.restore();
  }

 private:
  OpenContainer* owner_;
};

// Being a child of the closed element, the container dies with it. The controller's status drives
// the ends of both ways: completed swaps the layer for the live page, dismissed calls done(), and
// closing_ tells which way is running.
OpenContainer::OpenContainer(QWidget* closed, OpenBuilder openBuilder, OnClosed onClosed)
    : QObject(closed),
      closed_(closed),
      openBuilder_(std::move(openBuilder)),
      onClosed_(std::move(onClosed)),
      controller_(new AnimationController(this, parts::kOpenContainer)) {
  connect(controller_, &AnimationController::valueChanged, this, [this] {
    if (layer_) layer_->update();
  });
  connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
    if (s == AnimationController::Status::completed && layer_ && !closing_) {
      // Open: only the page, live.
      layer_->hide();
      if (page_) page_->show();
    }
    if (s == AnimationController::Status::dismissed && closing_) done();
  });
  retakeOnThemeChange(this, [this] {
    if (!layer_ || !layer_->isVisible() || !navigator_) return;
    // The page below is pictured from its own frame, since a picture of the whole navigator would
    // now include the layer.
    if (below_) belowShot_ = snapshot(below_, navigator_->size(), theme().scheme(navigator_).surface);
    measure();
  });
}

// The navigator owns the layer, so it would outlive this object and paint through a dangling
// owner_ unless deleted here.
OpenContainer::~OpenContainer() { delete layer_.data(); }

QWidget* OpenContainer::layer() const { return layer_; }

double OpenContainer::openOpacity(double t, bool closing) {
  // On the way back t falls from 1, so the interval is mirrored: a fade over 0.2..0.4 becomes
  // 0.6..0.8, and the page is gone after the first 40 % of the way.
  if (closing) return Interval(1 - parts::kOpenFadeEnd, 1 - parts::kOpenFadeStart).transform(t);
  return Interval(parts::kOpenFadeStart, parts::kOpenFadeEnd).transform(t);
}

QRectF OpenContainer::containerRect(double t) const {
  // An interrupted opening keeps the forward curve, so the rectangle at the current t is the same
  // before and after the turn and does not jump.
  const bool flipped = closing_ && !interrupted_;
  const double c = flipped ? Curves::fastOutSlowIn.flipped().transform(t) : Curves::fastOutSlowIn.transform(t);
  const QRectF begin(closedRect_);
  const QRectF end = navigator_ ? QRectF(navigator_->rect()) : begin;
  return {lerp(begin.left(), end.left(), c), lerp(begin.top(), end.top(), c), lerp(begin.width(), end.width(), c),
          lerp(begin.height(), end.height(), c)};
}

// Takes the closed element's place and picture again, and the page's too while its route is open.
// After the pop route_ is null, so the last page picture stays in use.
void OpenContainer::measure() {
  if (!closed_ || !navigator_) return;
  closedRect_ = QRect(closed_->mapTo(navigator_, QPoint(0, 0)), closed_->size());
  closedShot_ = snapshot(closed_, theme().scheme(closed_).surface);
  if (page_ && route_) {
    page_->resize(navigator_->size());
    // A hidden page does not lay itself out, so its layout is run by hand before the picture.
    if (page_->layout()) page_->layout()->activate();
    pageShot_ = snapshot(page_, theme().scheme(navigator_).surface);
  }
  if (layer_) layer_->update();
}

void OpenContainer::open() {
  if (route_ || !closed_) return;
  navigator_ = Navigator::of(closed_);
  if (!navigator_) return;
  closing_ = false;
  interrupted_ = false;
  // Taken before the push, while the navigator still shows the page below.
  belowShot_ = snapshot(navigator_, theme().scheme(navigator_).surface);
  below_ = navigator_->topRoute() ? navigator_->topRoute()->frame() : nullptr;
  QPointer<OpenContainer> self(this);
  // The page may keep this callback longer than the container lives; the guarded pointer then
  // turns a late call into nothing.
  page_ = openBuilder_([self](std::any result) {
    if (self && self->route_ && self->navigator_) self->navigator_->popRoute(self->route_, std::move(result));
  });
  route_ = navigator_->pushRoute(page_, PageTransition::none);
  // Needs route_ and page_ set, and comes before the page is hidden and the layer covers it.
  measure();
  page_->hide();
  layer_ = new OpenContainerLayer(this, navigator_);
  layer_->setGeometry(navigator_->rect());
  layer_->show();
  layer_->raise();
  controller_->forward(0.0);
  run();
}

// Suspends until the route is popped. The container can be destroyed during the wait or inside
// onClosed_, so self is checked after each before a member is touched. A pop without a result
// skips the callback but still shrinks the page.
QCoro::Task<> OpenContainer::run() {
  QPointer<OpenContainer> self(this);
  QPointer<Route> route = route_;
  const std::any result = co_await route->result();
  if (!self) co_return;
  if (onClosed_ && result.has_value()) onClosed_(result);
  if (!self) co_return;
  startClosing();
}

void OpenContainer::startClosing() {
  // Interrupted: the way back starts while the way there still runs.
  interrupted_ = controller_->isAnimating();
  closing_ = true;
  route_ = nullptr;
  if (!layer_ || !navigator_) {
    done();
    return;
  }
  layer_->show();
  layer_->raise();
  // The element may have moved (the list scrolled): measure it again once the page below is back.
  QTimer::singleShot(0, this, [this] {
    if (!navigator_ || !layer_) return;
    // The layer is hidden while the navigator is pictured, or the picture would contain the layer
    // itself.
    layer_->hide();
    belowShot_ = snapshot(navigator_, theme().scheme(navigator_).surface);
    layer_->show();
    layer_->raise();
    const QPixmap page = pageShot_;
    measure();
    pageShot_ = page;
  });
  controller_->reverse();
}

// Clears the flags and pictures before finished() is emitted, so a slot sees a container at rest.
// The layer is deleted later but forgotten at once, so no further controller signal reaches it.
void OpenContainer::done() {
  controller_->stop();
  closing_ = false;
  interrupted_ = false;
  if (layer_) {
    layer_->deleteLater();
    layer_ = nullptr;
  }
  pageShot_ = {};
  belowShot_ = {};
  Q_EMIT finished();
}
