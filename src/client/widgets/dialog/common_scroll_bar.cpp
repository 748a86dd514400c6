/*
 * Paints a scroll bar whose thumb can fade out when idle. A scroll, a hover or a press calls
 * wake(), which fades the thumb in and restarts the idle ticker; the ticker later runs the same
 * fade backwards. The bar reaches a scroll area in two ways: install() makes it the area's own
 * bar, while overlay() hides the area's own bar and ties a second one to it, placed over or beside
 * the viewport. In an overlay the hidden bar stays the source of range and steps, and the value
 * travels both ways.
 */
#include "widgets/dialog/common_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionSlider>
#include <functional>

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

CommonScrollBar::CommonScrollBar(Qt::Orientation orientation, QWidget* parent, bool trackAlways, bool thumbAlways)
    : QScrollBar(orientation, parent),
      trackAlways_(trackAlways),
      thumbAlways_(thumbAlways),
      fade_(new AnimationController(this, metrics::kScrollBarFade)),
      idle_(new Ticker(this, [this](double ms) {
        // While the pointer is on the bar or the slider is held, the ticker keeps running instead
        // of stopping, so a later tick can still start the fade.
        if (ms < static_cast<double>(metrics::kScrollBarFadeDelay.count()) || hovered_ || isSliderDown()) return;
        idle_->stop();
        fade_->reverse();
      })) {
  connect(fade_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
  // Any scroll shows the thumb, whoever caused it.
  connect(this, &QAbstractSlider::valueChanged, this, [this] { wake(); });
}

QSize CommonScrollBar::sizeHint() const {
  // The length is the minimum a thumb needs; the scroll area stretches it.
  const int length = metrics::kScrollBarThickness * 4;
  return orientation() == Qt::Vertical ? QSize(metrics::kScrollBarThickness, length)
                                       : QSize(length, metrics::kScrollBarThickness);
}

void CommonScrollBar::setThumbAlways(bool always) {
  if (thumbAlways_ == always) return;
  thumbAlways_ = always;
  update();
}

// A bar that is not transient counts as fully shown, whatever the fade holds.
double CommonScrollBar::visibility() const { return isTransient() ? fade_->value() : 1; }

void CommonScrollBar::wake() {
  // With an empty range there is nothing to scroll and paintEvent draws nothing, so no animation
  // is started.
  if (!isTransient() || maximum() <= minimum()) return;
  // A fade-in already under way is left alone, so a burst of scroll steps does not restart it; a
  // fade-out under way is turned round.
  if (fade_->value() < 1 && fade_->status() != AnimationController::Status::forward) fade_->forward();
  // Stopping first makes the delay count from the latest wake.
  idle_->stop();
  idle_->start();
}

// The area takes ownership of the new bars and deletes its former ones, so pointers to those must
// not be kept.
void CommonScrollBar::install(QAbstractScrollArea* area, bool trackAlways, bool thumbAlways) {
  area->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, area, trackAlways, thumbAlways));
  area->setHorizontalScrollBar(new CommonScrollBar(Qt::Horizontal, area, trackAlways, thumbAlways));
}

namespace {

// The area's own bar under an overlay, hidden: reports every change of its
// range or of its steps. A scroll area sets the page step after the range, so
// the range alone would leave the overlay's thumb the length of the last page.
class FollowedBar final : public QScrollBar {
 public:
  explicit FollowedBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

  void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

 protected:
  void sliderChange(SliderChange change) override {
    QScrollBar::sliderChange(change);
    // Value changes are left out because overlay() carries them by signal. The callback is empty
    // until onChange() sets it.
    if ((change == SliderRangeChange || change == SliderStepsChange) && changed_) changed_();
  }

 private:
  std::function<void()> changed_;
};

// Keeps an overlay bar on its edge of the area and in step with the area's own bar.
class OverlayPlacer final : public QObject {
 public:
  // As a child of the bar, the placer goes when the bar does, so its plain pointer to the bar
  // holds. The viewport is watched too, since it can change size while the area does not.
  OverlayPlacer(QAbstractScrollArea* area, CommonScrollBar* bar) : QObject(bar), area_(area), bar_(bar) {
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
  }

  void place() {
    if (!area_) return;
    const QRect viewport = area_->viewport()->geometry();
    const int thickness = metrics::kScrollBarThickness;
    // The room the area keeps beside its viewport (its viewport margin).
    const int right = area_->width() - 1 - viewport.right();
    const int below = area_->height() - 1 - viewport.bottom();
    if (bar_->orientation() == Qt::Vertical) {
      // QRect::right() is the last pixel inside, hence the + 1. With an area 300 wide, a viewport
      // ending at pixel 287 and a thickness of 8, right is 12 and the bar starts at 288 + 2 = 290.
      // With less room than its thickness the bar covers the viewport's last pixels instead.
      const int x = right >= thickness ? viewport.right() + 1 + (right - thickness) / 2 : viewport.right() + 1 - thickness;
      bar_->setGeometry(x, viewport.top(), thickness, viewport.height());
    } else {
      const int y = below >= thickness ? viewport.bottom() + 1 + (below - thickness) / 2 : viewport.bottom() + 1 - thickness;
      bar_->setGeometry(viewport.left(), y, viewport.width(), thickness);
    }
    // Keeps the bar above the viewport, which is its sibling.
    bar_->raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::LayoutRequest) {
      place();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QAbstractScrollArea> area_;
  CommonScrollBar* bar_;
};

}  // namespace

CommonScrollBar* CommonScrollBar::overlay(QAbstractScrollArea* area, Qt::Orientation orientation) {
  const bool vertical = orientation == Qt::Vertical;
  // Takes over the steps, range and value the area's own bar had so far.
  auto* own = new FollowedBar(orientation);
  if (vertical) {
    area->setVerticalScrollBar(own);
    // Hidden by policy, the own bar takes no room from the viewport but still holds the range and
    // value the area works with.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    area->setHorizontalScrollBar(own);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  auto* bar = new CommonScrollBar(orientation, area);
  const auto copyRange = [own, bar] {
    bar->setPageStep(own->pageStep());
    bar->setSingleStep(own->singleStep());
    // Narrowing the range can pull the value in with it, and the overlay hides when the range is
    // empty.
    bar->setRange(own->minimum(), own->maximum());
    bar->setVisible(own->maximum() > own->minimum());
  };
  copyRange();
  // The value follows the range: on a new bar's default range of 0 to 99, a value of 120 would be
  // cut to 99.
  bar->setValue(own->value());
  own->onChange(copyRange);
  // The two connections do not chase each other, because setValue() emits nothing when the value
  // is unchanged.
  connect(own, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
  connect(bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  auto* placer = new OverlayPlacer(area, bar);
  // The event filter acts only on later events, so the first placement is made here.
  placer->place();
  return bar;
}

void CommonScrollBar::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  wake();
  update();
  QScrollBar::enterEvent(event);
}

void CommonScrollBar::leaveEvent(QEvent* event) {
  // Cleared before wake(), so the full delay runs from the moment the pointer leaves.
  hovered_ = false;
  wake();
  update();
  QScrollBar::leaveEvent(event);
}

void CommonScrollBar::mousePressEvent(QMouseEvent* event) {
  wake();
  QScrollBar::mousePressEvent(event);
}

void CommonScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  // The base class releases the slider first; the delay then counts from the release.
  QScrollBar::mouseReleaseEvent(event);
  wake();
}

void CommonScrollBar::paintEvent(QPaintEvent*) {
  if (maximum() <= minimum()) return;
  const double shown = visibility();
  const bool active = hovered_ || isSliderDown();
  // A faded thumb alone needs no painting, but a permanent or active track is still drawn.
  if (shown <= 0 && !(trackAlways_ || active)) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme(this);
  const double radius = metrics::kScrollBarRadius / 2.0;
  if (trackAlways_ || active) {
    QColor track = scheme.onSurface;
    track.setAlpha(metrics::kAlpha10);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, track);
  }
  // The thumb where the style hit-tests it, so dragging matches the picture.
  QStyleOptionSlider option;
  // Fills in the range, position and page step from which the style works out the thumb's
  // rectangle.
  initStyleOption(&option);
  const QRectF thumb(style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this));
  QColor color = scheme.onSurfaceVariant;
  color.setAlpha(active || thumbAlways_ ? metrics::kAlpha60 : metrics::kAlpha38);
  // The fade scales the thumb's alpha, so at 0.5 it is halved. A hovered or dragged thumb ignores
  // the fade and shows in full at once.
  color.setAlphaF(static_cast<float>(color.alphaF() * (active ? 1.0 : shown)));
  QPainterPath path;
  path.addRoundedRect(thumb, radius, radius);
  painter.fillPath(path, color);
}
