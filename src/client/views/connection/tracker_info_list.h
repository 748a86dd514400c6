#pragma once

// The rows of the connections and requests pages, painted by one delegate over
// a list model: only the rows on screen are painted. A new list replaces the
// model's rows in one change. Reversed, the newest record is on top and a list
// the user scrolled away from keeps its place when records arrive.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QHash>
#include <functional>
#include <optional>
#include <vector>

#include "models/tracker_info.h"

class TrackerInfoModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TrackerInfoModel(bool reversed, QObject* parent = nullptr) : QAbstractListModel(parent), reversed_(reversed) {}
  void setItems(std::vector<TrackerInfo> items);
  [[nodiscard]] const std::vector<TrackerInfo>& items() const { return items_; }
  // The record shown in `row`.
  [[nodiscard]] const TrackerInfo& at(int row) const;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool reversed_;
  std::vector<TrackerInfo> items_;
};

// Keeps a reversed list's distance from its bottom (its oldest end) across a
// new set of rows, so that rows arriving on top do not move what is shown.
// Its scroll bar is the library's, laid over its right edge.
class RowListView : public QListView {
  Q_OBJECT
 public:
  explicit RowListView(QWidget* parent = nullptr);
  // Replaces the rows; `keepPlace` holds the distance from the bottom.
  void replaceRows(const std::function<void()>& replace, bool keepPlace);
};

// By keyboard the list is one Tab stop whose current row shows the keyboard's
// ring: Up and Down (Page Up, Page Down, Home, End) move between the rows,
// Left and Right between the row, its chips and its close button, Return or
// Space press what the ring is on (the row opens its details, a chip searches
// for its name), and Delete closes the row's connection. The current row
// stays on its record when new rows arrive.
class TrackerInfoList final : public RowListView {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const QString& keyword)> onKeyword;
    std::function<void(const TrackerInfo&)> onTap;
    // Set: each row has a close button.
    std::function<void(const TrackerInfo&)> onClose;
  };
  TrackerInfoList(bool reversed, Callbacks callbacks, QWidget* parent = nullptr);
  [[nodiscard]] TrackerInfoModel* trackerModel() const { return model_; }
  void setItems(std::vector<TrackerInfo> items, bool keepPlace = false);
  // Where a row's parts are, in viewport coordinates (for the delegate and tests).
  [[nodiscard]] QRect closeButtonRect(const QRect& row) const;
  // The chips' line: the chips outside it are scrolled away.
  [[nodiscard]] QRect chipsViewport(const QRect& row) const;
  [[nodiscard]] std::vector<QRectF> chipRects(const QRect& row, const TrackerInfo& info) const;
  // How far a record's chips are scrolled to the left, and how far they can be in `row`.
  [[nodiscard]] int chipsOffset(const TrackerInfo& info) const { return chipsOffsets_.value(info.id); }
  [[nodiscard]] int chipsRange(const QRect& row, const TrackerInfo& info) const;
  // Which part of the current row the keyboard is on: the row itself (-1), a
  // chip (its index) or the close button (the number of chips).
  [[nodiscard]] int currentPart() const { return part_; }
  // The rectangle of the keyboard's ring in `row`, when that row shows it.
  [[nodiscard]] std::optional<QRectF> ringRect(const QModelIndex& index, const QRect& row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Sideways (or with Shift) over a chips' line, the wheel scrolls the chips.
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // The keyboard's row brought back after new rows arrived does not move the list.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 private:
  // Presses what the keyboard is on in the current row.
  void pressPart();
  // Scrolls the chips of `info`, shown in `row`, to `offset` (clamped); false when they cannot move.
  bool scrollChips(const TrackerInfo& info, const QRect& row, int offset);

  Callbacks callbacks_;
  TrackerInfoModel* model_;
  // By record id; records that leave the list drop theirs.
  QHash<QString, int> chipsOffsets_;
  // A drag of a chips' line: its record (rows are replaced meanwhile), where it started and the offset then.
  struct ChipsDrag {
    TrackerInfo info;
    QRect row;
    double startX = 0;
    int startOffset = 0;
    bool moved = false;
  };
  std::optional<ChipsDrag> chipsDrag_;
  class FocusRing* ring_;
  int part_ = -1;
  bool restoringCurrent_ = false;
};
