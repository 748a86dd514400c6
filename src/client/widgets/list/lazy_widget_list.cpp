#include "widgets/list/lazy_widget_list.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "widgets/card/shape.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/state_layer.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

int measuredHeight(QWidget* row, int width) {
  if (row->hasHeightForWidth()) return row->heightForWidth(width);
  return row->sizeHint().height();
}

bool isMoveKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
         key == Qt::Key_Home || key == Qt::Key_End;
}

// The keyboard's ring over the rows: a sheet over the viewport that the
// pointer passes through and that paints nothing but the ring.
class RowRingLayer final : public QWidget {
 public:
  RowRingLayer(LazyWidgetList* list, std::function<void(QPainter&)> paint)
      : QWidget(list->viewport()), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_(painter);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

}  // namespace

LazyWidgetList::LazyWidgetList(Source source, Style style, QWidget* parent)
    : QAbstractScrollArea(parent), source_(std::move(source)), style_(std::move(style)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A Tab stop only while it has rows to show the ring on.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  // The rows take their own ground, as in any other column (not the editor ground of a scroll
  // area's viewport).
  viewport()->setBackgroundRole(QPalette::NoRole);
  verticalScrollBar()->setSingleStep(metrics::kListLineStep);
  CommonScrollBar::overlay(this, Qt::Vertical);
  // A wheel that moves the rows under a still pointer moves the hover with them.
  hoverFollowsScrolling(this);
  ringLayer_ = new RowRingLayer(this, [this](QPainter& painter) {
    if (!ringShown()) return;
    const double gap = metrics::kFocusRingWidth;
    const QRectF row = QRectF(rowRect(current_)).adjusted(gap, gap, -gap, -gap);
    const QColor colour = style_.ringColor ? style_.ringColor() : theme().scheme(this).onSurface;
    StateLayer::paintRing(painter, roundedRectPath(row, std::max(0.0, style_.ringRadius - gap)), colour);
  });
  ring_ = FocusRing::track(this, [layer = QPointer<QWidget>(ringLayer_)] {
    if (layer) layer->update();
  });
  // A new text scale or font changes the rows' heights.
  onThemeChanged(this, [this] {
    heights_.clear();
    measure();
    placeRows();
  });
}

void LazyWidgetList::reset() {
  // The keyboard in a row that goes stays in the list, on the same place.
  if (rowHolding(QApplication::focusWidget()) >= 0) setFocus(Qt::OtherFocusReason);
  for (auto& [index, row] : rows_) drop(row);
  rows_.clear();
  stops_.clear();
  heights_.clear();
  measure();
  placeRows();
}

void LazyWidgetList::setHeader(QWidget* header) {
  if (header_) {
    header_->removeEventFilter(this);
    header_->deleteLater();
  }
  header_ = header;
  if (header_) {
    header_->setParent(viewport());
    header_->installEventFilter(this);
    header_->show();
  }
  measure();
  placeRows();
}

std::vector<QWidget*> LazyWidgetList::rowWidgets() const {
  std::vector<QWidget*> out;
  out.reserve(rows_.size());
  for (const auto& [index, row] : rows_) out.push_back(row);
  return out;
}

QWidget* LazyWidgetList::rowWidget(int index) const {
  const auto it = rows_.find(index);
  return it == rows_.end() ? nullptr : it->second;
}

int LazyWidgetList::rowTop(int index) const {
  if (index < 0 || index >= count()) return 0;
  return tops_[static_cast<size_t>(index)];
}

int LazyWidgetList::contentHeight() const { return tops_.empty() ? 0 : tops_.back(); }

void LazyWidgetList::scrollToRow(int index) { verticalScrollBar()->setValue(rowTop(index) - style_.margins.top()); }

QRect LazyWidgetList::rowRect(int index) const {
  if (index < 0 || index >= count()) return {};
  return {columnLeft(), rowTop(index) - verticalScrollBar()->value(), columnWidth(), heightOf(kindOf(index))};
}

bool LazyWidgetList::ringShown() const { return ring_->shown() && current_ >= 0 && current_ < count(); }

int LazyWidgetList::columnWidth() const {
  const int room = viewport()->width() - style_.margins.left() - style_.margins.right();
  return std::max(0, style_.maxWidth > 0 ? std::min(room, style_.maxWidth) : room);
}

int LazyWidgetList::columnLeft() const {
  return style_.margins.left() +
         (viewport()->width() - style_.margins.left() - style_.margins.right() - columnWidth()) / 2;
}

int LazyWidgetList::kindOf(int index) const { return source_.kind ? source_.kind(index) : 0; }

int LazyWidgetList::heightOf(int kind) const {
  const auto it = heights_.find(kind);
  return it == heights_.end() ? 0 : it->second;
}

int LazyWidgetList::measureKind(int kind, int index) {
  const auto it = heights_.find(kind);
  if (it != heights_.end()) return it->second;
  // Measured on a row of its own, built and dropped at once.
  QWidget* probe = source_.build(index);
  probe->ensurePolished();
  const int height = std::max(0, measuredHeight(probe, columnWidth()));
  delete probe;
  heights_[kind] = height;
  return height;
}

int LazyWidgetList::headerHeight() const { return header_ ? std::max(0, measuredHeight(header_, columnWidth())) : 0; }

void LazyWidgetList::measure() {
  measuredWidth_ = columnWidth();
  const int n = source_.count ? std::max(0, source_.count()) : 0;
  tops_.assign(static_cast<size_t>(n) + 1, 0);
  int y = style_.margins.top();
  if (header_) y += headerHeight() + (n > 0 ? style_.spacing : 0);
  for (int i = 0; i < n; ++i) {
    tops_[static_cast<size_t>(i)] = y;
    y += measureKind(kindOf(i), i) + (i + 1 < n ? style_.spacing : 0);
  }
  tops_[static_cast<size_t>(n)] = y + style_.margins.bottom();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
  if (current_ >= n) current_ = n - 1;
  setFocusPolicy(n > 0 ? Qt::StrongFocus : Qt::NoFocus);
}

void LazyWidgetList::placeRows() {
  const int n = count();
  const int scroll = verticalScrollBar()->value();
  const int bottom = scroll + viewport()->height();
  // The first row ending below the top edge and the last one starting above the bottom edge, one more each side.
  const auto begin = tops_.begin();
  const auto end = begin + n;
  const int first = std::max(0, static_cast<int>(std::upper_bound(begin, end, scroll) - begin) - 2);
  const int last = std::min(n - 1, static_cast<int>(std::lower_bound(begin, end, bottom) - begin));
  // The row that holds the keyboard stays while it is out of sight.
  const int kept = rowHolding(QApplication::focusWidget());
  for (auto it = rows_.begin(); it != rows_.end();) {
    if ((it->first < first || it->first > last) && it->first != kept) {
      drop(it->second);
      stops_.erase(it->first);
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  const int width = columnWidth();
  const int left = columnLeft();
  if (header_) header_->setGeometry(left, style_.margins.top() - scroll, width, headerHeight());
  const auto place = [&](int i) {
    QWidget*& row = rows_[i];
    if (!row) {
      row = source_.build(i);
      row->setParent(viewport());
      adoptStops(i, row);
    }
    row->setGeometry(left, tops_[static_cast<size_t>(i)] - scroll, width, heightOf(kindOf(i)));
    row->show();
  };
  for (int i = first; i <= last && n > 0; ++i) place(i);
  if (kept >= 0 && (kept < first || kept > last)) place(kept);
  ringLayer_->setGeometry(viewport()->rect());
  ringLayer_->raise();
  ringLayer_->update();
}

void LazyWidgetList::drop(QWidget* row) {
  // A row may be dropped from inside one of its own handlers.
  row->hide();
  row->deleteLater();
}

void LazyWidgetList::adoptStops(int index, QWidget* row) {
  // The row's parts in the order Tab would take them (the row's own chain,
  // one block since it was put in the list).
  std::vector<QPointer<QWidget>> stops;
  for (QWidget* w = row; w && (w == row || row->isAncestorOf(w)); w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) stops.emplace_back(w);
    if (w->nextInFocusChain() == row) break;
  }
  // Right after the list in the window's chain, so that Tab from the last of
  // them goes on where Tab from the list would; and no stops of their own,
  // so that Tab round the window passes over them (the list takes it in).
  QWidget* after = this;
  for (const auto& stop : stops) {
    QWidget::setTabOrder(after, stop);
    after = stop;
  }
  for (const auto& stop : stops)
    stop->setFocusPolicy(static_cast<Qt::FocusPolicy>(stop->focusPolicy() & ~Qt::TabFocus));
  stops_[index] = std::move(stops);
}

std::vector<QWidget*> LazyWidgetList::stopsOf(int index) const {
  std::vector<QWidget*> out;
  const auto it = stops_.find(index);
  if (it == stops_.end()) return out;
  for (const auto& stop : it->second) {
    if (stop && stop->isVisibleTo(this) && stop->isEnabled()) out.push_back(stop);
  }
  return out;
}

int LazyWidgetList::rowHolding(const QWidget* widget) const {
  if (!widget) return -1;
  for (const auto& [index, row] : rows_) {
    if (row == widget || row->isAncestorOf(widget)) return index;
  }
  return -1;
}

int LazyWidgetList::firstRowInView() const {
  const int n = count();
  if (n <= 0) return -1;
  const int scroll = verticalScrollBar()->value();
  const auto begin = tops_.begin();
  const int at = static_cast<int>(std::lower_bound(begin, begin + n, scroll) - begin);
  // The first row that starts in view, else the one the view's top cuts.
  if (at < n && tops_[static_cast<size_t>(at)] < scroll + viewport()->height()) return at;
  return std::clamp(at - 1, 0, n - 1);
}

void LazyWidgetList::setCurrent(int index) {
  current_ = index;
  ringLayer_->update();
}

void LazyWidgetList::bringIntoView(int index) {
  const int n = count();
  if (index < 0 || index >= n) return;
  QScrollBar* bar = verticalScrollBar();
  // With the room around the row: its spacing, or the list's margin at either end.
  const int above = index > 0 || header_ ? style_.spacing : style_.margins.top();
  const int below = index + 1 < n ? style_.spacing : style_.margins.bottom();
  const int top = rowTop(index) - above;
  const int bottom = rowTop(index) + heightOf(kindOf(index)) + below;
  const int view = viewport()->height();
  const int scroll = bar->value();
  if (bottom - top > view) {
    // Taller than the view: its top when it starts below the view's top (it
    // was reached going down), its end when it ends above the view's bottom.
    if (top > scroll) {
      bar->setValue(top);
    } else if (bottom < scroll + view) {
      bar->setValue(bottom - view);
    }
  } else if (top < scroll) {
    bar->setValue(top);
  } else if (bottom > scroll + view) {
    bar->setValue(bottom - view);
  }
  ringLayer_->update();
}

void LazyWidgetList::moveByKey(int key) {
  const int n = count();
  if (n <= 0) return;
  QScrollBar* bar = verticalScrollBar();
  const int scroll = bar->value();
  const int view = viewport()->height();
  const int step = bar->singleStep();
  if (current_ < 0 || current_ >= n) {
    // The first key shows where the keyboard is.
    setCurrent(firstRowInView());
    bringIntoView(current_);
    return;
  }
  const int top = rowTop(current_);
  const int bottom = top + heightOf(kindOf(current_));
  // Only a row taller than the view scrolls through before the ring moves on.
  const bool tall = bottom - top + 2 * style_.spacing > view;
  if (bottom <= scroll || top >= scroll + view) {
    // The ring's row was scrolled away by the wheel: back to it first.
    bringIntoView(current_);
    return;
  }
  switch (key) {
    case Qt::Key_Home:
      setCurrent(0);
      bar->setValue(0);
      return;
    case Qt::Key_End:
      setCurrent(n - 1);
      bar->setValue(bar->maximum());
      return;
    case Qt::Key_Down:
    case Qt::Key_PageDown: {
      const bool page = key == Qt::Key_PageDown;
      if (tall && bottom > scroll + view) {
        bar->setValue(std::min(scroll + (page ? view : step), bottom - view + style_.spacing));
        return;
      }
      if (current_ + 1 >= n) {
        bar->setValue(bar->maximum());
        return;
      }
      int next = current_ + 1;
      if (page) {
        // The farthest row that starts within a view's height below this one.
        const int reach = top + std::max(view - (bottom - top), bottom - top);
        while (next + 1 < n && rowTop(next + 1) <= reach) ++next;
      }
      setCurrent(next);
      bringIntoView(next);
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_PageUp: {
      const bool page = key == Qt::Key_PageUp;
      if (tall && top < scroll) {
        bar->setValue(std::max(scroll - (page ? view : step), top - style_.spacing));
        return;
      }
      if (current_ == 0) {
        // Above the first row: the header and the list's top.
        bar->setValue(0);
        return;
      }
      int next = current_ - 1;
      if (page) {
        const int reach = top - std::max(view - (bottom - top), bottom - top);
        while (next > 0 && rowTop(next - 1) >= reach) --next;
      }
      setCurrent(next);
      bringIntoView(next);
      return;
    }
    default:
      return;
  }
}

void LazyWidgetList::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (count() <= 0 || modifiers != Qt::NoModifier || !isMoveKey(event->key())) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
  // A key a row's button passed on: the keyboard comes back to the list, on that row.
  const int holder = rowHolding(QApplication::focusWidget());
  if (holder >= 0) {
    setCurrent(holder);
    setFocus(Qt::OtherFocusReason);
  }
  ring_->keyboardUsed();
  moveByKey(event->key());
}

void LazyWidgetList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  const int n = count();
  if (n <= 0) return;
  if (current_ < 0 || current_ >= n) {
    setCurrent(firstRowInView());
  } else if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
    // Tab comes back to the row in sight, not to one the wheel took away.
    const QRect at = rowRect(current_);
    if (at.bottom() < 0 || at.top() >= viewport()->height()) setCurrent(firstRowInView());
  }
  // Brought by the keyboard: the ring's row comes into view.
  if (ring_->shown()) bringIntoView(current_);
  ringLayer_->update();
}

bool LazyWidgetList::focusNextPrevChild(bool next) {
  QWidget* focus = window()->focusWidget();
  const int holder = focus == this ? current_ : rowHolding(focus);
  if (holder >= 0 && holder < count()) {
    if (focus == this && next) {
      // Into the ring's row: its own stops, in their order.
      bringIntoView(holder);
      placeRows();
      const auto stops = stopsOf(holder);
      if (!stops.empty()) {
        stops.front()->setFocus(Qt::TabFocusReason);
        return true;
      }
    } else if (focus != this) {
      setCurrent(holder);
      const auto stops = stopsOf(holder);
      // The stop that holds the keyboard: the innermost one around it.
      int at = -1;
      for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
        if (stops[static_cast<size_t>(i)] == focus || stops[static_cast<size_t>(i)]->isAncestorOf(focus)) at = i;
      }
      if (next && at >= 0 && at + 1 < static_cast<int>(stops.size())) {
        stops[static_cast<size_t>(at + 1)]->setFocus(Qt::TabFocusReason);
        return true;
      }
      if (!next) {
        // Back through the row's stops to the list itself.
        if (at > 0) {
          stops[static_cast<size_t>(at - 1)]->setFocus(Qt::BacktabFocusReason);
        } else {
          setFocus(Qt::BacktabFocusReason);
        }
        return true;
      }
    }
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void LazyWidgetList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (columnWidth() != measuredWidth_) heights_.clear();
  measure();
  placeRows();
}

void LazyWidgetList::scrollContentsBy(int, int) { placeRows(); }

bool LazyWidgetList::viewportEvent(QEvent* event) {
  // The viewport paints nothing of its own: the surface below shows through.
  if (event->type() == QEvent::Paint) return true;
  if (event->type() == QEvent::MouseButtonPress) {
    // The row pressed is where the keys go on from.
    const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y() + verticalScrollBar()->value();
    const auto begin = tops_.begin();
    const int at = static_cast<int>(std::upper_bound(begin, begin + count(), y) - begin) - 1;
    if (at >= 0 && y < rowTop(at) + heightOf(kindOf(at))) setCurrent(at);
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool LazyWidgetList::eventFilter(QObject* watched, QEvent* event) {
  // The header asks for another height (its content arrived, a longer text).
  if (watched == header_ && event->type() == QEvent::LayoutRequest) {
    measure();
    placeRows();
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}
