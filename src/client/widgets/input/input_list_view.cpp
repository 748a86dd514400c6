/*
 * Paints a list of equal-height rows straight onto a scrolling viewport, with no widget per row.
 * One row height and the scroll bar's value give every position, so painting, hit testing and
 * keyboard scrolling agree as long as they share that arithmetic. The view only reads the model:
 * mouse and key input becomes callbacks carrying an entry id or a pair of indexes. Whoever changes
 * the model then calls modelChanged(), which brings the helpers, the scroll range and the picture
 * up to date.
 */
#include "widgets/input/input_list_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "base/string_ext.h"
#include "widgets/card/common_card.h"
#include "widgets/card/shape.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/press_effects.h"
#include "widgets/effects/row_drag.h"
#include "widgets/effects/state_layer.h"
#include "widgets/list/controls.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

// Text without a break comes back unchanged; the lines "a" and "b" become "a ↵ b". Only the drawn
// text differs, the entry keeps its breaks.
QString shownOnOneLine(const QString& text) {
  if (!StringExtension::hasLineBreak(text)) return text;
  return StringExtension::linesOf(text).join(QStringLiteral(" \u21B5 "));
}

InputListView::InputListView(const InputListModel* model, Text title, Text subtitle, Callbacks callbacks,
                             QWidget* parent)
    : QAbstractScrollArea(parent),
      model_(model),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      callbacks_(std::move(callbacks)) {
  // The lambdas read the model and the scroll position when they run, so a changed row count or
  // offset needs no new setup here.
  reorder_ = new RowReorder(
      this, {.count = [this] { return model_->size(); },
             .indexAt = [this](const QPoint& pos) { return indexAt(pos); },
             .rowRect = [this](int index) { return rowRect(index); },
             .repaint = [this] { viewport()->update(); },
             .scroll =
                 [this] {
                   QScrollBar* bar = verticalScrollBar();
                   // setValue() clamps to the range, so a step may overshoot at either end. A
                   // changed value comes back through scrollContentsBy(), which tells the reorder
                   // helper.
                   bar->setValue(bar->value() + autoScrollStep(reorder_->pointer().y(), viewport()->height()));
                   return true;
                 },
             .dropped =
                 [this](int oldIndex, int newIndex) {
                   if (callbacks_.onReorder) callbacks_.onReorder(oldIndex, newIndex);
                 }});
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, this));
  viewport()->setAutoFillBackground(false);
  // Without tracking, move events arrive only while a button is held.
  viewport()->setMouseTracking(false);
  // pageRows counts whole rows: a viewport of 400 with rows of 56 gives 7, and one lower than a
  // row gives 0.
  keys_ = new RowKeys(
      this, {.count = [this] { return model_->size(); },
             .show = [this](int index) { showRow(index); },
             .pageRows = [this] { return viewport()->height() / std::max(1, rowHeight()); },
             .select =
                 [this](int index) {
                   if (callbacks_.onSelected) callbacks_.onSelected(idAt(index));
                 },
             .press =
                 [this](int index) {
                   // As a click: while selecting it selects.
                   const auto& press = model_->isSelecting() ? callbacks_.onSelected : callbacks_.onPressed;
                   if (press) press(idAt(index));
                 },
             .remove =
                 [this](int index) {
                   if (callbacks_.onDelete) callbacks_.onDelete(idAt(index));
                 },
             .reorder =
                 [this](int from, int to) {
                   if (callbacks_.onReorder) callbacks_.onReorder(from, to);
                 }});
  // The row height comes from the theme's fonts, so a theme change needs a new scroll range and
  // not just a repaint.
  connect(&theme(), &Theme::changed, this, [this] { modelChanged(); });
  updateRange();
}

int InputListView::currentRow() const { return keys_->current(); }

quint64 InputListView::idAt(int index) const { return model_->entries()[static_cast<std::size_t>(index)].id; }

// Scrolls by the least that brings the row in with the page padding beside it. With a padding of
// 16, a row whose top lies at -40 moves the bar by -56 and ends with its top at 16.
void InputListView::showRow(int index) {
  const QRect row = rowRect(index);
  QScrollBar* bar = verticalScrollBar();
  if (row.top() < metrics::kInputPagePadding) {
    bar->setValue(bar->value() + row.top() - metrics::kInputPagePadding);
  } else if (row.bottom() + metrics::kInputPagePadding > viewport()->height()) {
    bar->setValue(bar->value() + row.bottom() + metrics::kInputPagePadding - viewport()->height());
  }
  // Needed even when nothing scrolled, as the keyboard ring may have moved.
  viewport()->update();
}

bool InputListView::isDragging() const { return reorder_->isDragging(); }
int InputListView::dragIndex() const { return reorder_->dragIndex(); }
int InputListView::dropIndex() const { return reorder_->dropIndex(); }

// One height for the whole list: the subtitle line counts when a subtitle function was given,
// whatever an entry returns. The check box sets the lower bound: with a title line of 20, a
// vertical padding of 8 and a box of 40, the text needs 36 but the row gets 56.
int InputListView::rowHeight() const {
  int h = 2 * parts::kInputItemVertical + QFontMetrics(theme().font(TextRole::bodyLarge)).height();
  if (subtitle_) h += QFontMetrics(theme().font(TextRole::bodyMedium)).height();
  return std::max(h, metrics::kCheckBoxSize + 2 * parts::kInputItemVertical);
}

int InputListView::contentTop(int index) const { return metrics::kInputPagePadding + index * rowHeight(); }

// The result may lie outside the viewport. With a padding of 16, rows of 56 and a scroll value of
// 100, row 3 starts at 16 + 168 - 100 = 84.
QRect InputListView::rowRect(int index) const {
  return {metrics::kInputPagePadding, contentTop(index) - verticalScrollBar()->value(),
          viewport()->width() - 2 * metrics::kInputPagePadding, rowHeight()};
}

QRect InputListView::checkBoxRect(int index) const {
  const QRect row = rowRect(index);
  // QRect::right() is the last pixel inside the row, hence the + 1. For a row over pixels 0 to 99
  // with a padding of 10 and a box of 20, the box covers 70 to 89 and leaves exactly 10 free.
  return {row.right() - parts::kRowPaddingX - metrics::kCheckBoxSize + 1, row.top() + (row.height() - metrics::kCheckBoxSize) / 2,
          metrics::kCheckBoxSize, metrics::kCheckBoxSize};
}

int InputListView::indexAt(const QPoint& pos) const {
  const int y = pos.y() + verticalScrollBar()->value() - metrics::kInputPagePadding;
  // A negative y must be caught before the division: it rounds toward zero, so -5 / 56 would name
  // row 0.
  if (y < 0 || pos.x() < metrics::kInputPagePadding || pos.x() >= viewport()->width() - metrics::kInputPagePadding) return -1;
  const int index = y / rowHeight();
  return index < model_->size() ? index : -1;
}

void InputListView::modelChanged() {
  // The helpers hear of the change first, because updateRange() may clamp the scroll value and so
  // reach the reorder helper through scrollContentsBy().
  reorder_->rowsChanged();
  keys_->rowsChanged();
  updateRange();
  viewport()->update();
}

void InputListView::updateRange() {
  const int content = model_->size() == 0 ? 0
                                          : metrics::kInputPagePadding + model_->size() * rowHeight() + metrics::kInputPageBottom;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(rowHeight());
  // The range is the part that does not fit. Content of 656 in a viewport of 400 scrolls from 0 to
  // 256; in one of 700 it does not scroll.
  verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void InputListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRange();
}

void InputListView::scrollContentsBy(int, int) {
  reorder_->scrolled();
  viewport()->update();
}

// The caller gives `rect` because a row in a drag can be painted away from its resting place.
// `decorator` marks the lifted row, which gets square corners, no ring and no separator.
void InputListView::paintRow(QPainter& painter, int index, const QRect& rect, bool decorator) const {
  const auto& entry = model_->entries()[static_cast<std::size_t>(index)];
  const bool selected = model_->isSelected(entry.id);
  const bool first = index == 0;
  const bool last = index + 1 == model_->size();
  const CardStyle style = CommonCard::styleFor(theme().scheme(this), CommonCardType::filled, selected, false);
  // Only the block's outer corners are round, so a single row has all four.
  const double top = !decorator && first ? parts::kInputItemRadius : 0;
  const double bottom = !decorator && last ? parts::kInputItemRadius : 0;
  if (!decorator && style.background.alpha() < 255) {
    // Translucent selected rows stand on the unselected colour of the block.
    painter.fillPath(roundedRectPath(QRectF(rect), top, top, bottom, bottom),
                     CommonCard::styleFor(theme().scheme(this), CommonCardType::filled, false, false).background);
  }
  painter.fillPath(roundedRectPath(QRectF(rect), top, top, bottom, bottom), style.background);
  const int textLeft = rect.left() + parts::kRowPaddingX;
  const int textRight = rect.right() - parts::kRowPaddingX - metrics::kCheckBoxSize - parts::kRowTitleGap;
  const int textWidth = std::max(0, textRight - textLeft);
  const QFont titleFont = theme().font(TextRole::bodyLarge);
  const QFontMetrics titleMetrics(titleFont);
  int y = rect.top() + parts::kInputItemVertical;
  painter.setFont(titleFont);
  painter.setPen(theme().scheme(this).onSurface);
  painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   elidedLine(shownOnOneLine(title_(entry)), titleFont, textWidth));
  if (subtitle_) {
    y += titleMetrics.height();
    const QFont subFont = theme().font(TextRole::bodyMedium);
    const QFontMetrics subMetrics(subFont);
    painter.setFont(subFont);
    painter.setPen(theme().scheme(this).onSurfaceVariant);
    painter.drawText(QRect(textLeft, y, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elidedLine(shownOnOneLine(subtitle_(entry)), subFont, textWidth));
  }
  // The same arithmetic as checkBoxRect(), but on the given rectangle. Change both together, or
  // clicks miss the painted box.
  const QRect box(rect.right() - parts::kRowPaddingX - metrics::kCheckBoxSize + 1,
                  rect.top() + (rect.height() - metrics::kCheckBoxSize) / 2, metrics::kCheckBoxSize, metrics::kCheckBoxSize);
  CommonCheckBox::paint(painter, QRectF(box), selected);
  if (!decorator && keys_->ringShown() && index == keys_->current()) {
    // The keyboard's ring a ring's width inside the row, in its text colour.
    const double gap = metrics::kFocusRingWidth;
    // The radius shrinks by the gap to keep the ring parallel to the row's edge: 12 with a gap of
    // 3 becomes 9, and a square corner stays at 0.
    StateLayer::paintRing(painter,
                          roundedRectPath(QRectF(rect).adjusted(gap, gap, -gap, -gap), std::max(0.0, top - gap),
                                          std::max(0.0, top - gap), std::max(0.0, bottom - gap), std::max(0.0, bottom - gap)),
                          theme().scheme(this).onSurface);
  }
  if (!decorator && !last) {
    painter.fillRect(QRect(rect.left() + parts::kInputDividerInset, rect.bottom(),
                           rect.width() - 2 * parts::kInputDividerInset, 1),
                     theme().scheme(this).outlineVariant);
  }
}

void InputListView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  const int n = model_->size();
  lastPainted_ = 0;
  // With no rows the upper bound below would be -1, under the lower bound 0, which std::clamp does
  // not allow.
  if (n == 0) return;
  const int h = rowHeight();
  const int scroll = verticalScrollBar()->value();
  // The visible rows plus one spare on either side. With a padding of 16, rows of 56, a scroll
  // value of 600 and a viewport of 400, this gives 9 to 18 in a long list.
  const int first = std::clamp((scroll - metrics::kInputPagePadding) / h - 1, 0, n - 1);
  const int last = std::clamp((scroll + viewport()->height() - metrics::kInputPagePadding) / h + 1, 0, n - 1);
  lastPainted_ = paintReorderableRows(
      painter, reorder_->paintState(first, last),
      [this](int slot) { return rowRect(slot); },
      [&](int index, const QRect& rect, bool lifted) { paintRow(painter, index, rect, lifted); });
}

void InputListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  reorder_->press(event->position().toPoint());
}

void InputListView::mouseMoveEvent(QMouseEvent* event) { reorder_->move(event->position().toPoint()); }

void InputListView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int index = reorder_->release(pos);
  // A negative index means there is no row to act on, so neither the current row nor a callback is
  // touched.
  if (index < 0) return;
  // Set before the callbacks, which may change the model and leave the index naming another entry.
  keys_->setCurrent(index);
  const quint64 id = model_->entries()[static_cast<std::size_t>(index)].id;
  if (checkBoxRect(index).contains(pos) || model_->isSelecting()) {
    if (callbacks_.onSelected) callbacks_.onSelected(id);
  } else if (callbacks_.onPressed) {
    callbacks_.onPressed(id);
  }
}
