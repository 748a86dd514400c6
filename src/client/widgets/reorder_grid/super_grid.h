#pragma once

// The edit-mode form of the dashboard's card grid. Every card wobbles and
// carries a delete button; a long press on a card picks it up, and while it is
// dragged the other cards glide to the places they would take in the new
// order (debounced 300 ms); on release a copy of the card flies into its slot
// on an under-damped spring, and only then does the item list change. A card
// released outside the grid goes back: every item returns to its place.
// Items are known by their key, never by object identity.
//
//   auto* grid = new SuperGrid(items, {.columns = 8, .mainAxisSpacing = 16, .crossAxisSpacing =
//   16},
//                              [&] { save(grid->currentKeys()); });
//   grid->handleAdd({.key = "traffic", .crossAxisCellCount = 4, .child = card});
//   co_await grid->isTransformCompleter();   // before reading the order while a drop may fly

#include <QHash>
#include <QMarginsF>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "common/completer.h"
#include "widgets/motion/spring.h"
#include "widgets/reorder_grid/grid_placement.h"
#include "widgets/theme/super_grid_metrics.h"

class AnimationController;
class Ticker;
class QScrollArea;

// One card of the grid: a stable key, its column span, a height in cells or
// its own, and the card widget (owned by the grid once given).
struct SuperGridItem {
  QString key;
  int crossAxisCellCount = 1;
  std::optional<int> mainAxisCellCount;
  QWidget* child = nullptr;
};

class SuperGrid final : public QWidget {
  Q_OBJECT
 public:
  SuperGrid(std::vector<SuperGridItem> children, const grid_placement::GridSpacing& spacing,
            std::function<void()> onUpdate, QWidget* parent = nullptr);
  ~SuperGrid() override;

  // The committed list: the order the owner saves.
  [[nodiscard]] const std::vector<SuperGridItem>& currentItems() const { return currentItems_; }
  [[nodiscard]] QStringList currentKeys() const;
  // Appends a card (no animation) and runs onUpdate.
  void handleAdd(SuperGridItem item);
  // Completes with true once the last drop's flight has ended (at once when none flies).
  [[nodiscard]] QCoro::Task<bool> isTransformCompleter() const { return dropCompleter_.future(); }
  [[nodiscard]] bool isTransformCompleted() const { return dropCompleter_.isCompleted(); }
  [[nodiscard]] int crossCount() const { return spacing_.columns; }
  [[nodiscard]] int length() const { return static_cast<int>(items_.size()); }

  // The drag, in grid coordinates; the mouse drives these after a long press.
  void beginDrag(int index, const QPointF& pointer);
  void moveDrag(const QPointF& pointer);
  // Inside the grid the previewed order is committed; outside, every card goes back.
  void endDrag(const QPointF& pointer);
  // Runs the delete of item `index` as its button does (fade, then glide, then commit).
  bool pressDelete(int index);

  // State, for the owner and for tests.
  [[nodiscard]] int dragIndex() const { return dragIndex_; }
  [[nodiscard]] int targetPosition() const { return targetPosition_; }
  [[nodiscard]] const std::vector<int>& order() const { return order_; }
  [[nodiscard]] bool isDropping() const { return dropping_; }
  [[nodiscard]] bool isDeleting() const { return deletingKey_.has_value(); }
  // The flight's progress along its spring (0 at release, 1 in the slot; above 1 while
  // overshooting).
  [[nodiscard]] double flightProgress() const;
  [[nodiscard]] QPointF flightOffset() const;
  // Item rectangles as laid out (committed order), and where each one is shown now.
  [[nodiscard]] QRectF itemRect(int index) const;
  [[nodiscard]] QRectF shownRect(int index) const;
  [[nodiscard]] QPointF displacement(int index) const;
  [[nodiscard]] double shakeAngle(int index) const;
  [[nodiscard]] bool wobbles(int index) const;
  [[nodiscard]] std::optional<QRectF> deleteButtonRect(int index) const;
  [[nodiscard]] double deleteProgress(int index) const;
  // The grid's content area (the buttons stick out of the cards into the margin).
  [[nodiscard]] QRectF contentRect() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct DeleteState {
    AnimationController* controller = nullptr;
    bool buttonVisible = true;
  };
  struct Displacement {
    QPointF begin;
    QPointF end;
  };

  // Takes a card in: hidden (the grid paints its pictures) and watched for size changes.
  void adopt(QWidget* child);
  void setItems(std::vector<SuperGridItem> items);
  void rebuild();
  void relayout();
  [[nodiscard]] std::vector<grid_placement::GridCell> cells(double width) const;
  void initState();
  void preTransformState();
  void transform();
  void handleWill(int target);
  void drop(const QPointF& releasedAt);
  void finishDrop();
  void finishDelete(const QString& key);
  void syncShake();
  void autoScroll(double dy);
  [[nodiscard]] int indexOfKey(const QString& key) const;
  [[nodiscard]] int itemAt(const QPointF& point) const;
  // Pictures painted once and kept until the theme, the size or the list changes.
  [[nodiscard]] QPixmap picture(const QString& name, const QSizeF& size,
                                const std::function<void(QPixmap&)>& paint) const;
  [[nodiscard]] QPixmap contentPicture(int index) const;
  // The content on a plain card, lifted by `elevation` (its shadow grows the picture on every
  // side).
  [[nodiscard]] QPixmap cardPicture(int index, double elevation) const;
  [[nodiscard]] QPixmap buttonPicture() const;
  // The swing quantised to one of kShakeLevels, and a card with its button turned to a level.
  [[nodiscard]] int shakeLevel() const;
  [[nodiscard]] QPixmap turnedPicture(int index, int level, const QMarginsF& margins) const;

  grid_placement::GridSpacing spacing_;
  std::function<void()> onUpdate_;
  std::vector<SuperGridItem> items_;
  std::vector<SuperGridItem> currentItems_;
  std::vector<QRectF> rects_;  // laid out, content coordinates, per item
  double layoutHeight_ = 0;
  QHash<QString, double> shakeFactors_;
  QHash<QString, DeleteState> deletes_;
  mutable QHash<QString, std::pair<QSizeF, QPixmap>>
      pictures_;  // by name: the size asked for, the picture

  // Drag and glide state, reset by initState().
  std::vector<int> order_;
  std::vector<QSizeF> sizes_;
  std::vector<QPointF> offsets_;
  QSizeF gridSize_;
  int dragIndex_ = -1;
  QSizeF draggedSize_;
  int targetPosition_ = -1;
  QPointF targetOffset_;
  QRectF draggedRect_;
  QPointF grabOffset_;
  QPointF pointer_;
  int hovered_ = -1;
  QHash<int, Displacement> displacements_;
  bool dropping_ = false;
  std::optional<std::pair<QPointF, QPointF>> flight_;
  Completer<bool> dropCompleter_;
  std::optional<QString> deletingKey_;

  AnimationController* shake_;
  AnimationController* glide_;
  AnimationController* flightController_;
  QPointer<QScrollArea> scrollArea_;

  // The long press that picks a card up.
  Ticker* longPress_;
  int pressIndex_ = -1;
  QPointF pressAt_;
  bool mouseDragging_ = false;
};
