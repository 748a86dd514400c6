/*
 * Draws a column of equally tall rows from the owner's callbacks, without a child widget per row.
 * Painting, hit testing and scrolling all derive their geometry from one cached row height. Mouse
 * events go first to the reorder helper, and what it returns decides whether hover changes or a
 * press callback runs; the keyboard helper holds the current row, which a mouse press also sets.
 * The owner calls modelChanged() after changing its rows, so that the height, the hover and both
 * helpers follow the new count.
 */
#include "widgets/list/selectable_card_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "widgets/card/common_card.h"
#include "widgets/card/shape.h"
#include "widgets/effects/press_effects.h"
#include "widgets/effects/row_drag.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/list/controls.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

SelectableCardList::SelectableCardList(Source source, Callbacks callbacks, Style style, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), callbacks_(std::move(callbacks)), style_(style) {
  // Without tracking, moves arrive only while a button is held, and the hover needs those with
  // none held.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The pressChanged and lifted callbacks reach layers_, which is created after this object, so
  // they must not run before the constructor has got that far.
  reorder_ = new RowReorder(
      this, {.count = [this] { return count(); },
             .indexAt = [this](const QPoint& pos) { return indexAt(pos); },
             .rowRect = [this](int index) { return rowRect(index); },
             .repaint = [this] { update(); },
             .scroll = [this] { return autoScroll(); },
             .dropped =
                 [this](int oldIndex, int newIndex) {
                   if (callbacks_.onReorder) callbacks_.onReorder(oldIndex, newIndex);
                 },
             .pressChanged =
                 [this](int index) {
                   // A negative index clears the pressed layer. Otherwise the key is the index in
                   // decimal, the same form paintRow() uses to look up the opacity.
                   layers_->setPressed(index >= 0 ? std::optional<QString>(QString::number(index)) : std::nullopt);
                 },
             .lifted = [this] { setHoverIndex(-1); }});
  layers_ = new StateLayerSet(this, [this](const QString& key) {
    bool ok = false;
    const int index = key.toInt(&ok);
    // A key can outlive its row when the list shrinks; such an index repaints nothing.
    if (ok && index < count()) update(rowRect(index));
  });
  keys_ = new RowKeys(this, {.count = [this] { return count(); },
                             .show = [this](int index) { showRow(index); },
                             .pageRows =
                                 [this] {
                                   QScrollArea* area = scrollArea();
                                   // Integer division counts whole rows: a viewport of 600 over
                                   // rows of 56 gives 10. Without a scroll area a page is one row.
                                   return area ? area->viewport()->height() / std::max(1, rowHeight()) : 1;
                                 },
                             .select = callbacks_.onSelected,
                             .press = callbacks_.onPressed,
                             .remove = callbacks_.onDelete,
                             .reorder = callbacks_.onReorder});
  // A new theme can change the row height, so the list is resized just as for changed rows.
  connect(&theme(), &Theme::changed, this, [this] { modelChanged(); });
  // Comes last because modelChanged() dereferences the helpers created above.
  modelChanged();
}

int SelectableCardList::currentRow() const { return keys_->current(); }

void SelectableCardList::showRow(int index) {
  // Comes before the early return, so the keyboard's ring is redrawn even when nothing can scroll.
  update();
  QScrollArea* area = scrollArea();
  if (!area || !area->widget() || index < 0 || index >= count()) return;
  const QRect row = rowRect(index);
  const QPoint centre = mapTo(area->widget(), row.center());
  // ensureVisible() takes a point in the content widget's coordinates, hence the mapping. Half a
  // row as the margin around the row's centre brings both its edges into view, and the card margin
  // adds a little air.
  area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + parts::kSelectedItemMarginY);
}

bool SelectableCardList::isDragging() const { return reorder_->isDragging(); }
int SelectableCardList::dragIndex() const { return reorder_->dragIndex(); }
int SelectableCardList::dropIndex() const { return reorder_->dropIndex(); }

int SelectableCardList::count() const { return source_.count ? source_.count() : 0; }

const SelectableCardList::Measured& SelectableCardList::measured() const {
  const auto& t = theme();
  // The valid flag is needed besides the generation: a theme still at generation 0 would otherwise
  // match the empty default. The style is not part of the check because it is set only in the
  // constructor.
  if (measured_.valid && measured_.generation == t.generation()) return measured_;
  measured_.font = style_.monospace ? t.style(TextRole::bodyLarge).toJetBrainsMono().font : t.font(TextRole::bodyLarge);
  const int text = QFontMetrics(measured_.font).height() + 2 * parts::kRowMinVertical;
  // The taller of the two needs wins, then the margin is added above and below. With needs of 44
  // and 48 and a margin of 4, a row is 48 + 8 = 56 high.
  const int card = std::max(text, qRound(t.lineHeight(TextRole::bodyMedium)) + parts::kSelectedItemExtraHeight);
  measured_.rowHeight = card + 2 * parts::kSelectedItemMarginY;
  measured_.generation = t.generation();
  measured_.valid = true;
  return measured_;
}

QFont SelectableCardList::textFont() const { return measured().font; }

int SelectableCardList::rowHeight() const { return measured().rowHeight; }

int SelectableCardList::contentHeight() const {
  const int n = count();
  // An empty list takes no space at all; even the paddings are dropped.
  return n == 0 ? 0 : style_.paddingTop + n * rowHeight() + style_.paddingBottom;
}

// The width does not matter, since each row holds one line that is cut rather than wrapped.
int SelectableCardList::heightForWidth(int) const { return contentHeight(); }
QSize SelectableCardList::sizeHint() const { return {parts::kRowMinHeight, contentHeight()}; }
QSize SelectableCardList::minimumSizeHint() const { return {0, contentHeight()}; }

void SelectableCardList::modelChanged() {
  // A hover past the new end is dropped before the helpers hear of the change.
  if (hoverIndex_ >= count()) setHoverIndex(-1);
  reorder_->rowsChanged();
  keys_->rowsChanged();
  setFixedHeight(contentHeight());
  updateGeometry();
  update();
}

QRect SelectableCardList::rowRect(int index) const {
  return {0, style_.paddingTop + index * rowHeight(), width(), rowHeight()};
}

QRect SelectableCardList::cardRect(int index) const {
  return rowRect(index).adjusted(parts::kSelectedItemMarginX, parts::kSelectedItemMarginY,
                                 -parts::kSelectedItemMarginX, -parts::kSelectedItemMarginY);
}

QRect SelectableCardList::checkBoxRect(int index) const {
  const QRect card = cardRect(index);
  // QRect::right() is the last pixel inside, hence the + 1. For a card over 0..99 with a padding
  // of 16 and a box of 20, the left edge is 99 - 16 - 20 + 1 = 64, which leaves pixels 84..99 as
  // the padding.
  return {card.right() - parts::kRowPaddingX - metrics::kCheckBoxSize + 1,
          card.top() + (card.height() - metrics::kCheckBoxSize) / 2, metrics::kCheckBoxSize, metrics::kCheckBoxSize};
}

int SelectableCardList::indexAt(const QPoint& pos) const {
  const int y = pos.y() - style_.paddingTop;
  // The negative test must precede the division, which rounds towards zero: -5 / 56 is 0 and would
  // hit the first row.
  if (y < 0 || pos.x() < 0 || pos.x() >= width()) return -1;
  const int index = y / rowHeight();
  // The margins around a card belong to no row, so a point between two cards gives -1.
  if (index >= count() || !cardRect(index).contains(pos)) return -1;
  return index;
}

QScrollArea* SelectableCardList::scrollArea() const {
  // The search goes past the direct parent, because a scroll area's viewport and the page's own
  // widgets can lie in between. The nearest area wins.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  }
  return nullptr;
}

// Takes the rectangle from the caller instead of rowRect(), so that a row can be drawn away from
// its resting place during a drag. A lifted row gets neither the state layer nor the keyboard's
// ring.
void SelectableCardList::paintRow(QPainter& painter, int index, const QRect& rect, bool lifted) const {
  const bool selected = source_.selected && source_.selected(index);
  const CardStyle card = CommonCard::styleFor(theme().scheme(this), CommonCardType::filled, selected, false);
  const QRectF shape = QRectF(rect).adjusted(parts::kSelectedItemMarginX, parts::kSelectedItemMarginY,
                                             -parts::kSelectedItemMarginX, -parts::kSelectedItemMarginY);
  if (card.background.alpha() < 255) {
    // A translucent selected card stands on the surface it would have unselected.
    painter.fillPath(roundedRectPath(shape, parts::kSelectedItemRadius),
                     theme().scheme(this).surface);
  }
  const QPainterPath path = roundedRectPath(shape, parts::kSelectedItemRadius);
  painter.fillPath(path, card.background);
  if (card.border) {
    painter.setPen(QPen(*card.border, parts::kCardBorder));
    painter.drawPath(path);
  }
  if (!lifted) StateLayer::paintAt(painter, path, card.foreground, layers_->opacity(QString::number(index)));
  if (!lifted && keys_->ringShown() && index == keys_->current()) {
    // The keyboard's ring a ring's width inside the card, in the text's colour.
    const double gap = metrics::kFocusRingWidth;
    // The radius shrinks by the same gap as the shape, which keeps the ring's corners concentric
    // with the card's.
    StateLayer::paintRing(painter, roundedRectPath(shape.adjusted(gap, gap, -gap, -gap), parts::kSelectedItemRadius - gap),
                          theme().scheme(this).onSurface);
  }
  const QRect box(static_cast<int>(shape.right()) - parts::kRowPaddingX - metrics::kCheckBoxSize + 1,
                  static_cast<int>(shape.top() + (shape.height() - metrics::kCheckBoxSize) / 2), metrics::kCheckBoxSize,
                  metrics::kCheckBoxSize);
  const int textLeft = static_cast<int>(shape.left()) + parts::kRowPaddingX;
  // A list too narrow for both text and box gives 0 here instead of a negative width.
  const int textWidth = std::max(0, box.left() - parts::kRowTitleGap - textLeft);
  const QFont& font = measured().font;
  painter.setFont(font);
  painter.setPen(theme().scheme(this).onSurface);
  const QString text = source_.text ? source_.text(index) : QString();
  painter.drawText(QRect(textLeft, static_cast<int>(shape.top()), textWidth, static_cast<int>(shape.height())),
                   Qt::AlignLeft | Qt::AlignVCenter, elidedLine(text, font, textWidth));
  if (style_.trailingIcon.isEmpty()) {
    CommonCheckBox::paint(painter, QRectF(box), selected);
  } else {
    paintIcon(painter, QRectF(box), style_.trailingIcon, theme().scheme(this).onSurfaceVariant);
  }
}

void SelectableCardList::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int n = count();
  lastPainted_ = 0;
  // Must return before the clamps below: with no rows their upper bound would be -1, under the
  // lower bound, which std::clamp does not allow.
  if (n == 0) return;
  const int h = rowHeight();
  const QRect exposed = event->rect();
  // Only the rows near the exposed area are painted, with one spare row on each side. With a top
  // padding of 8 and rows of 56, an exposed 500..1099 gives 492 / 56 - 1 = 7 and 1091 / 56 + 1 =
  // 20. The clamps keep both ends valid when the area lies in a padding.
  const int first = std::clamp((exposed.top() - style_.paddingTop) / h - 1, 0, n - 1);
  const int last = std::clamp((exposed.bottom() - style_.paddingTop) / h + 1, 0, n - 1);
  lastPainted_ = paintReorderableRows(
      painter, reorder_->paintState(first, last),
      [this](int slot) { return rowRect(slot); },
      [&](int index, const QRect& rect, bool lifted) { paintRow(painter, index, rect, lifted); });
}

void SelectableCardList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  reorder_->press(event->position().toPoint(), static_cast<bool>(callbacks_.onReorder));
}

void SelectableCardList::mouseMoveEvent(QMouseEvent* event) {
  // While the helper claims the move, the hover stays as it is.
  if (reorder_->move(event->position().toPoint())) return;
  if (event->buttons() == Qt::NoButton) setHoverIndex(indexAt(event->position().toPoint()));
}

void SelectableCardList::leaveEvent(QEvent*) { setHoverIndex(-1); }

void SelectableCardList::setHoverIndex(int index) {
  hoverIndex_ = index;
  layers_->setHovered(index >= 0 ? std::optional<QString>(QString::number(index)) : std::nullopt);
}

void SelectableCardList::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int index = reorder_->release(pos);
  if (index < 0) return;
  // Set before the callbacks, since the list may be gone after them.
  keys_->setCurrent(index);
  // The callbacks may change the rows (and this list) at once.
  QPointer<SelectableCardList> self(this);
  // With a trailing icon there is no check box to hit, so the whole card counts as a press. A hit
  // on the box without onSelected does nothing and does not fall through to onPressed.
  if (style_.trailingIcon.isEmpty() && checkBoxRect(index).contains(pos)) {
    if (callbacks_.onSelected) callbacks_.onSelected(index);
  } else if (callbacks_.onPressed) {
    callbacks_.onPressed(index);
  }
  // The guard is null when a callback deleted the list.
  if (self) update();
}

bool SelectableCardList::autoScroll() {
  QScrollArea* area = scrollArea();
  if (!area) return false;
  QScrollBar* bar = area->verticalScrollBar();
  // Edge distances are judged in the viewport, which stays put, not in the list, which moves.
  const int y = mapTo(area->viewport(), reorder_->pointer()).y();
  const int before = bar->value();
  bar->setValue(before + autoScrollStep(y, area->viewport()->height()));
  // The pointer stays where it is on screen while the rows move under it.
  reorder_->scrolled(bar->value() - before);
  update();
  return true;
}
