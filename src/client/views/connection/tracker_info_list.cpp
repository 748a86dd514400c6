/*
 * Draws tracker records as rows of equal height and handles mouse, wheel and keyboard on them. A
 * delegate paints, but the geometry comes from the list: the same rectangles serve painting and
 * hit tests, so a click lands on what is drawn. Two pieces of state lie outside the model: part_,
 * the part of the current row the keyboard is on, and chipsOffsets_, the sideways scroll of the
 * chip lines by record id. setItems() carries both over when the rows are replaced. Clicks and
 * keys end in the keyword, close and tap callbacks.
 */
#include "views/connection/tracker_info_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QtMath>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "models/date_time_ext.h"
#include "models/traffic.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/icon.h"
#include "widgets/list/controls.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/theme/chip_line_metrics.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

using screens::kConnectionChipSpacing;
using screens::kConnectionChipsExtra;
using screens::kChipLineFade;
using screens::kChipLineWheelStep;
using screens::kConnectionChipsGap;
using screens::kConnectionInsetX;
using screens::kConnectionInsetY;
using screens::kConnectionSecondGap;
using screens::kConnectionTrailingGap;

TextStyle firstStyle() { return theme().style(TextRole::bodyLarge); }
TextStyle secondStyle() {
  return theme().style(TextRole::bodyMedium).withColor(theme().scheme().onSurfaceVariant);
}
TextStyle chipStyle() { return theme().style(TextRole::bodySmall).withColor(theme().scheme().onSurfaceVariant); }

int chipsLineHeight() { return qRound(theme().lineHeight(TextRole::bodySmall)) + kConnectionChipsExtra; }

// The sum of what paint() stacks from the top. The chips and the close button are placed from the
// bottom, so a part changed here and not there would shift them against the text.
int rowHeight() {
  return 2 * kConnectionInsetY + qRound(theme().lineHeight(TextRole::bodyLarge)) + kConnectionSecondGap +
         qRound(theme().lineHeight(TextRole::bodyMedium)) + kConnectionChipsGap + chipsLineHeight();
}

QString secondLine(const TrackerInfo& info) {
  QString line = DateTimeExtension::lastUpdateTimeDesc(info.start) + QStringLiteral(" · ");
  const QString process = info.progressText();
  if (!process.isEmpty()) line += process + QStringLiteral(" · ");
  return line + Traffic{static_cast<double>(info.upload), static_cast<double>(info.download)}.desc();
}

ChipLook chipLook(const QString& name) {
  return {.label = name, .type = ChipType::action, .labelStyle = chipStyle()};
}

// The row's ground over the chips' line at its left or right end, fading in towards the edge.
void fadeEdge(QPainter& painter, const QRect& line, const QColor& ground, bool left) {
  const int width = std::min(kChipLineFade, line.width());
  // QRect::right() is one less than the edge, hence the + 1: a line from 16 with width 300 has
  // right() 315, and a 24 px fade at its right end covers 292 to 316.
  const QRectF band(left ? line.left() : line.right() + 1 - width, line.top(), width, line.height());
  QColor clear = ground;
  clear.setAlpha(0);
  QLinearGradient fade(band.left(), 0, band.right(), 0);
  fade.setColorAt(0, left ? ground : clear);
  fade.setColorAt(1, left ? clear : ground);
  painter.fillRect(band, fade);
}

class TrackerInfoDelegate final : public QStyledItemDelegate {
 public:
  explicit TrackerInfoDelegate(TrackerInfoList* list, bool closable) : QStyledItemDelegate(list), list_(list), closable_(closable) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, rowHeight()}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TrackerInfo& info = list_->trackerModel()->at(index.row());
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto& scheme = theme().scheme();
    if (option.state & QStyle::State_MouseOver) {
      QColor layer = scheme.onSurface;
      layer.setAlphaF(metrics::kHoverOpacity);
      painter->fillRect(row, layer);
    }
    // Both text lines end where the chips do: left of the close button, although the button stands
    // beside the chips only.
    const int right =
        closable_ ? list_->closeButtonRect(row).left() - kConnectionTrailingGap : row.right() - kConnectionInsetX;
    int y = row.top() + kConnectionInsetY;
    const auto first = firstStyle();
    const int firstHeight = qRound(theme().lineHeight(TextRole::bodyLarge));
    painter->setFont(first.font);
    painter->setPen(first.color);
    const QRect firstRect(row.left() + kConnectionInsetX, y, right - row.left() - kConnectionInsetX, firstHeight);
    painter->drawText(firstRect, Qt::AlignLeft | Qt::AlignVCenter,
                      elidedLine(info.desc(), first.font, firstRect.width()));
    y += firstHeight + kConnectionSecondGap;
    const auto second = secondStyle();
    const int secondHeight = qRound(theme().lineHeight(TextRole::bodyMedium));
    painter->setFont(second.font);
    painter->setPen(second.color);
    const QRect secondRect(row.left() + kConnectionInsetX, y, right - row.left() - kConnectionInsetX, secondHeight);
    painter->drawText(secondRect, Qt::AlignLeft | Qt::AlignVCenter,
                      elidedLine(secondLine(info), second.font, secondRect.width()));
    const QRect line = list_->chipsViewport(row);
    painter->save();
    painter->setClipRect(line);
    const auto chips = list_->chipRects(row, info);
    for (std::size_t i = 0; i < chips.size(); ++i) chipLook(info.chains[i]).paint(*painter, chips[i]);
    // Chips beyond an edge fade out there: the line scrolls sideways.
    const int offset = list_->chipsOffset(info);
    const QColor ground = theme().scheme(list_).surface;
    // With a range of 120, offset 0 fades the right end, 50 both ends and 120 the left. A line
    // that fits has range 0 and no fade.
    if (offset > 0) fadeEdge(*painter, line, ground, true);
    if (offset < list_->chipsRange(row, info)) fadeEdge(*painter, line, ground, false);
    painter->restore();
    if (closable_) {
      IconButton::paintAt(*painter, list_->closeButtonRect(row), QStringLiteral("block"), metrics::kIconSize,
                          scheme.onSurfaceVariant, 0);
    }
    if (const auto ring = list_->ringRect(index, row)) {
      // Half the smaller side makes a pill around a chip and a circle around the square close
      // button; the ring of the whole row has square corners.
      const double radius = list_->currentPart() < 0 ? 0 : std::min(ring->height(), ring->width()) / 2;
      StateLayer::paintRing(*painter, roundedRectPath(*ring, radius), scheme.onSurface);
    }
    if (index.row() + 1 < index.model()->rowCount()) Divider::paintAt(*painter, QRectF(row.left(), row.bottom(), row.width(), 0));
    painter->restore();
  }

 private:
  TrackerInfoList* list_;
  bool closable_;
};

}  // namespace

// A full reset makes the view forget its current row, so TrackerInfoList::setItems() notes the
// record before and looks it up after.
void TrackerInfoModel::setItems(std::vector<TrackerInfo> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

// `row` must be in range. Reversed, row 0 is the last item: of 5 items it reads items_[4]. The
// stored order stays as given.
const TrackerInfo& TrackerInfoModel::at(int row) const {
  const auto i = static_cast<std::size_t>(row);
  return items_[reversed_ ? items_.size() - 1 - i : i];
}

int TrackerInfoModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TrackerInfoModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return at(index.row()).desc();
  return {};
}

RowListView::RowListView(QWidget* parent) : QListView(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // The library's thin bar over the right edge, in the theme's colours.
  CommonScrollBar::overlay(this, Qt::Vertical);
  // A wheel that moves the rows under a still pointer moves the hover with them.
  hoverFollowsScrolling(this);
}

// Replaces the rows and puts the scroll bar back. With keepPlace the distance to the bottom stays:
// maximum 1000 and value 400 give 600, and when new rows on top raise the maximum to 1144 the
// value becomes 544, with the same rows in view. Without it the value stays 400, so a list at its
// top remains there.
void RowListView::replaceRows(const std::function<void()>& replace, bool keepPlace) {
  QScrollBar* bar = verticalScrollBar();
  const int fromBottom = bar->maximum() - bar->value();
  const int value = bar->value();
  replace();
  // Laid out at once, because the bar's maximum is the old one until then and setValue() clamps to
  // it.
  doItemsLayout();
  bar->setValue(keepPlace ? bar->maximum() - fromBottom : value);
}

TrackerInfoList::TrackerInfoList(bool reversed, Callbacks callbacks, QWidget* parent)
    : RowListView(parent), callbacks_(std::move(callbacks)), model_(new TrackerInfoModel(reversed, this)) {
  setModel(model_);
  // Holds because sizeHint() ignores the index; rows of different heights would be misplaced.
  setUniformItemSizes(true);
  setItemDelegate(new TrackerInfoDelegate(this, static_cast<bool>(callbacks_.onClose)));
  setFocusPolicy(Qt::StrongFocus);
  // The viewport by a guard: the ring also changes while the list is being destroyed.
  ring_ = FocusRing::track(this, [viewport = QPointer<QWidget>(viewport())] {
    if (viewport) viewport->update();
  });
  onThemeChanged(this, [this] {
    doItemsLayout();
    viewport()->update();
  });
}

void TrackerInfoList::setItems(std::vector<TrackerInfo> items, bool keepPlace) {
  QSet<QString> ids;
  for (const auto& info : items) ids.insert(info.id);
  chipsOffsets_.removeIf([&](QHash<QString, int>::iterator entry) { return !ids.contains(entry.key()); });
  // The keyboard stays on its record (and on the same part of it) when the rows are replaced.
  const QModelIndex current = currentIndex();
  const std::optional<QString> currentId =
      current.isValid() ? std::optional(model_->at(current.row()).id) : std::nullopt;
  const int part = part_;
  replaceRows([&] { model_->setItems(std::move(items)); }, keepPlace);
  if (!currentId) return;
  // While this is set scrollTo() does nothing; setCurrentIndex() would otherwise bring the row
  // into view and undo the place replaceRows() kept.
  restoringCurrent_ = true;
  // When the id is not found, the old row number is used, cut to the last row: row 7 of a list now
  // 5 long becomes row 4.
  bool found = false;
  for (int row = 0; row < model_->rowCount() && !found; ++row) {
    if (model_->at(row).id != *currentId) continue;
    setCurrentIndex(model_->index(row));
    // After setCurrentIndex(), whose currentChanged() sets part_ to -1.
    part_ = part;
    found = true;
  }
  // Its record left: the keyboard stays on the nearest row.
  if (!found && model_->rowCount() > 0) setCurrentIndex(model_->index(std::min(current.row(), model_->rowCount() - 1)));
  restoringCurrent_ = false;
}

void TrackerInfoList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (restoringCurrent_) return;
  RowListView::scrollTo(index, hint);
}

void TrackerInfoList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  RowListView::currentChanged(current, previous);
  part_ = -1;
  viewport()->update();
}

// part_ runs from -1, the whole row, over the chips to the close button: with 2 chips, 0 and 1 are
// the chips and 2 is the button. Nothing is ringed unless the ring is shown and `index` is the
// current row.
std::optional<QRectF> TrackerInfoList::ringRect(const QModelIndex& index, const QRect& row) const {
  if (!ring_->shown() || !index.isValid() || index != currentIndex()) return std::nullopt;
  const TrackerInfo& info = model_->at(index.row());
  const auto chips = chipRects(row, info);
  const double gap = metrics::kFocusRingWidth;
  if (part_ >= 0 && part_ < static_cast<int>(chips.size())) return chips[static_cast<std::size_t>(part_)];
  if (part_ >= 0 && callbacks_.onClose) return QRectF(closeButtonRect(row));
  // Drawn inside the row, with one pixel more at the bottom, where the divider lies.
  return QRectF(row).adjusted(gap, gap, -gap, -gap - 1);
}

void TrackerInfoList::pressPart() {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return;
  // A copy, since a callback may replace the rows and leave a reference into the model dangling.
  const TrackerInfo info = model_->at(index.row());
  const int chips = static_cast<int>(info.chains.size());
  if (part_ >= 0 && part_ < chips) {
    if (callbacks_.onKeyword) callbacks_.onKeyword(info.chains[static_cast<std::size_t>(part_)]);
  } else if (part_ >= chips && callbacks_.onClose) {
    callbacks_.onClose(info);
  } else if (callbacks_.onTap) {
    callbacks_.onTap(info);
  }
}

void TrackerInfoList::keyPressEvent(QKeyEvent* event) {
  // Number pad keys carry KeypadModifier; without the mask its Enter would go to the base class.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const QModelIndex index = currentIndex();
  if (modifiers != Qt::NoModifier || model_->rowCount() == 0) {
    RowListView::keyPressEvent(event);
    return;
  }
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      ring_->keyboardUsed();
      RowListView::keyPressEvent(event);
      return;
    default:
      break;
  }
  const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  const bool side = key == Qt::Key_Left || key == Qt::Key_Right;
  const bool close = key == Qt::Key_Delete && callbacks_.onClose;
  if (!press && !side && !close) {
    RowListView::keyPressEvent(event);
    return;
  }
  event->accept();
  ring_->keyboardUsed();
  if (!index.isValid()) {
    // The first key shows where the keyboard is.
    setCurrentIndex(model_->index(0));
    return;
  }
  const TrackerInfo& info = model_->at(index.row());
  if (side) {
    // The last part is the close button if there is one, else the last chip: 3 chips give 3 or 2.
    // With neither it is -1, and the side keys stay on the row.
    const int last = static_cast<int>(info.chains.size()) - (callbacks_.onClose ? 0 : 1);
    part_ = std::clamp(part_ + (key == Qt::Key_Right ? 1 : -1), -1, last);
    // A chip scrolled out of its line comes into it.
    const QRect row = visualRect(index);
    if (part_ >= 0 && part_ < static_cast<int>(info.chains.size())) {
      const QRectF chip = chipRects(row, info)[static_cast<std::size_t>(part_)];
      const QRect line = chipsViewport(row);
      if (chip.left() < line.left()) scrollChips(info, row, chipsOffset(info) - qCeil(line.left() - chip.left()));
      // Rounded up, so no fraction of the chip stays hidden: with the line's right() at 315 and
      // the chip's edge at 340, the offset grows by 340 - 315 - 1 = 24.
      if (chip.right() > line.right() + 1) scrollChips(info, row, chipsOffset(info) + qCeil(chip.right() - line.right() - 1));
    }
    viewport()->update();
    return;
  }
  // A held key repeats the side moves above, but closes or presses once.
  if (event->isAutoRepeat()) return;
  if (close) {
    callbacks_.onClose(info);
    return;
  }
  pressPart();
}

QRect TrackerInfoList::closeButtonRect(const QRect& row) const {
  const int side = metrics::kIconButtonSize;
  // Centred on the chips' line. A taller button reaches above it: a 24 px line and a 40 px side
  // give an offset of -8.
  const int top = row.bottom() - kConnectionInsetY - chipsLineHeight() + (chipsLineHeight() - side) / 2;
  return {row.right() - kConnectionInsetX - side, top, side, side};
}

QRect TrackerInfoList::chipsViewport(const QRect& row) const {
  const int left = row.left() + kConnectionInsetX;
  const int right = callbacks_.onClose ? closeButtonRect(row).left() - kConnectionTrailingGap : row.right() - kConnectionInsetX;
  return {left, row.bottom() - kConnectionInsetY - chipsLineHeight(), std::max(0, right - left), chipsLineHeight()};
}

int TrackerInfoList::chipsRange(const QRect& row, const TrackerInfo& info) const {
  // Each chip adds its width and a gap, and the last gap comes off: 100, 120 and 90 with gaps of 8
  // make 326, so a 300 px line scrolls by up to 26.
  double width = 0;
  for (const QString& chain : info.chains) width += chipLook(chain).size().width() + kConnectionChipSpacing;
  if (!info.chains.empty()) width -= kConnectionChipSpacing;
  return std::max(0, static_cast<int>(std::ceil(width)) - chipsViewport(row).width());
}

// Takes any offset and clamps it to the range. A line back at its start loses its entry, so the
// hash holds scrolled lines only. Returns whether the line moved.
bool TrackerInfoList::scrollChips(const TrackerInfo& info, const QRect& row, int offset) {
  offset = std::clamp(offset, 0, chipsRange(row, info));
  const int before = chipsOffset(info);
  if (offset == before) return false;
  if (offset == 0) {
    chipsOffsets_.remove(info.id);
  } else {
    chipsOffsets_.insert(info.id, offset);
  }
  viewport()->update();
  return true;
}

// One rectangle per name, in the order of info.chains, so one index serves both. They are not
// clipped: a chip scrolled away lies outside chipsViewport(), which paint() clips to and the click
// test checks.
std::vector<QRectF> TrackerInfoList::chipRects(const QRect& row, const TrackerInfo& info) const {
  std::vector<QRectF> rects;
  const int lineTop = row.bottom() - kConnectionInsetY - chipsLineHeight();
  double x = row.left() + kConnectionInsetX - chipsOffset(info);
  for (const QString& chain : info.chains) {
    const QSize size = chipLook(chain).size();
    rects.emplace_back(x, lineTop + (chipsLineHeight() - size.height()) / 2.0, size.width(), size.height());
    x += size.width() + kConnectionChipSpacing;
  }
  return rects;
}

void TrackerInfoList::mousePressEvent(QMouseEvent* event) {
  chipsDrag_.reset();
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  if (event->button() == Qt::LeftButton && index.isValid() && chipsViewport(visualRect(index)).contains(point)) {
    const TrackerInfo& info = model_->at(index.row());
    chipsDrag_ = ChipsDrag{.info = info, .row = visualRect(index), .startX = event->position().x(), .startOffset = chipsOffset(info)};
  }
  RowListView::mousePressEvent(event);
}

void TrackerInfoList::mouseMoveEvent(QMouseEvent* event) {
  if (chipsDrag_ && (event->buttons() & Qt::LeftButton)) {
    // The offset is reckoned from the press, not from the last move, so rounding does not add up:
    // start offset 40 and a pointer 25 px to the left give 65. Below startDragDistance() the press
    // still counts as a click; past it `moved` stays set even if the pointer returns.
    const double dx = event->position().x() - chipsDrag_->startX;
    if (!chipsDrag_->moved && std::abs(dx) >= QApplication::startDragDistance()) chipsDrag_->moved = true;
    if (chipsDrag_->moved) scrollChips(chipsDrag_->info, chipsDrag_->row, chipsDrag_->startOffset - qRound(dx));
  }
  RowListView::mouseMoveEvent(event);
}

void TrackerInfoList::wheelEvent(QWheelEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  int sideways = event->angleDelta().x();
  if (sideways == 0 && (event->modifiers() & Qt::ShiftModifier)) sideways = event->angleDelta().y();
  if (sideways != 0 && index.isValid() && chipsViewport(visualRect(index)).contains(point)) {
    const TrackerInfo& info = model_->at(index.row());
    // One notch is 120 units and moves the line by one step. Multiplying first keeps the small
    // deltas of fine wheels: 60 units give half a step.
    const int step = sideways * kChipLineWheelStep / QWheelEvent::DefaultDeltasPerStep;
    // A sideways wheel over the line is the line's, even at its end: passed
    // on, a Shift+wheel would scroll the rows by whole pages.
    scrollChips(info, visualRect(index), chipsOffset(info) - step);
    event->accept();
    return;
  }
  RowListView::wheelEvent(event);
}

void TrackerInfoList::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // A drag of the chips' line only scrolled it.
  const bool dragged = chipsDrag_ && chipsDrag_->moved;
  chipsDrag_.reset();
  if (dragged) return;
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return;
  const TrackerInfo info = model_->at(index.row());
  const QRect row = visualRect(index);
  if (callbacks_.onClose && closeButtonRect(row).contains(point)) {
    callbacks_.onClose(info);
    return;
  }
  const auto chips = chipRects(row, info);
  for (std::size_t i = 0; i < chips.size(); ++i) {
    // Both tests are needed: a chip's rectangle may reach beyond the line, where the click belongs
    // to the row. So do the gaps between chips.
    if (chips[i].contains(point) && chipsViewport(row).contains(point)) {
      if (callbacks_.onKeyword) callbacks_.onKeyword(info.chains[i]);
      return;
    }
  }
  if (callbacks_.onTap) callbacks_.onTap(info);
}
