#pragma once

// The rows of the logs page, painted by one delegate: the payload in its
// level's colour, then the level as a chip and the time. Newest on top.

#include <QAbstractListModel>
#include <functional>
#include <vector>

#include "models/log.h"
#include "views/connection/tracker_info_list.h"

class LogModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  void setItems(std::vector<Log> items);
  [[nodiscard]] const Log& at(int row) const { return items_[items_.size() - 1 - static_cast<std::size_t>(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<Log> items_;
};

class LogList final : public RowListView {
  Q_OBJECT
 public:
  explicit LogList(std::function<void(const QString& keyword)> onKeyword, QWidget* parent = nullptr);
  [[nodiscard]] LogModel* logModel() const { return model_; }
  void setItems(std::vector<Log> items, bool keepPlace);
  [[nodiscard]] QRectF chipRect(const QRect& row, const Log& log) const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void(const QString&)> onKeyword_;
  LogModel* model_;
};
