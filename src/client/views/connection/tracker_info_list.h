#pragma once

// The rows of the connections and requests pages, painted by one delegate over
// a list model: only the rows on screen are painted. A new list replaces the
// model's rows in one change. Reversed, the newest record is on top and a list
// the user scrolled away from keeps its place when records arrive.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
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
class RowListView : public QListView {
  Q_OBJECT
 public:
  explicit RowListView(QWidget* parent = nullptr);
  // Replaces the rows; `keepPlace` holds the distance from the bottom.
  void replaceRows(const std::function<void()>& replace, bool keepPlace);
};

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
  [[nodiscard]] std::vector<QRectF> chipRects(const QRect& row, const TrackerInfo& info) const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Callbacks callbacks_;
  TrackerInfoModel* model_;
};
