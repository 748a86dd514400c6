/*
 * Keeps a row of measured tab widths and one scroll offset, and works out hit testing, painting
 * and the sliding line from them through tabRect(). Setting tabs or insets, a resize or a theme
 * change goes through relayout(), which measures again, settles whether the row overflows and
 * pulls the scroll back into range. Mouse and keyboard input only emits tabPressed(); the
 * selection moves when setIndex() or setTabs() is called. setIndex() starts the line's slide from
 * the old tab and scrolls the new one into view.
 */
#include "widgets/segmented/scrollable_tab_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

#include "widgets/effects/state_layer.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/paint/text_cache.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

ScrollableTabBar::ScrollableTabBar(QWidget* parent)
    : QWidget(parent),
      insetLeft_(metrics::kTabBarInset),
      insetRight_(metrics::kTabBarInset),
      layers_(new StateLayerSet(this, [this](const QString&) { update(); })),
      slide_(new AnimationController(this, metrics::kTabSlide)) {
  // Hover needs move events while no button is held.
  setMouseTracking(true);
  // The keyboard reaches it by Tab; a click chooses without taking the focus.
  setFocusPolicy(Qt::TabFocus);
  ring_ = FocusRing::track(this);
  // 1 is the end of a slide, so the line starts at rest.
  slide_->setValue(1);
  connect(slide_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
  // A new theme may bring another font, so the widths have to be measured again and not just
  // repainted.
  onThemeChanged(this, [this] { relayout(); });
}

QSize ScrollableTabBar::sizeHint() const {
  return {static_cast<int>(insetLeft_ + insetRight_), metrics::kTabBarHeight};
}

// Replaces the whole row without a slide. An index out of range is clamped, and an empty list
// gives 0. relayout() has to run before ensureVisible(), which reads the new widths.
void ScrollableTabBar::setTabs(std::vector<QString> names, int index) {
  names_ = std::move(names);
  index_ = std::clamp(index, 0, std::max(0, static_cast<int>(names_.size()) - 1));
  slideFrom_ = index_;
  slide_->setValue(1);
  // Layer states are keyed by tab position, so those of the old row would otherwise show on the
  // new tabs.
  layers_->clear();
  relayout();
  ensureVisible(index_);
}

// Ignores the current index and any out of range, so an owner may pass back each tabPressed()
// without restarting the slide.
void ScrollableTabBar::setIndex(int index) {
  if (index == index_ || index < 0 || index >= static_cast<int>(names_.size())) return;
  slideFrom_ = index_;
  index_ = index;
  slide_->forward(0.0);
  ensureVisible(index);
  update();
}

void ScrollableTabBar::setInsets(double left, double right, double overflowRight) {
  insetLeft_ = left;
  insetRight_ = right;
  overflowRight_ = overflowRight;
  relayout();
}

void ScrollableTabBar::relayout() {
  const auto font = theme().font(TextRole::titleSmall);
  widths_.clear();
  double total = 0;
  for (const auto& name : names_) {
    widths_.push_back(cachedTextSize(name, font).width() + 2 * metrics::kTabPaddingX);
    total += widths_.back();
  }
  // The test leaves out overflowRight_: that room exists only while the row overflows, and
  // counting it would make the flag depend on itself. With insets of 16 each, tabs of 300 and a
  // width of 320, 332 > 320 overflows; an overflowRight_ of 40 then makes the scroll extent 52.
  const bool overflow = insetLeft_ + total + insetRight_ > width();
  const bool changed = overflow != overflow_;
  // Set before the clamp, because maxScrollExtent() reads it through endRoom().
  overflow_ = overflow;
  scroll_ = std::clamp(scroll_, 0.0, maxScrollExtent());
  update();
  // Emitted last, so a handler sees the finished layout and may call setInsets() from here.
  if (changed) Q_EMIT overflowChanged(overflow_);
}

double ScrollableTabBar::endRoom() const { return overflow_ ? overflowRight_ : 0; }

double ScrollableTabBar::maxScrollExtent() const {
  double total = insetLeft_ + insetRight_ + endRoom();
  for (double w : widths_) total += w;
  return std::max(0.0, total - width());
}

// Adds up the widths before the tab, shifted by the scroll. The index must not be negative; one
// past the end gives an empty-width rectangle at the end of the row.
QRectF ScrollableTabBar::tabRect(int index) const {
  double x = insetLeft_ - scroll_;
  for (int i = 0; i < index && i < static_cast<int>(widths_.size()); ++i) x += widths_[static_cast<size_t>(i)];
  const double w = index < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(index)] : 0;
  return {x, 0, w, static_cast<double>(height())};
}

QRectF ScrollableTabBar::lineUnder(int index) const {
  const QRectF tab = tabRect(index);
  const double label = tab.width() - 2 * metrics::kTabPaddingX;
  return {tab.left() + metrics::kTabPaddingX, tab.bottom() - metrics::kTabIndicator, label, metrics::kTabIndicator};
}

// Left edge and width are interpolated separately, so the line changes length on its way. Halfway
// in eased time from left 10, width 40 to left 90, width 60 it stands at left 50, width 50. Both
// ends come from tabRect(), so the line also follows scrolling during a slide.
QRectF ScrollableTabBar::indicatorRect() const {
  if (names_.empty()) return {};
  const QRectF to = lineUnder(index_);
  if (!slide_->isAnimating() || slideFrom_ == index_) return to;
  const QRectF from = lineUnder(std::clamp(slideFrom_, 0, static_cast<int>(names_.size()) - 1));
  const double t = Curves::ease.transform(slide_->value());
  return {lerp(from.left(), to.left(), t), to.top(), lerp(from.width(), to.width(), t), to.height()};
}

// Scrolls by just the distance the tab sticks out. A tab whose left is at -20 with an inset of 16
// changes the scroll by -36, which puts it on the inset.
void ScrollableTabBar::ensureVisible(int index) {
  if (index < 0 || index >= static_cast<int>(widths_.size())) return;
  const auto rect = tabRect(index);
  const double right = width() - insetRight_ - endRoom();
  if (rect.left() < insetLeft_) {
    scroll_ += rect.left() - insetLeft_;
  } else if (rect.right() > right) {
    scroll_ += rect.right() - right;
  }
  scroll_ = std::clamp(scroll_, 0.0, maxScrollExtent());
  update();
}

void ScrollableTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ScrollableTabBar::wheelEvent(QWheelEvent* event) {
  const auto delta = event->angleDelta();
  // A horizontal delta wins over a vertical one, so a plain wheel scrolls the row too. One delta
  // unit is one pixel, and a positive delta moves back towards the start.
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  scroll_ = std::clamp(scroll_ - step, 0.0, maxScrollExtent());
  update();
}

void ScrollableTabBar::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(names_.size());
  // Arrow keys can carry the keypad modifier on some platforms, so it does not count as a modifier
  // here.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || count == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  int to = index_;
  switch (event->key()) {
    case Qt::Key_Left:
      to = index_ - 1;
      break;
    case Qt::Key_Right:
      to = index_ + 1;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = count - 1;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Taken even when there is no tab further on, so an arrow at the end of the row does not reach
  // the parent.
  event->accept();
  ring_->keyboardUsed();
  if (to >= 0 && to < count && to != index_) Q_EMIT tabPressed(to);
}

std::optional<int> ScrollableTabBar::tabAt(const QPointF& point) const {
  for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
    // The edges count as inside, so a point on the border of two tabs goes to the left one.
    if (tabRect(i).contains(point)) return i;
  }
  return std::nullopt;
}

void ScrollableTabBar::mouseMoveEvent(QMouseEvent* event) {
  const auto tab = tabAt(event->position());
  // The key is the tab's position as text, the same one paintEvent() asks the opacity for.
  layers_->setHovered(tab ? std::optional(QString::number(*tab)) : std::nullopt);
  setCursor(tab ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}

void ScrollableTabBar::leaveEvent(QEvent* event) {
  layers_->setHovered(std::nullopt);
  QWidget::leaveEvent(event);
}

void ScrollableTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const auto tab = tabAt(event->position())) Q_EMIT tabPressed(*tab);
}

void ScrollableTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme(this);
  const auto font = theme().font(TextRole::titleSmall);
  for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
    const auto rect = tabRect(i);
    if (rect.right() < 0 || rect.left() > width()) continue;
    const bool selected = i == index_;
    const QColor color = selected ? scheme.primary : scheme.onSurfaceVariant;
    QPainterPath shape;
    shape.addRect(rect);
    StateLayer::paintAt(painter, shape, color, layers_->opacity(QString::number(i)));
    painter.setPen(color);
    const auto size = cachedTextSize(names_[static_cast<size_t>(i)], font);
    drawCachedText(painter, QPointF(rect.left() + metrics::kTabPaddingX, rect.center().y() - size.height() / 2),
                   names_[static_cast<size_t>(i)], font);
  }
  // Drawn after the tabs, so no hover layer covers the line.
  if (!names_.empty()) painter.fillRect(indicatorRect(), scheme.primary);
  // The keyboard's ring round the chosen tab, in its colour.
  if (ring_->shown() && !names_.empty()) {
    const QRectF tab = tabRect(index_).adjusted(metrics::kFocusRingWidth, metrics::kFocusRingWidth,
                                                -metrics::kFocusRingWidth, -metrics::kFocusRingWidth);
    QPainterPath ring;
    ring.addRoundedRect(tab, metrics::kTabRingRadius, metrics::kTabRingRadius);
    StateLayer::paintRing(painter, ring, scheme.primary);
  }
}
