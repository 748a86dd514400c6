/*
 * Lays cards out in a staggered grid and paints them from cached pictures while the card widgets
 * themselves stay hidden. rects_ holds the committed layout and order_ the arrangement being
 * previewed; displacements_ is the animated gap between them, added when painting and hit-testing.
 * A drag goes through beginDrag, moveDrag and endDrag: entering another card leads through the
 * debounced handleWill to transform, and drop starts a spring flight whose end commits the list in
 * finishDrop. A delete fades its card, glides the rest together, then commits in finishDelete.
 * Commits pass through setItems, which lays out again and calls the owner back; initState then
 * clears what the drag or delete left behind.
 */
#include "widgets/reorder_grid/super_grid.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

#include "common/debouncer.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/shadow.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

using namespace super_grid_metrics;
using namespace grid_placement;

namespace {

constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;

// t is not clamped, so a spring value above 1 carries the point past b: from (0, 0) to (100, 0) at
// 1.1 gives (110, 0).
QPointF lerpPoint(const QPointF& a, const QPointF& b, double t) {
  return a + (b - a) * t;
}

std::vector<int> identityOrder(std::size_t n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  return order;
}

}  // namespace

// Cards are adopted before setItems, because the layout measures them and the vector is moved away
// there.
SuperGrid::SuperGrid(std::vector<SuperGridItem> children, const GridSpacing& spacing,
                     std::function<void()> onUpdate, QWidget* parent)
    : QWidget(parent),
      spacing_(spacing),
      onUpdate_(std::move(onUpdate)),
      shake_(new AnimationController(this, kShake)),
      glide_(new AnimationController(this, kGlide)),
      flightController_(new AnimationController(this)),
      longPress_(new Ticker(this, [this](double ms) {
        if (ms < static_cast<double>(metrics::kLongPress.count())) return;
        longPress_->stop();
        // A press that was released or moved too far has already cleared pressIndex_.
        if (pressIndex_ < 0) return;
        mouseDragging_ = true;
        beginDrag(pressIndex_, pointer_);
      })) {
  // No drop is flying yet, so the completer starts out completed and a caller awaiting it does not
  // hang.
  dropCompleter_.complete(true);
  for (auto* controller : {shake_, glide_, flightController_}) {
    connect(controller, &AnimationController::valueChanged, this, [this] { update(); });
  }
  connect(flightController_, &AnimationController::statusChanged, this,
          [this](AnimationController::Status s) {
            if (s == AnimationController::Status::completed && dropping_) finishDrop();
          });
  // Last step of a delete. glide_ also serves the drag preview, so its completion counts only
  // while a delete is pending and nothing is dragged or dropping.
  connect(glide_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
    if (s != AnimationController::Status::completed || !deletingKey_ || dragIndex_ >= 0 ||
        dropping_)
      return;
    const auto it = deletes_.constFind(*deletingKey_);
    // The glide after the fade, not one that ran before it.
    if (it != deletes_.cend() && it->controller->isCompleted()) finishDelete(*deletingKey_);
  });
  for (auto& item : children) adopt(item.child);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  onThemeChanged(this, [this] {
    pictures_.clear();
    update();
    // Laid out again once every card has followed the change (a card's height
    // follows the text scale).
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  });
  setItems(std::move(children));
  initState();
}

// A preview scheduled by moveDrag may still be waiting on the debouncer.
SuperGrid::~SuperGrid() {
  debouncer().cancel(FunctionTag::handleWill);
}

// Already gives the new order while a dropped card is still flying, since drop() fills
// currentItems_ before the flight begins.
QStringList SuperGrid::currentKeys() const {
  QStringList keys;
  for (const auto& item : currentItems_) keys << item.key;
  return keys;
}

// Keeps a strip free at the top and at the right, where the delete buttons stick out of the
// outermost cards. heightForWidth() subtracts and adds the same strips, so the two must change
// together.
QRectF SuperGrid::contentRect() const {
  return QRectF(rect()).adjusted(0, kDeleteButtonOverhang, -kDeleteButtonOverhang, 0);
}

int SuperGrid::indexOfKey(const QString& key) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

// Replaces the committed list. Keys seen before keep their wobble factor and delete controller;
// new keys get fresh ones. onUpdate_ runs last, when items_, currentItems_ and the layout agree
// again.
void SuperGrid::setItems(std::vector<SuperGridItem> items) {
  // Everything per item is keyed by the item's key, so it follows the card through reorders.
  for (const auto& item : items) {
    if (!shakeFactors_.contains(item.key)) {
      shakeFactors_.insert(item.key,
                           kShakeFactorMin + QRandomGenerator::global()->generateDouble() *
                                                 (kShakeFactorMax - kShakeFactorMin));
    }
    if (!deletes_.contains(item.key)) {
      auto* controller = new AnimationController(this, kDelete);
      connect(controller, &AnimationController::valueChanged, this, [this] { update(); });
      const QString key = item.key;
      connect(controller, &AnimationController::statusChanged, this,
              [this, key](AnimationController::Status s) {
                // Second step of a delete. The snapshot comes first because transform() measures
                // from it; the faded item is then taken out of order_ only, and items_ keeps it
                // until the glide ends.
                if (s != AnimationController::Status::completed || deletingKey_ != key) return;
                // The card has faded: the others glide into its place, then the list shrinks.
                preTransformState();
                const int index = indexOfKey(key);
                order_.erase(std::remove(order_.begin(), order_.end(), index), order_.end());
                transform();
              });
      deletes_.insert(item.key, {controller, true});
    }
  }
  items_ = std::move(items);
  // The two lists differ only during a drop's flight, when currentItems_ is already in the new
  // order.
  currentItems_ = items_;
  pictures_.clear();  // cards may have changed while they were out of sight
  rebuild();
  if (onUpdate_) onUpdate_();
}

void SuperGrid::rebuild() {
  order_ = identityOrder(items_.size());
  relayout();
  syncShake();
  update();
}

// Describes each item for the layout. A card without a height in cells is measured at the width it
// will get: with 8 columns, a width of 784 and a spacing of 16, the stride is (784 + 16) / 8 =
// 100, so a span of 4 is 4 * 100 - 16 = 384 wide. The column count is raised to at least 1 to keep
// the division valid, and spans are clamped to the columns for measuring.
std::vector<GridCell> SuperGrid::cells(double width) const {
  const int n = std::max(1, spacing_.columns);
  const double stride = (width + spacing_.crossAxisSpacing) / n;
  std::vector<GridCell> out;
  out.reserve(items_.size());
  for (const auto& item : items_) {
    GridCell cell{item.crossAxisCellCount, item.mainAxisCellCount, 0};
    if (!cell.mainAxisCellCount && item.child) {
      const int w = static_cast<int>(std::clamp(item.crossAxisCellCount, 1, n) * stride -
                                     spacing_.crossAxisSpacing);
      cell.naturalHeight = ownHeight(*item.child, w);
    }
    out.push_back(cell);
  }
  return out;
}

void SuperGrid::relayout() {
  const double width = contentRect().width();
  const auto layout = staggeredLayout(cells(width), spacing_, width);
  rects_ = layout.rects;
  const double height = std::max(0.0, layout.height);
  // The parent layout is asked to run again only when the height really changed.
  if (height != layoutHeight_) {
    layoutHeight_ = height;
    updateGeometry();
  }
}

int SuperGrid::heightForWidth(int width) const {
  const double content = std::max(0.0, width - kDeleteButtonOverhang);
  const auto layout = staggeredLayout(cells(content), spacing_, content);
  // Rounded up so that a fractional layout height does not cut off the last row.
  return static_cast<int>(std::ceil(std::max(0.0, layout.height) + kDeleteButtonOverhang));
}

QSize SuperGrid::sizeHint() const {
  const int w = std::max(width(), 1);
  return {w, heightForWidth(w)};
}

void SuperGrid::resizeEvent(QResizeEvent*) {
  relayout();
  pictures_.clear();
}

// Setting the parent hands ownership to the grid. The filter is what lets a hidden card report a
// size change.
void SuperGrid::adopt(QWidget* child) {
  if (!child) return;
  child->setParent(this);
  child->hide();
  child->installEventFilter(this);
}

bool SuperGrid::eventFilter(QObject* watched, QEvent* event) {
  // A hidden card tells no parent that its size changed; its own layout request
  // is the sign.
  if (event->type() == QEvent::LayoutRequest && watched->parent() == this) {
    // Posted, not handled here: a filter runs before the card has processed the event itself.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
  return QWidget::eventFilter(watched, event);
}

bool SuperGrid::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    // Compared before and after, so a request that leaves every rectangle as it was keeps the
    // cached pictures and costs no repaint.
    const std::vector<QRectF> before = rects_;
    relayout();
    if (rects_ != before) {
      pictures_.clear();
      update();
    }
  }
  return QWidget::event(event);
}

void SuperGrid::showEvent(QShowEvent*) {
  relayout();
  syncShake();
}
void SuperGrid::hideEvent(QHideEvent*) {
  syncShake();
}

// Keeps the wobble running only while it can be seen, and still during a drop. Call it after
// changing visibility, dropping_ or the list, since it reads all three.
void SuperGrid::syncShake() {
  const bool run = isVisible() && !dropping_ && !items_.empty();
  if (run && !shake_->isAnimating()) {
    shake_->repeat(true);
  } else if (!run) {
    shake_->stop();
  }
}

// Clears the drag and glide state. order_ is not touched here, as rebuild() resets it, and
// dropping_, flight_ and deletingKey_ are cleared by the finish methods.
void SuperGrid::initState() {
  glide_->setValue(0);
  sizes_.assign(items_.size(), QSizeF());
  offsets_.clear();
  displacements_.clear();
  gridSize_ = {};
  targetOffset_ = {};
  draggedRect_ = {};
  dragIndex_ = -1;
  draggedSize_ = {};
  targetPosition_ = -1;
  hovered_ = -1;
}

// Takes the committed rectangles as the fixed base for the glides. It must run before transform(),
// which skips items that have no entry in offsets_.
void SuperGrid::preTransformState() {
  sizes_.clear();
  offsets_.clear();
  for (const auto& r : rects_) {
    sizes_.push_back(r.size());
    offsets_.push_back(r.topLeft());
  }
  gridSize_ = QSizeF(contentRect().width(), layoutHeight_);
}

// How far an item is shown from its committed place. An item without an entry has not been asked
// to move and stays at zero.
QPointF SuperGrid::displacement(int index) const {
  const auto it = displacements_.constFind(index);
  if (it == displacements_.cend()) return {};
  return lerpPoint(it->begin, it->end, Curves::emphasizedAccelerate.transform(glide_->value()));
}

// Starts a glide from where each card is shown now to where order_ would put it. A card laid out
// at x = 400 and predicted at 200 gets an end of -200; if an earlier glide had it at -50, it
// begins at -50 and does not jump. An item missing from order_ gets no entry.
void SuperGrid::transform() {
  const auto predicted = predictOffsets(order_, sizes_, gridSize_, spacing_);
  QHash<int, Displacement> next;
  for (std::size_t p = 0; p < order_.size(); ++p) {
    const int item = order_[p];
    if (item < 0 || item >= static_cast<int>(offsets_.size())) continue;
    // displacement() still reads the old entries and the old glide value here, so displacements_
    // may be replaced and glide_ restarted only after the loop.
    next.insert(item, {displacement(item), predicted[p] - offsets_[item]});
  }
  displacements_ = std::move(next);
  if (targetPosition_ >= 0 && targetPosition_ < static_cast<int>(predicted.size())) {
    targetOffset_ = predicted[targetPosition_];
  }
  glide_->forward(0);
  update();
}

// Previews the drop at the place of the card being hovered. target is an item index, not a
// position, so its current position is looked up in order_ first. The call arrives late through
// the debouncer, hence the check that a drag is still on.
void SuperGrid::handleWill(int target) {
  if (dragIndex_ < 0 || dragIndex_ >= static_cast<int>(items_.size())) return;
  const auto it = std::find(order_.begin(), order_.end(), target);
  if (it == order_.end()) return;
  const int q = static_cast<int>(it - order_.begin());
  // The dragged card already holds this position in the preview.
  if (q == targetPosition_) return;
  order_ = moveInOrder(order_, targetPosition_, q);
  targetPosition_ = q;
  transform();
}

// rects_ is in content coordinates; the result is in widget coordinates, without any glide.
QRectF SuperGrid::itemRect(int index) const {
  if (index < 0 || index >= static_cast<int>(rects_.size())) return {};
  return rects_[index].translated(contentRect().topLeft());
}

QRectF SuperGrid::shownRect(int index) const {
  return itemRect(index).translated(displacement(index));
}

int SuperGrid::itemAt(const QPointF& point) const {
  // Searched from last to first because later cards are painted on top. Cards are hit where they
  // are shown, even in mid-glide.
  for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
    if (shownRect(i).contains(point)) return i;
  }
  return -1;
}

// Refused while a drop, a delete or another drag is under way. initState() must come first: it
// empties the snapshot and the drag fields that the following lines fill.
void SuperGrid::beginDrag(int index, const QPointF& pointer) {
  if (dropping_ || deletingKey_ || dragIndex_ >= 0 || index < 0 || index >= length()) return;
  initState();
  preTransformState();
  dragIndex_ = index;
  draggedSize_ = sizes_[index];
  targetPosition_ = index;
  targetOffset_ = offsets_[index];
  draggedRect_ = itemRect(index);
  // Where inside the card it was taken: a pointer at (130, 70) on a card at (100, 50) gives (30,
  // 20). Subtracting it from a later pointer gives the corner of the lifted copy.
  grabOffset_ = pointer - itemRect(index).topLeft();
  pointer_ = pointer;
  // Starting from the card under the pointer keeps the first small move from counting as entering
  // it.
  hovered_ = itemAt(pointer);
  scrollArea_ = nullptr;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      scrollArea_ = area;
      break;
    }
  }
  update();
}

void SuperGrid::moveDrag(const QPointF& pointer) {
  if (dragIndex_ < 0 || dropping_) return;
  const double dy = pointer.y() - pointer_.y();
  // draggedRect_ follows only vertical movement, because it serves just the vertical scrolling.
  draggedRect_.translate(0, dy);
  pointer_ = pointer;
  if (scrollArea_) autoScroll(dy);
  const int entered = itemAt(pointer);
  if (entered != hovered_) {
    hovered_ = entered;
    // Moving into a gap only records it; a preview already scheduled is left to run.
    if (entered >= 0) {
      debouncer().call(
          FunctionTag::handleWill,
          [guard = QPointer<SuperGrid>(this), entered] {
            if (guard) guard->handleWill(entered);
          },
          kTargetDebounce);
    }
  }
  update();
}

// Scrolls by as much as the dragged card sticks out of the viewport, capped at kAutoScrollVelocity
// per move. The direction of dy must match the edge, so pulling a card back inwards does not
// scroll further out. An overhang under one pixel truncates to no step.
void SuperGrid::autoScroll(double dy) {
  QScrollBar* bar = scrollArea_->verticalScrollBar();
  QWidget* viewport = scrollArea_->viewport();
  const QRectF inViewport(QPointF(mapTo(viewport, draggedRect_.topLeft().toPoint())),
                          draggedRect_.size());
  if (dy < 0 && inViewport.top() < 0) {
    bar->setValue(bar->value() -
                  static_cast<int>(std::min(kAutoScrollVelocity, -inViewport.top())));
  } else if (dy > 0 && inViewport.bottom() > viewport->height()) {
    bar->setValue(
        bar->value() +
        static_cast<int>(std::min(kAutoScrollVelocity, inViewport.bottom() - viewport->height())));
  }
}

void SuperGrid::endDrag(const QPointF& pointer) {
  if (dragIndex_ < 0 || dropping_) return;
  // A preview still waiting must not change the order once the card is released; only what was
  // already shown is committed.
  debouncer().cancel(FunctionTag::handleWill);
  if (!QRectF(rect()).contains(pointer)) {
    // Released outside: the drag is cancelled and every card goes back to its place.
    order_ = identityOrder(items_.size());
    targetPosition_ = dragIndex_;
    // Besides gliding the cards home, this sets targetOffset_ back to the card's own place, which
    // drop() uses as the end of the flight.
    transform();
  }
  drop(pointer);
}

// Builds the new list and starts the flight; items_ stays as it is until finishDrop(). dragIndex_
// also stays set, since painting needs it to leave the slot empty and draw the flying copy.
void SuperGrid::drop(const QPointF& releasedAt) {
  std::vector<SuperGridItem> next = items_;
  const SuperGridItem dragged = next[dragIndex_];
  next.erase(next.begin() + dragIndex_);
  // The position counts after the removal: moving A of A B C D to 2 leaves B C D, then gives B C A
  // D.
  next.insert(next.begin() + std::clamp(targetPosition_, 0, static_cast<int>(next.size())),
              dragged);
  currentItems_ = std::move(next);
  const QPointF origin = contentRect().topLeft();
  // Both ends are in content coordinates, like targetOffset_; flightOffset() adds the origin back.
  flight_ = {releasedAt - grabOffset_ - origin, targetOffset_};
  dropping_ = true;
  // A fresh completer makes callers wait for this flight, not for one that has already ended.
  dropCompleter_ = Completer<bool>();
  syncShake();
  flightController_->setValue(0);
  flightController_->animateWith(SpringSimulation(kDropSpring, 0, 1, 0));
  update();
}

double SuperGrid::flightProgress() const {
  return flight_ ? flightController_->value() : 0;
}

QPointF SuperGrid::flightOffset() const {
  if (!flight_) return {};
  return lerpPoint(flight_->first, flight_->second, flightController_->value()) +
         contentRect().topLeft();
}

// dropping_ is cleared before setItems() so that the syncShake() inside it starts the wobble
// again. Displacements go too: they are keyed by index, and the indices change with the new list.
void SuperGrid::finishDrop() {
  dropCompleter_.complete(true);
  dropping_ = false;
  flight_.reset();
  displacements_.clear();
  mouseDragging_ = false;
  setItems(currentItems_);
  initState();
}

// First step of a delete, refused while a drag, a drop or another delete is under way. Hiding the
// button also takes away its hit area, and the controller's completion starts the glide.
bool SuperGrid::pressDelete(int index) {
  if (dropping_ || dragIndex_ >= 0 || deletingKey_ || index < 0 || index >= length()) return false;
  const QString key = items_[index].key;
  auto& state = deletes_[key];
  state.buttonVisible = false;
  deletingKey_ = key;
  state.controller->forward(0);
  update();
  return true;
}

void SuperGrid::finishDelete(const QString& key) {
  const int index = indexOfKey(key);
  deletingKey_.reset();
  if (index < 0) return;
  std::vector<SuperGridItem> next = items_;
  QWidget* child = next[index].child;
  next.erase(next.begin() + index);
  displacements_.clear();
  if (auto it = deletes_.find(key); it != deletes_.end()) {
    it->controller->deleteLater();
    deletes_.erase(it);
  }
  shakeFactors_.remove(key);
  pictures_.clear();
  // The grid owns the card, so its widget goes with the item.
  if (child) child->deleteLater();
  setItems(std::move(next));
  initState();
}

void SuperGrid::handleAdd(SuperGridItem item) {
  // Adopted before setItems(), which measures the card during layout.
  adopt(item.child);
  std::vector<SuperGridItem> next = items_;
  next.push_back(std::move(item));
  setItems(std::move(next));
}

bool SuperGrid::wobbles(int index) const {
  return !dropping_ && index != dragIndex_ && index >= 0 && index < length();
}

// Angle in radians. All cards share one swing from -kShakeAmplitude to kShakeAmplitude, scaled by
// a factor of their own. turnedPicture() repeats this formula in steps, so change both together.
double SuperGrid::shakeAngle(int index) const {
  if (!wobbles(index)) return 0;
  const double swing =
      lerp(-kShakeAmplitude, kShakeAmplitude, Curves::easeInOut.transform(shake_->value()));
  return shakeFactors_.value(items_[index].key, kShakeFactorMin) * swing;
}

double SuperGrid::deleteProgress(int index) const {
  if (index < 0 || index >= length()) return 0;
  const auto it = deletes_.constFind(items_[index].key);
  return it == deletes_.cend() ? 0 : Curves::easeIn.transform(it->controller->value());
}

// Sticks out above and to the right of the card. With an overhang of 8 and a box of 24, a card
// whose right edge is 200 and top is 50 has its button at x 184 to 208 and y 42 to 66. The
// rectangle follows the glide but not the wobble.
std::optional<QRectF> SuperGrid::deleteButtonRect(int index) const {
  if (!wobbles(index)) return std::nullopt;
  const auto it = deletes_.constFind(items_[index].key);
  if (it == deletes_.cend() || !it->buttonVisible) return std::nullopt;
  const QRectF card = shownRect(index);
  return QRectF(card.right() + kDeleteButtonOverhang - kDeleteButtonBox,
                card.top() - kDeleteButtonOverhang, kDeleteButtonBox, kDeleteButtonBox);
}

// Returns the cached picture, painting it again when the requested size differs. The size is in
// logical pixels and the pixmap is larger by the device pixel ratio. An empty size gives a null
// pixmap, on which no painter could start, so paint is skipped.
QPixmap SuperGrid::picture(const QString& name, const QSizeF& size,
                           const std::function<void(QPixmap&)>& paint) const {
  const qreal dpr = devicePixelRatioF();
  auto it = pictures_.find(name);
  if (it == pictures_.end() || it->first != size) {
    QPixmap pixmap((size * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    if (!size.isEmpty()) paint(pixmap);
    // paint may call picture() again and insert into the same hash, so the iterator found earlier
    // must not be used after it; insert() returns a new one.
    it = pictures_.insert(name, {size, pixmap});
  }
  return it->second;
}

QPixmap SuperGrid::contentPicture(int index) const {
  const auto& item = items_[index];
  const QSizeF size = rects_[index].size();
  return picture(QStringLiteral("content:") + item.key, size, [&](QPixmap& pixmap) {
    if (!item.child) return;
    // A hidden widget is not polished or laid out by being shown, so both are forced here before
    // it is rendered.
    item.child->ensurePolished();
    item.child->resize(size.toSize());
    if (auto* layout = item.child->layout()) layout->activate();
    // Rendered without the window background, so rounded cards keep their corners.
    item.child->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
  });
}

QPixmap SuperGrid::cardPicture(int index, double elevation) const {
  const QSizeF size = rects_[index].size();
  const QMargins margins = shadowMargins(elevation);
  const QSizeF outer = size.grownBy(QMarginsF(margins));
  // The elevation is part of the name, so the flat placeholder and the lifted copy are cached side
  // by side during a drag.
  const QString name = QStringLiteral("card%1:").arg(elevation) + items_[index].key;
  return picture(name, outer, [&](QPixmap& pixmap) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(margins.left(), margins.top()), size);
    paintShadow(painter, r, kCardRadius, elevation);
    QPainterPath card;
    card.addRoundedRect(r, kCardRadius, kCardRadius);
    painter.fillPath(card, theme().scheme(this).surfaceContainer);
    painter.drawPixmap(r.topLeft(), contentPicture(index));
  });
}

// Gives a level from 0 to kShakeLevels - 1. With 9 levels, an eased value of 0.5 gives 4, which
// turnedPicture() reads as 4 / 8, the upright middle of the swing.
int SuperGrid::shakeLevel() const {
  return qRound(Curves::easeInOut.transform(shake_->value()) * (kShakeLevels - 1));
}

// The margins are not in the name; they are part of the outer size, so a change of them repaints
// the picture.
QPixmap SuperGrid::turnedPicture(int index, int level, const QMarginsF& margins) const {
  const QSizeF size = rects_[index].size();
  const QString name = QStringLiteral("turn%1:").arg(level) + items_[index].key;
  const QSizeF outer = size.grownBy(margins);
  return picture(name, outer, [&](QPixmap& pixmap) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(margins.left(), margins.top()), size);
    const double swing =
        lerp(-kShakeAmplitude, kShakeAmplitude, static_cast<double>(level) / (kShakeLevels - 1));
    const QPointF c = r.center();
    // Moves the centre to the origin for the turn and back afterwards, so the card turns in place
    // and its button turns with it.
    painter.translate(c);
    painter.rotate(shakeFactors_.value(items_[index].key, kShakeFactorMin) * swing *
                   kRadiansToDegrees);
    painter.translate(-c);
    painter.drawPixmap(r.topLeft(), contentPicture(index));
    painter.drawPixmap(QPointF(r.right() + kDeleteButtonOverhang - kDeleteButtonBox,
                               r.top() - kDeleteButtonOverhang),
                       buttonPicture());
  });
}

QPixmap SuperGrid::buttonPicture() const {
  // One picture shared by every card. Its name has no colon, so it cannot clash with the prefixed
  // names that end in an item key.
  return picture(QStringLiteral("delete"), QSizeF(kDeleteButtonBox, kDeleteButtonBox),
                 [](QPixmap& pixmap) {
                   QPainter painter(&pixmap);
                   painter.setRenderHint(QPainter::Antialiasing);
                   const auto& scheme = theme().scheme();
                   const QRectF box(0, 0, kDeleteButtonBox, kDeleteButtonBox);
                   QPainterPath circle;
                   circle.addEllipse(box);
                   painter.fillPath(circle, scheme.primary);
                   paintIcon(painter,
                             box.adjusted(kDeleteButtonPadding, kDeleteButtonPadding,
                                          -kDeleteButtonPadding, -kDeleteButtonPadding),
                             Icons::close, scheme.onPrimary);
                 });
}

void SuperGrid::paintEvent(QPaintEvent*) {
  // Pictures are copied at whole pixels; only the shrinking card of a delete is resampled.
  QPainter painter(this);
  for (int i = 0; i < length(); ++i) {
    if (dropping_ && i == dragIndex_) continue;  // an empty box where the copy lands
    const QRectF r = shownRect(i);
    if (i == dragIndex_) {
      painter.setOpacity(kPlaceholderOpacity);
      painter.drawPixmap(r.topLeft().toPoint(), cardPicture(i, 0));
      painter.setOpacity(1);
      continue;
    }
    const double angle = shakeAngle(i);
    const double gone = deleteProgress(i);
    const auto button = deleteButtonRect(i);
    // The cheap path for upright cards, which includes all the others during a drop.
    if (angle == 0 && gone == 0) {
      painter.drawPixmap(r.topLeft().toPoint(), contentPicture(i));
      if (button) painter.drawPixmap(button->topLeft().toPoint(), buttonPicture());
      continue;
    }
    if (gone == 0 && button) {
      // A wobbling card is drawn from pictures turned once per swing level, so
      // a frame costs plain copies, not a turned drawing of every card.
      const int level = shakeLevel();
      // Room for the turn on every side, and for the button above and to the right.
      const double turn = std::ceil(std::hypot(r.width(), r.height()) / 2 * kShakeAmplitude) + 1;
      const QMarginsF margins(turn, turn + kDeleteButtonOverhang, turn + kDeleteButtonOverhang,
                              turn);
      // Whole pixels: a picture at a fractional place would be resampled.
      painter.drawPixmap((r.topLeft() - QPointF(margins.left(), margins.top())).toPoint(),
                         turnedPicture(i, level, margins));
      continue;
    }
    // Mainly the card being deleted, whose button is hidden. Its progress stays at 1 through the
    // glide that follows, so it remains fully transparent until the list shrinks.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c = r.center();
    painter.translate(c);
    painter.rotate(angle * kRadiansToDegrees);
    const double scale = lerp(1, kDeleteScale, gone);
    painter.scale(scale, scale);
    painter.translate(-c);
    painter.setOpacity(1 - gone);
    painter.drawPixmap(r.topLeft(), contentPicture(i));
    if (button) painter.drawPixmap(button->topLeft(), buttonPicture());
    painter.restore();
  }
  // Drawn after the loop, so the lifted copy lies above all cards. The shadow margins are
  // subtracted because the picture starts at the shadow's corner, not the card's.
  if (dragIndex_ >= 0 && !dropping_) {
    const QMargins shadow = shadowMargins(kFeedbackElevation);
    const QPointF at = pointer_ - grabOffset_ - QPointF(shadow.left(), shadow.top());
    painter.drawPixmap(at.toPoint(), cardPicture(dragIndex_, kFeedbackElevation));
  }
  if (dropping_ && flight_ && dragIndex_ >= 0)
    painter.drawPixmap(flightOffset().toPoint(), contentPicture(dragIndex_));
}

void SuperGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || dropping_ || dragIndex_ >= 0) return;
  const QPointF at = event->position();
  // Buttons are tested before cards because they reach beyond their own card and may lie over a
  // neighbour. A press on one does not start the long press.
  for (int i = length() - 1; i >= 0; --i) {
    if (const auto button = deleteButtonRect(i); button && button->contains(at)) {
      pressDelete(i);
      return;
    }
  }
  pressIndex_ = itemAt(at);
  pressAt_ = at;
  pointer_ = at;
  if (pressIndex_ >= 0) longPress_->start();
}

void SuperGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (mouseDragging_) {
    // moveDrag() needs the previous pointer_ to work out the distance moved, so pointer_ must not
    // be updated before this call.
    moveDrag(at);
    return;
  }
  // Kept current during the wait, since the long press starts the drag from pointer_.
  pointer_ = at;
  if (pressIndex_ >= 0 && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
    // Moved before the long press: not a pick-up.
    longPress_->stop();
    pressIndex_ = -1;
  }
}

void SuperGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Stopped even when no drag began, so a short click cannot pick the card up after release.
  longPress_->stop();
  pressIndex_ = -1;
  if (mouseDragging_) {
    mouseDragging_ = false;
    endDrag(event->position());
  }
}
