/*
 * Lays widgets out in equal columns. Grid turns its live items into specs, placeGrid computes
 * rectangles from them without touching any widget, and relayout applies those to the items; a
 * GridItem then stretches its child over itself. The same computation answers heightForWidth, so
 * the height asked for and the height laid out follow one rule. Added items, changed counts or
 * spacing, resizes, shows and layout requests lead back to relayout.
 */
#include "widgets/staggered/grid.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

GridPlacement placeGrid(const std::vector<GridChildSpec>& children, double width, int crossAxisCount,
                        double mainAxisSpacing, double crossAxisSpacing) {
  GridPlacement placement;
  const int n = std::max(1, crossAxisCount);
  // A stride is one column plus one gap; the extra gap added to the width stands for the one the
  // last column lacks. Width 400, spacing 16 and 8 columns give 416 / 8 = 52, so a span of 4 is 4
  // * 52 - 16 = 192 wide, and two of them with their gap fill 400.
  const double stride = (width + crossAxisSpacing) / n;
  std::vector<double> heights(static_cast<std::size_t>(n), 0.0);
  for (const GridChildSpec& child : children) {
    // A span wider than the grid is cut to all columns, and one below 1 counts as 1, which keeps
    // the column loop below inside heights.
    const int span = std::min(std::max(1, child.crossAxisCellCount.value_or(1)), n);
    const double w = span * stride - crossAxisSpacing;
    double h = 0;
    if (child.mainAxisCellCount) {
      // Cell heights use the column stride too: with a stride of 52 and main spacing 16, one cell
      // is 36 high and two are 88.
      h = *child.mainAxisCellCount * stride - mainAxisSpacing;
    } else if (child.heightForWidth) {
      h = child.heightForWidth(w);
    }
    const GridOrigin origin = gridOrigin(heights, span);
    placement.rects.emplace_back(origin.column * stride, origin.top, w, h);
    for (int c = origin.column; c < origin.column + span; ++c) {
      // Every spanned column ends at the same foot, with the spacing already included, so the next
      // child there needs no gap of its own.
      heights[static_cast<std::size_t>(c)] = origin.top + h + mainAxisSpacing;
    }
  }
  // Takes off the spacing below the last child. Without children this goes negative when spacing
  // is positive, so callers clamp it to 0.
  placement.wanted = QSizeF(width, *std::max_element(heights.begin(), heights.end()) - mainAxisSpacing);
  return placement;
}

GridItem::GridItem(QWidget* child, int crossAxisCellCount, std::optional<int> mainAxisCellCount, QWidget* parent)
    : QWidget(parent), child_(child), cross_(crossAxisCellCount), main_(mainAxisCellCount) {
  if (child_) child_->setParent(this);
}

void GridItem::setCounts(int crossAxisCellCount, std::optional<int> mainAxisCellCount) {
  if (crossAxisCellCount == cross_ && mainAxisCellCount == main_) return;
  cross_ = crossAxisCellCount;
  main_ = mainAxisCellCount;
  if (auto* grid = qobject_cast<Grid*>(parentWidget())) grid->relayout();
}

GridItem* GridItem::wrap(const std::function<QWidget*(QWidget*)>& builder) {
  QWidget* child = child_;
  // Lets go of the child first, so this item no longer sizes or measures it once the builder has
  // placed it elsewhere.
  child_ = nullptr;
  return new GridItem(builder(child), cross_, main_);
}

QString GridItem::toString() const {
  return QStringLiteral("crossAxisCellCount=%1; mainAxisCellCount=%2;")
      .arg(cross_)
      .arg(main_ ? QString::number(*main_) : QStringLiteral("null"));
}

QSize GridItem::sizeHint() const {
  if (!child_) return {0, 0};
  // The maximum is applied last, so it wins over a larger minimum.
  return child_->sizeHint().expandedTo(child_->minimumSize()).boundedTo(child_->maximumSize());
}

int GridItem::heightForWidth(int width) const { return child_ ? grid_placement::ownHeight(*child_, width) : 0; }

void GridItem::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

bool GridItem::event(QEvent* event) {
  // A child at its own height that changes size lays the grid out again; one of
  // a fixed cell height never does.
  if (event->type() == QEvent::LayoutRequest && !main_) {
    if (auto* grid = qobject_cast<Grid*>(parentWidget())) grid->relayout();
  }
  return QWidget::event(event);
}

Grid::Grid(int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing, QWidget* parent)
    : QWidget(parent),
      crossAxisCount_(std::max(1, crossAxisCount)),
      mainAxisSpacing_(mainAxisSpacing),
      crossAxisSpacing_(crossAxisSpacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void Grid::addItem(QWidget* item) {
  item->setParent(this);
  // Reparenting hides a widget, so it has to be shown again.
  item->show();
  items_.emplace_back(item);
  relayout();
}

void Grid::setCrossAxisCount(int count) {
  count = std::max(1, count);
  if (count == crossAxisCount_) return;
  crossAxisCount_ = count;
  relayout();
}

void Grid::setMainAxisSpacing(double spacing) {
  if (spacing == mainAxisSpacing_) return;
  mainAxisSpacing_ = spacing;
  relayout();
}

void Grid::setCrossAxisSpacing(double spacing) {
  if (spacing == crossAxisSpacing_) return;
  crossAxisSpacing_ = spacing;
  relayout();
}

std::vector<GridChildSpec> Grid::specs() const {
  std::vector<GridChildSpec> result;
  for (const auto& item : items_) {
    if (!item) continue;
    GridChildSpec childSpec;
    QWidget* w = item;
    if (auto* gridItem = qobject_cast<GridItem*>(w)) {
      childSpec.crossAxisCellCount = gridItem->crossAxisCellCount();
      childSpec.mainAxisCellCount = gridItem->mainAxisCellCount();
    }
    // Holds a bare pointer, so the specs must be used at once, while the items still live.
    childSpec.heightForWidth = [w](double width) {
      return static_cast<double>(grid_placement::ownHeight(*w, qRound(width)));
    };
    result.push_back(std::move(childSpec));
  }
  return result;
}

void Grid::relayout() {
  ++layoutCount_;
  const GridPlacement placement = placeGrid(specs(), width(), crossAxisCount_, mainAxisSpacing_, crossAxisSpacing_);
  std::size_t i = 0;
  for (const auto& item : items_) {
    if (!item) continue;
    // The index moves only for live items; specs() skips the deleted ones likewise, which keeps
    // rectangles and items paired.
    const QRectF r = placement.rects[i++];
    item->setGeometry(QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())));
  }
  const double wantedHeight = std::max(0.0, placement.wanted.height());
  // Only a grid with a capped height counts as overflowing; half a pixel is allowed for rounding.
  overflow_ = wantedHeight > height() + 0.5 && maximumHeight() < QWIDGETSIZE_MAX;
  updateGeometry();
}

QSize Grid::sizeHint() const {
  const int w = width() > 0 ? width() : 400;
  return {w, heightForWidth(w)};
}

int Grid::heightForWidth(int width) const {
  const GridPlacement placement = placeGrid(specs(), width, crossAxisCount_, mainAxisSpacing_, crossAxisSpacing_);
  // Rounds up so that a fractional height doesn't cut off the last row.
  return std::max(0, static_cast<int>(std::ceil(placement.wanted.height())));
}

void Grid::resizeEvent(QResizeEvent*) { relayout(); }

bool Grid::event(QEvent* event) {
  // Children that changed size while the grid was hidden could not ask for a
  // layout: lay out again whenever the grid is shown.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) relayout();
  return QWidget::event(event);
}
