/*
 * Lists log lines with one delegate and turns a click on a level chip into a keyword. LogModel
 * keeps the lines oldest first but numbers rows from the newest, so every row lookup goes through
 * at(). The delegate measures a row in sizeHint() and draws it in paint(); both cut the payload in
 * the same way, and must go on doing so for the text to fit its row. chipRect() serves painting
 * and hit testing alike, so a chip answers exactly where it is drawn.
 */
#include "views/logs/log_list.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "base/enum_text.h"
#include "base/outside_text.h"
#include "widgets/icons/common_chip.h"
#include "widgets/list/controls.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

using screens::kLogInsetX;
using screens::kLogInsetY;
using screens::kLogLineGap;

// Upper bound on the distinct payloads whose heights are cached; reaching it drops the whole
// cache, not just the oldest entries.
constexpr qsizetype kLogHeightsKept = 20000;

TextStyle payloadStyle(LogLevel level) {
  auto style = theme().style(TextRole::bodyLarge);
  if (auto color = LogLevelExt::color(level)) style.color = *color;
  return style;
}

ChipLook chipLook(LogLevel level) { return {.label = enumJsonText(level), .type = ChipType::action}; }

// What a row lays out of a line of any length (the list keeps it whole, and
// the export writes it whole).
QString shownPayload(const QString& payload) { return outside_text::cut(payload, outside_text::kLongLength); }

// Height of the payload when wrapped to the width. The rectangle is 1 << 20 (1,048,576) pixels
// tall so that height sets no limit, and the width is at least 1 because a narrow viewport less
// its insets can reach zero or below. The wrap flags must match those of drawText() in paint(), or
// the text could break into more lines than were measured.
int payloadHeight(const QString& payload, int width) {
  const QFontMetrics fm(theme().font(TextRole::bodyLarge));
  return fm.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, payload).height();
}

// The info chip is measured on behalf of all levels, so the row height relies on a chip's height
// not depending on its label.
int footerHeight() { return chipLook(LogLevel::info).size().height(); }

// Reads the Log directly from the list's model rather than through data(), which gives out the
// payload but neither level nor time.
class LogDelegate final : public QStyledItemDelegate {
 public:
  explicit LogDelegate(LogList* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const Log& log = list_->logModel()->at(index.row());
    return {0, rowHeight(shownPayload(log.payload), list_->viewport()->width() - 2 * kLogInsetX)};
  }

  // The fonts changed: every height is measured again.
  void forgetHeights() const { heights_.clear(); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Log& log = list_->logModel()->at(index.row());
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto payload = payloadStyle(log.logLevel);
    const QString shown = shownPayload(log.payload);
    const QRect text(row.left() + kLogInsetX, row.top() + kLogInsetY, row.width() - 2 * kLogInsetX,
                     payloadHeight(shown, row.width() - 2 * kLogInsetX));
    painter->setFont(payload.font);
    painter->setPen(payload.color);
    painter->drawText(text, Qt::TextWordWrap | Qt::TextWrapAnywhere, shown);
    const QRectF chip = list_->chipRect(row, log);
    chipLook(log.logLevel).paint(*painter, chip);
    auto time = theme().style(TextRole::bodySmall);
    QColor color = theme().scheme().onSurface;
    color.setAlpha(metrics::kAlpha80);
    painter->setFont(time.font);
    painter->setPen(color);
    painter->drawText(QRectF(chip.right(), chip.top(), row.right() - kLogInsetX - chip.right(), chip.height()),
                      Qt::AlignRight | Qt::AlignVCenter, log.dateTime);
    // The last row gets no divider, as there is nothing below it to separate.
    if (index.row() + 1 < index.model()->rowCount()) Divider::paintAt(*painter, QRectF(row.left(), row.bottom(), row.width(), 0));
    painter->restore();
  }

 private:
  // A row's height depends only on its text and the width; a filter change lays
  // out the same lines again, so each is measured once.
  int rowHeight(const QString& payload, int width) const {
    // Heights hold for one width only. The bound is tested before the lookup: once 20000 payloads
    // are stored, the next call empties the cache even if its payload is among them.
    if (width != heightsWidth_ || heights_.size() >= kLogHeightsKept) {
      heights_.clear();
      heightsWidth_ = width;
    }
    // An empty cache means a first use or a reset, so the footer is measured afresh here and
    // reused until the cache is next emptied.
    if (heights_.isEmpty()) footerHeight_ = footerHeight();
    if (const auto found = heights_.constFind(payload); found != heights_.cend()) return *found;
    const int height = 2 * kLogInsetY + payloadHeight(payload, width) + kLogLineGap + footerHeight_;
    heights_.insert(payload, height);
    return height;
  }

  LogList* list_;
  // Keyed by the cut payload, so identical lines share an entry. Mutable because sizeHint() is
  // const and fills it.
  mutable QHash<QString, int> heights_;
  mutable int heightsWidth_ = -1;
  mutable int footerHeight_ = 0;
};

}  // namespace

// Replaces all rows under a model reset. Rows count from the newest line, so even one appended
// line renumbers the others: with three items row 0 is items_[2], and after a fourth that line is
// row 1.
void LogModel::setItems(std::vector<Log> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

// A flat list has no children, so any valid parent reports zero rows.
int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(items_.size()); }

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return at(index.row()).payload;
  return {};
}

LogList::LogList(std::function<void(const QString&)> onKeyword, QWidget* parent)
    : RowListView(parent), onKeyword_(std::move(onKeyword)), model_(new LogModel(this)) {
  setModel(model_);
  auto* delegate = new LogDelegate(this);
  setItemDelegate(delegate);
  // Batched layout measures the rows in portions and returns to the event loop between them, so a
  // long log does not hold up the interface.
  setLayoutMode(QListView::Batched);
  setResizeMode(QListView::Adjust);
  onThemeChanged(this, [this, delegate] {
    // The heights must go first: the new layout asks sizeHint() again and would otherwise get
    // those of the old font.
    delegate->forgetHeights();
    doItemsLayout();
    viewport()->update();
  });
}

void LogList::setItems(std::vector<Log> items, bool keepPlace) {
  replaceRows([&] { model_->setItems(std::move(items)); }, keepPlace);
}

QRectF LogList::chipRect(const QRect& row, const Log& log) const {
  const QSize size = chipLook(log.logLevel).size();
  // Placed upwards from the row's bottom edge, so the payload need not be measured to find the
  // chip.
  return {static_cast<double>(row.left() + kLogInsetX), static_cast<double>(row.bottom() - kLogInsetY - size.height()),
          static_cast<double>(size.width()), static_cast<double>(size.height())};
}

void LogList::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first so that the list's usual release handling still takes place for
  // every button.
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return;
  const Log& log = model_->at(index.row());
  if (chipRect(visualRect(index), log).contains(point) && onKeyword_) onKeyword_(enumJsonText(log.logLevel));
}
