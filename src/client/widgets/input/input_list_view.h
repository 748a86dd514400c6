#pragma once

// The entries of a list or map page, painted: only the rows on screen are
// drawn, so a page of tens of thousands of rules opens and scrolls at once.
// Consecutive rows form one rounded block with thin separators and a check box
// at the end. A long press lifts a row; dragging moves it and releasing drops it.
// By keyboard it is one Tab stop (RowKeys): the arrow keys move the current
// row, Space selects it, Return opens it (selects it while selecting), Delete
// removes it (or, while entries are selected, the selection), and Ctrl+Up or
// Ctrl+Down move it one place.

#include <QAbstractScrollArea>
#include <functional>

#include "widgets/input/input_list_model.h"

class RowReorder;

// A text as a row shows it, on one line: a line break (kept from a version
// whose fields took them) shows as "↵".
[[nodiscard]] QString shownOnOneLine(const QString& text);

class InputListView final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  using Text = std::function<QString(const InputListModel::Entry&)>;
  struct Callbacks {
    std::function<void(quint64 id)> onSelected;   // the check box, or any press while selecting
    std::function<void(quint64 id)> onPressed;    // a press while nothing is selected
    std::function<void(quint64 id)> onDelete;     // the Delete key on a row (the page removes its selection, if any)
    std::function<void(int oldIndex, int newIndex)> onReorder;  // newIndex as a list reports it
  };

  InputListView(const InputListModel* model, Text title, Text subtitle, Callbacks callbacks, QWidget* parent = nullptr);

  // The model changed: scroll range and picture follow.
  void modelChanged();

  [[nodiscard]] int rowHeight() const;
  // A row's rectangle in viewport coordinates (where it lies at rest).
  [[nodiscard]] QRect rowRect(int index) const;
  [[nodiscard]] QRect checkBoxRect(int index) const;
  [[nodiscard]] int indexAt(const QPoint& viewportPos) const;
  [[nodiscard]] bool isDragging() const;
  [[nodiscard]] int dragIndex() const;
  // Where the lifted row would land (its index after the move).
  [[nodiscard]] int dropIndex() const;
  // Rows painted by the last paint (the virtualisation at work).
  [[nodiscard]] int lastPaintedRows() const { return lastPainted_; }
  // The keyboard's current row (-1: none).
  [[nodiscard]] int currentRow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void updateRange();
  [[nodiscard]] int contentTop(int index) const;
  void paintRow(class QPainter& painter, int index, const QRect& rect, bool decorator) const;
  void showRow(int index);
  [[nodiscard]] quint64 idAt(int index) const;

  const InputListModel* model_;
  Text title_;
  Text subtitle_;
  Callbacks callbacks_;
  RowReorder* reorder_;
  class RowKeys* keys_;
  int lastPainted_ = 0;
};
