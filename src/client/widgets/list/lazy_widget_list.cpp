#include "widgets/list/lazy_widget_list.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/state_layer.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

int measuredHeight(QWidget* row, int width) {
  if (row->hasHeightForWidth()) return row->heightForWidth(width);
  return row->sizeHint().height();
}

}  // namespace

LazyWidgetList::LazyWidgetList(Source source, Style style, QWidget* parent)
    : QAbstractScrollArea(parent), source_(std::move(source)), style_(style) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(metrics::kListLineStep);
  CommonScrollBar::overlay(this, Qt::Vertical);
  // A wheel that moves the rows under a still pointer moves the hover with them.
  hoverFollowsScrolling(this);
  // A new text scale or font changes the rows' heights.
  onThemeChanged(this, [this] {
    heights_.clear();
    measure();
    placeRows();
  });
}

void LazyWidgetList::reset() {
  for (auto& [index, row] : rows_) drop(row);
  rows_.clear();
  heights_.clear();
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
  if (index < 0 || index + 1 >= static_cast<int>(tops_.size())) return 0;
  return tops_[static_cast<size_t>(index)];
}

int LazyWidgetList::contentHeight() const { return tops_.empty() ? 0 : tops_.back(); }

void LazyWidgetList::scrollToRow(int index) { verticalScrollBar()->setValue(rowTop(index) - style_.margins.top()); }

int LazyWidgetList::columnWidth() const {
  const int room = viewport()->width() - style_.margins.left() - style_.margins.right();
  return std::max(0, style_.maxWidth > 0 ? std::min(room, style_.maxWidth) : room);
}

int LazyWidgetList::kindOf(int index) const { return source_.kind ? source_.kind(index) : 0; }

int LazyWidgetList::heightOf(int kind, int index) {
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

void LazyWidgetList::measure() {
  measuredWidth_ = columnWidth();
  const int n = source_.count ? std::max(0, source_.count()) : 0;
  tops_.assign(static_cast<size_t>(n) + 1, 0);
  int y = style_.margins.top();
  for (int i = 0; i < n; ++i) {
    tops_[static_cast<size_t>(i)] = y;
    y += heightOf(kindOf(i), i) + (i + 1 < n ? style_.spacing : 0);
  }
  tops_[static_cast<size_t>(n)] = y + style_.margins.bottom();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

void LazyWidgetList::placeRows() {
  const int n = static_cast<int>(tops_.size()) - 1;
  const int scroll = verticalScrollBar()->value();
  const int bottom = scroll + viewport()->height();
  // The first row ending below the top edge and the last one starting above the bottom edge, one more each side.
  const auto begin = tops_.begin();
  const auto end = begin + n;
  int first = static_cast<int>(std::upper_bound(begin, end, scroll) - begin) - 2;
  int last = static_cast<int>(std::lower_bound(begin, end, bottom) - begin);
  first = std::max(0, first);
  last = std::min(n - 1, last);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->first < first || it->first > last) {
      drop(it->second);
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  const int width = columnWidth();
  const int left = style_.margins.left() + (viewport()->width() - style_.margins.left() - style_.margins.right() - width) / 2;
  for (int i = first; i <= last && n > 0; ++i) {
    QWidget*& row = rows_[i];
    if (!row) {
      row = source_.build(i);
      row->setParent(viewport());
    }
    const int height = heights_.count(kindOf(i)) ? heights_[kindOf(i)] : 0;
    row->setGeometry(left, tops_[static_cast<size_t>(i)] - scroll, width, height);
    row->show();
  }
}

void LazyWidgetList::drop(QWidget* row) {
  // A row may be dropped from inside one of its own handlers.
  row->hide();
  row->deleteLater();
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
  return QAbstractScrollArea::viewportEvent(event);
}
