#include "widgets/input/input_list_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "widgets/card/common_card.h"
#include "widgets/card/parts_metrics.h"
#include "widgets/card/shape.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/press_effects.h"
#include "widgets/effects/row_drag.h"
#include "widgets/list/controls.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

InputListView::InputListView(const InputListModel* model, Text title, Text subtitle, Callbacks callbacks,
                             QWidget* parent)
    : QAbstractScrollArea(parent),
      model_(model),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      callbacks_(std::move(callbacks)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, this));
  viewport()->setAutoFillBackground(false);
  viewport()->setMouseTracking(false);
  longPress_ = new Ticker(this, [this](double elapsed) {
    if (elapsed >= static_cast<double>(metrics::kLongPress.count())) {
      longPress_->stop();
      startDrag();
    }
  });
  scroller_ = new Ticker(this, [this](double) { autoScroll(); });
  connect(&theme(), &Theme::changed, this, [this] { modelChanged(); });
  updateRange();
}

int InputListView::rowHeight() const {
  int h = 2 * parts::kInputItemVertical + QFontMetrics(theme().font(TextRole::bodyLarge)).height();
  if (subtitle_) h += QFontMetrics(theme().font(TextRole::bodyMedium)).height();
  return std::max(h, metrics::kCheckBoxSize + 2 * parts::kInputItemVertical);
}

int InputListView::contentTop(int index) const { return metrics::kInputPagePadding + index * rowHeight(); }

QRect InputListView::rowRect(int index) const {
  return {metrics::kInputPagePadding, contentTop(index) - verticalScrollBar()->value(),
          viewport()->width() - 2 * metrics::kInputPagePadding, rowHeight()};
}

QRect InputListView::checkBoxRect(int index) const {
  const QRect row = rowRect(index);
  return {row.right() - parts::kRowPaddingX - metrics::kCheckBoxSize + 1, row.top() + (row.height() - metrics::kCheckBoxSize) / 2,
          metrics::kCheckBoxSize, metrics::kCheckBoxSize};
}

int InputListView::indexAt(const QPoint& pos) const {
  const int y = pos.y() + verticalScrollBar()->value() - metrics::kInputPagePadding;
  if (y < 0 || pos.x() < metrics::kInputPagePadding || pos.x() >= viewport()->width() - metrics::kInputPagePadding) return -1;
  const int index = y / rowHeight();
  return index < model_->size() ? index : -1;
}

void InputListView::modelChanged() {
  if (dragIndex_ >= model_->size()) {
    dragIndex_ = -1;
    dropIndex_ = -1;
  }
  updateRange();
  viewport()->update();
}

void InputListView::updateRange() {
  const int content = model_->size() == 0 ? 0
                                          : metrics::kInputPagePadding + model_->size() * rowHeight() + metrics::kInputPageBottom;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(rowHeight());
  verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void InputListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRange();
}

void InputListView::scrollContentsBy(int, int) {
  if (isDragging()) updateDrop();
  viewport()->update();
}

void InputListView::paintRow(QPainter& painter, int index, const QRect& rect, bool decorator) const {
  const auto& entry = model_->entries()[static_cast<std::size_t>(index)];
  const bool selected = model_->isSelected(entry.id);
  const bool first = index == 0;
  const bool last = index + 1 == model_->size();
  const CardStyle style = CommonCard::styleFor(theme().scheme(this), CommonCardType::filled, selected, false);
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
                   titleMetrics.elidedText(title_(entry), Qt::ElideRight, textWidth));
  if (subtitle_) {
    y += titleMetrics.height();
    const QFont subFont = theme().font(TextRole::bodyMedium);
    const QFontMetrics subMetrics(subFont);
    painter.setFont(subFont);
    painter.setPen(theme().scheme(this).onSurfaceVariant);
    painter.drawText(QRect(textLeft, y, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     subMetrics.elidedText(subtitle_(entry), Qt::ElideRight, textWidth));
  }
  const QRect box(rect.right() - parts::kRowPaddingX - metrics::kCheckBoxSize + 1,
                  rect.top() + (rect.height() - metrics::kCheckBoxSize) / 2, metrics::kCheckBoxSize, metrics::kCheckBoxSize);
  CommonCheckBox::paint(painter, QRectF(box), selected);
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
  if (n == 0) return;
  const int h = rowHeight();
  const int scroll = verticalScrollBar()->value();
  const int first = std::clamp((scroll - metrics::kInputPagePadding) / h - 1, 0, n - 1);
  const int last = std::clamp((scroll + viewport()->height() - metrics::kInputPagePadding) / h + 1, 0, n - 1);
  lastPainted_ = paintReorderableRows(
      painter, {first, last, isDragging() ? dragIndex_ : -1, dropIndex_, pointer_.y() - grabOffset_},
      [this](int slot) { return rowRect(slot); },
      [&](int index, const QRect& rect, bool lifted) { paintRow(painter, index, rect, lifted); });
}

void InputListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressPos_ = event->position().toPoint();
  pointer_ = pressPos_;
  pressIndex_ = indexAt(pressPos_);
  pressCancelled_ = false;
  if (pressIndex_ >= 0) longPress_->start();
}

void InputListView::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  if (isDragging()) {
    updateDrop();
    if (!scroller_->isActive()) scroller_->start();
    viewport()->update();
    return;
  }
  if ((pointer_ - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
    pressCancelled_ = true;
    longPress_->stop();
  }
}

void InputListView::mouseReleaseEvent(QMouseEvent* event) {
  longPress_->stop();
  scroller_->stop();
  pointer_ = event->position().toPoint();
  if (isDragging()) {
    updateDrop();
    const int from = dragIndex_;
    const int to = dropIndex_;
    dragIndex_ = -1;
    dropIndex_ = -1;
    viewport()->update();
    if (from != to && callbacks_.onReorder) callbacks_.onReorder(from, to > from ? to + 1 : to);
    return;
  }
  const int index = pressIndex_;
  pressIndex_ = -1;
  if (pressCancelled_ || index < 0 || index != indexAt(pointer_)) return;
  const quint64 id = model_->entries()[static_cast<std::size_t>(index)].id;
  if (checkBoxRect(index).contains(pointer_) || model_->isSelecting()) {
    if (callbacks_.onSelected) callbacks_.onSelected(id);
  } else if (callbacks_.onPressed) {
    callbacks_.onPressed(id);
  }
}

void InputListView::startDrag() {
  if (pressIndex_ < 0 || pressIndex_ >= model_->size()) return;
  dragIndex_ = pressIndex_;
  dropIndex_ = pressIndex_;
  grabOffset_ = pressPos_.y() - rowRect(dragIndex_).top();
  pressIndex_ = -1;
  viewport()->update();
}

void InputListView::updateDrop() {
  const int h = rowHeight();
  const int top = pointer_.y() - grabOffset_ + verticalScrollBar()->value() - metrics::kInputPagePadding;
  dropIndex_ = dropIndexAt(top, h, model_->size());
}

void InputListView::autoScroll() {
  if (!isDragging()) {
    scroller_->stop();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + autoScrollStep(pointer_.y(), viewport()->height()));
}
