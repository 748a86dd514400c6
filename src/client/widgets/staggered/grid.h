#pragma once

// A card grid: the width is cut into equal columns and each child goes, in
// order, to the lowest place where the columns it spans are free.
//
//   auto* grid = new Grid(8, 16, 16);                    // columns, main spacing, cross spacing
//   grid->addItem(new GridItem(card, 4, 1));             // 4 columns wide, 1 cell high
//   grid->addItem(new GridItem(chart, 8));               // 8 wide, its own height
//
// Placement is a pure function, shared with the reorderable grid.

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/reorder_grid/grid_placement.h"

// Where the next child of `span` columns goes given each column's height: one
// placement rule for this grid and the reorderable one.
using grid_placement::GridOrigin;
using grid_placement::gridOrigin;

struct GridChildSpec {
  std::optional<int> crossAxisCellCount;  // absent: 1
  std::optional<int> mainAxisCellCount;   // absent: the child's own height
  // The child's own height at a width (used without mainAxisCellCount).
  std::function<double(double width)> heightForWidth;
};

struct GridPlacement {
  std::vector<QRectF> rects;
  QSizeF wanted;  // width × (highest column − main spacing)
};

[[nodiscard]] GridPlacement placeGrid(const std::vector<GridChildSpec>& children, double width, int crossAxisCount,
                                      double mainAxisSpacing, double crossAxisSpacing);

// Wraps one child with its column span and optional height in cells.
class GridItem final : public QWidget {
  Q_OBJECT
 public:
  GridItem(QWidget* child, int crossAxisCellCount, std::optional<int> mainAxisCellCount = {},
           QWidget* parent = nullptr);

  [[nodiscard]] int crossAxisCellCount() const { return cross_; }
  [[nodiscard]] std::optional<int> mainAxisCellCount() const { return main_; }
  // Changing a count lays the grid out again; an unchanged one does nothing.
  void setCounts(int crossAxisCellCount, std::optional<int> mainAxisCellCount);
  [[nodiscard]] QWidget* child() const { return child_; }
  // A new item with the same counts around builder(child).
  [[nodiscard]] GridItem* wrap(const std::function<QWidget*(QWidget*)>& builder);
  // "crossAxisCellCount=<n>; mainAxisCellCount=<n>;" (null when absent).
  [[nodiscard]] QString toString() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QPointer<QWidget> child_;
  int cross_;
  std::optional<int> main_;
};

class Grid final : public QWidget {
  Q_OBJECT
 public:
  Grid(int crossAxisCount, double mainAxisSpacing = 0, double crossAxisSpacing = 0, QWidget* parent = nullptr);

  // A plain widget spans one column at its own height.
  void addItem(QWidget* item);
  void setCrossAxisCount(int count);
  void setMainAxisSpacing(double spacing);
  void setCrossAxisSpacing(double spacing);
  [[nodiscard]] int crossAxisCount() const { return crossAxisCount_; }
  [[nodiscard]] const std::vector<QPointer<QWidget>>& items() const { return items_; }
  // Set when the last layout had to clip its content to the grid's height.
  [[nodiscard]] bool hasOverflow() const { return overflow_; }
  [[nodiscard]] int layoutCount() const { return layoutCount_; }
  void relayout();

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  [[nodiscard]] std::vector<GridChildSpec> specs() const;

  int crossAxisCount_;
  double mainAxisSpacing_;
  double crossAxisSpacing_;
  std::vector<QPointer<QWidget>> items_;
  bool overflow_ = false;
  int layoutCount_ = 0;
};
