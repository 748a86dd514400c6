#pragma once

// A long list of selectable cards, painted: only the rows in the exposed area
// are drawn, so tens of thousands of rules open and scroll at once. Each row
// looks like a CommonSelectedListItem: a filled card with one line of text (cut
// with an ellipsis) and a round check box at the end, drawn selected while its
// row is. A long press lifts a row; dragging moves it (scrolling the enclosing
// scroll area near its edges) and releasing drops it.
//
// The list is as tall as its rows: put it in a scroll area or a page's
// scrolling column. By keyboard it is one Tab stop (RowKeys): the arrow keys
// move the current row, Space turns its check box, Return presses it, Delete
// removes it and Ctrl+Up or Ctrl+Down move it, where the owner gives those.
//
//   auto* list = new SelectableCardList({.count = ..., .text = ..., .selected = ...},
//                                       {.onSelected = ..., .onPressed = ..., .onReorder = ...});
//   list->modelChanged();   // after the rows changed

#include <QFont>
#include <QWidget>
#include <functional>

class QScrollArea;
class RowReorder;
class StateLayerSet;

class SelectableCardList final : public QWidget {
  Q_OBJECT
 public:
  struct Source {
    std::function<int()> count;
    std::function<QString(int index)> text;
    std::function<bool(int index)> selected;
  };
  struct Callbacks {
    std::function<void(int index)> onSelected;  // the check box
    std::function<void(int index)> onPressed;   // the rest of the row
    std::function<void(int index)> onDelete;    // the Delete key on a row
    // A drop: newIndex counted before the row is taken out (moving the first
    // of three rows to the end is (0, 3)).
    std::function<void(int oldIndex, int newIndex)> onReorder;
  };
  struct Style {
    bool monospace = false;
    int paddingTop = 0;
    int paddingBottom = 0;
    // An icon in place of the check box (a drag handle for lists that only sort).
    QString trailingIcon;
  };

  SelectableCardList(Source source, Callbacks callbacks, Style style, QWidget* parent = nullptr);

  // The rows changed: size and picture follow.
  void modelChanged();

  [[nodiscard]] int rowHeight() const;
  // A row's rectangle where it lies at rest, and its card and check box inside it.
  [[nodiscard]] QRect rowRect(int index) const;
  [[nodiscard]] QRect cardRect(int index) const;
  [[nodiscard]] QRect checkBoxRect(int index) const;
  [[nodiscard]] int indexAt(const QPoint& pos) const;
  [[nodiscard]] bool isDragging() const;
  [[nodiscard]] int dragIndex() const;
  // Where the lifted row would land (its index after the move).
  [[nodiscard]] int dropIndex() const;
  // Rows painted by the last paint (the virtualisation at work).
  [[nodiscard]] int lastPaintedRows() const { return lastPainted_; }
  // The keyboard's current row (-1: none).
  [[nodiscard]] int currentRow() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] int count() const;
  [[nodiscard]] int contentHeight() const;
  // Every row has one height: the text font and the row height are measured
  // once per theme (a new text scale or font measures them again).
  struct Measured {
    quint64 generation = 0;
    bool valid = false;
    QFont font;
    int rowHeight = 0;
  };
  [[nodiscard]] const Measured& measured() const;
  [[nodiscard]] QFont textFont() const;
  [[nodiscard]] QScrollArea* scrollArea() const;
  void paintRow(class QPainter& painter, int index, const QRect& rect, bool lifted) const;
  bool autoScroll();
  // Scrolls the enclosing scroll area so that a row shows whole.
  void showRow(int index);
  void setHoverIndex(int index);

  Source source_;
  Callbacks callbacks_;
  Style style_;
  RowReorder* reorder_;
  class RowKeys* keys_;
  // Hover and press of the rows, keyed by the row's index.
  StateLayerSet* layers_;
  int hoverIndex_ = -1;
  int lastPainted_ = 0;
  mutable Measured measured_;
};
