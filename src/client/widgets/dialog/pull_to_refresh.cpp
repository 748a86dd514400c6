/*
 * Turns drags and wheel turns on a scroll area's viewport into one number, the pull, and draws a
 * disc whose position and arc follow it. The event filter raises the pull and calls refresh() at
 * the trigger, which runs the caller's coroutine and holds the refreshing state until it ends. The
 * ticker repaints the spinner meanwhile; afterwards, or when a pull falls short, it takes the pull
 * back to zero.
 */
#include "widgets/dialog/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "common/detached.h"
#include "widgets/icons/indicators.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/shadow.h"
#include "widgets/theme/refresh_metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Eighths of a degree in one wheel notch.
constexpr double kPullWheelNotchDelta = 120;

}  // namespace

PullToRefresh* PullToRefresh::attach(QAbstractScrollArea* area, Refresh refresh) {
  return new PullToRefresh(area, std::move(refresh));
}

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Refresh refresh)
    : QWidget(area), area_(area), viewport_(area->viewport()), refresh_(std::move(refresh)), ticker_(new Ticker(this, [this](double) { tick(); })) {
  setObjectName(QStringLiteral("pullToRefresh"));
  // The disc lies over the viewport, so presses and wheel turns on it must fall through to where
  // the filter watches for them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
  viewport_->installEventFilter(this);
  onThemeChanged(this, [this] { update(); });
}

bool PullToRefresh::atTop() const {
  const QScrollBar* bar = area_->verticalScrollBar();
  return bar->value() <= bar->minimum();
}

void PullToRefresh::refresh() {
  if (refreshing_) return;
  // Set before run() is called: QCoro starts a task at once, so with an empty `refresh_` run()
  // reaches its end, and refreshEnded, inside this call.
  refreshing_ = true;
  dragging_ = false;
  spinStart_ = frameClock().now();
  setPull(metrics::kPullTrigger);
  ticker_->start();
  Q_EMIT refreshStarted();
  runDetached(run(), QStringLiteral("pull to refresh"));
}

QCoro::Task<> PullToRefresh::run() {
  // The widget may be deleted while the refresh is awaited, so members are touched afterwards only
  // if this still holds.
  QPointer<PullToRefresh> self(this);
  std::exception_ptr error;
  try {
    if (refresh_) co_await refresh_();
  } catch (...) {
    // Held back so that a failed refresh also leaves the refreshing state; rethrown below, even if
    // the widget is gone.
    error = std::current_exception();
  }
  if (self) {
    refreshing_ = false;
    // The disc goes back (once a wheel still turning rests; it pulls again only after that).
    lastFrame_ = frameClock().now();
    ticker_->start();
    Q_EMIT refreshEnded();
  }
  if (error) std::rethrow_exception(error);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport_ || viewport_.isNull()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel:
      return wheel(static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && !refreshing_ && atTop()) {
        dragging_ = true;
        dragStart_ = mouse->position().toPoint().y();
      }
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!dragging_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      const int dy = mouse->position().toPoint().y() - dragStart_;
      setPull(std::max(0.0, dy * metrics::kPullDragFactor));
      // Moves are withheld from the content only while the disc is pulled out; dragging back above
      // the start gives a pull of 0 and lets them through.
      return pull_ > 0;
    }
    case QEvent::MouseButtonRelease: {
      if (!dragging_) return false;
      dragging_ = false;
      const bool pulled = pull_ > 0;
      if (pull_ >= metrics::kPullTrigger) {
        refresh();
      } else if (pulled) {
        // The ticker may have stood still: without a fresh start time the first step would span
        // the whole pause and snap the disc back.
        lastFrame_ = frameClock().now();
        ticker_->start();
      }
      return pulled;
    }
    case QEvent::Resize:
      place();
      return false;
    default:
      return false;
  }
}

bool PullToRefresh::wheel(QWheelEvent* event) {
  const double now = frameClock().now();
  const int dy = event->angleDelta().y();
  const bool resting = now - lastWheel_ >= static_cast<double>(metrics::kPullWheelSettle.count());
  if (refreshing_ || (wheelSpent_ && !resting)) {
    // The turn that started a refresh goes on: it neither pulls nor starts another.
    if (dy > 0 && atTop()) lastWheel_ = now;
    return false;
  }
  wheelSpent_ = false;
  // Turning down matters only while a pull is out: it then shortens the pull instead of scrolling
  // the content.
  if (!atTop() || (dy <= 0 && pull_ <= 0)) return false;
  lastWheel_ = now;
  lastFrame_ = now;
  setPull(std::max(0.0, pull_ + dy / kPullWheelNotchDelta * metrics::kPullWheelNotch));
  if (pull_ >= metrics::kPullTrigger) {
    wheelSpent_ = true;
    refresh();
  } else {
    ticker_->start();
  }
  return true;
}

void PullToRefresh::tick() {
  const double now = frameClock().now();
  const double dt = std::max(0.0, now - lastFrame_);
  // Moved on even in frames that retract nothing, so that a held drag or the wait for the wheel is
  // not made up for in one jump.
  lastFrame_ = now;
  if (refreshing_) {
    update();
    return;
  }
  if (dragging_) return;
  if (now - lastWheel_ < static_cast<double>(metrics::kPullWheelSettle.count())) return;
  // A full pull retracts in kPullRetract: a frame a tenth of that long takes a pull of 0.5 of the
  // trigger down to 0.4 of it.
  const double step = metrics::kPullTrigger * dt / static_cast<double>(metrics::kPullRetract.count());
  setPull(std::max(0.0, pull_ - step));
  if (pull_ <= 0) ticker_->stop();
}

void PullToRefresh::setPull(double pull) {
  pull_ = pull;
  const bool shown = pull_ > 0 || refreshing_;
  if (shown != isVisible()) setVisible(shown);
  if (shown) {
    place();
    raise();
  }
  update();
}

void PullToRefresh::place() {
  if (!viewport_) return;
  const QRect port = viewport_->geometry();
  const int width = metrics::kPullDisc + 2 * metrics::kPullShadowRoom;
  const int height = metrics::kPullRestTop + metrics::kPullDisc + 2 * metrics::kPullShadowRoom;
  setGeometry(port.left() + (port.width() - width) / 2, port.top(), width, height);
}

void PullToRefresh::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double progress = std::clamp(pull_ / metrics::kPullTrigger, 0.0, 1.0);
  const double disc = metrics::kPullDisc;
  // At progress 0 the disc and its shadow room end at the widget's top edge, out of sight; at 1
  // the terms cancel to kPullRestTop. Progress is clamped, so a drag past the trigger moves the
  // disc no further.
  const double top = -disc - metrics::kPullShadowRoom + progress * (metrics::kPullRestTop + disc + metrics::kPullShadowRoom);
  const QRectF box(metrics::kPullShadowRoom, top, disc, disc);
  const auto& scheme = theme().scheme();
  paintShadow(painter, box, disc / 2, metrics::kPullElevation);
  painter.setPen(Qt::NoPen);
  painter.setBrush(scheme.surfaceContainerHigh);
  painter.drawEllipse(box);
  const QRectF arc = box.adjusted(metrics::kPullArcInset, metrics::kPullArcInset, -metrics::kPullArcInset,
                                  -metrics::kPullArcInset);
  if (refreshing_) {
    CircularProgressIndicator::paintAt(painter, arc, frameClock().now() - spinStart_, scheme.primary,
                                       metrics::kPullStroke);
    return;
  }
  QPen pen(scheme.primary, metrics::kPullStroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.setOpacity(progress);
  // Twelve o'clock, clockwise.
  constexpr int kQtDegree = 16;
  // Angles count in sixteenths of a degree, so the start is 90 * 16 = 1440, and a negative sweep
  // runs clockwise.
  painter.drawArc(arc, 90 * kQtDegree, -static_cast<int>(progress * metrics::kPullMaxSweep * kQtDegree));
}
