#pragma once

// The dashboard: the user's cards in a grid, an edit mode in which cards are
// added, removed and reordered (saved into the settings as the grid changes),
// the kernel-status chip with its restart, and the start button.

#include <QPointer>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "widgets/reorder_grid/super_grid.h"
#include "widgets/staggered/grid.h"

class CommonScaffold;
class FadeRotationScaleBox;
class FadeScaleBox;
class StartButton;
class QVBoxLayout;

namespace dashboard {

// Columns for a content width: 4 × ceil(width / 280), at least 8.
[[nodiscard]] int columnsFor(double contentWidth);
// The settings' cards this platform offers, in their order.
[[nodiscard]] std::vector<DashboardWidget> shownCards(const std::vector<DashboardWidget>& stored);
// Every offered card that is not shown, in the enumeration's order.
[[nodiscard]] std::vector<DashboardWidget> addableCards(const std::vector<DashboardWidget>& shown);

}  // namespace dashboard

class DashboardView final : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardView(QWidget* parent = nullptr);

  [[nodiscard]] bool isEdit() const { return isEdit_; }
  [[nodiscard]] const std::vector<DashboardWidget>& addable() const { return addable_; }
  [[nodiscard]] CommonScaffold* scaffold() const { return scaffold_; }
  [[nodiscard]] Grid* grid() const { return grid_; }
  [[nodiscard]] SuperGrid* superGrid() const { return superGrid_; }
  [[nodiscard]] StartButton* startButton() const { return startButton_; }
  // The app bar's parts, for tests.
  [[nodiscard]] QWidget* editButton() const { return editButton_; }
  [[nodiscard]] QWidget* addButton() const { return addButton_; }
  [[nodiscard]] QWidget* statusChip() const;

  // Saves first when leaving edit mode.
  QCoro::Task<> handleUpdateIsEdit();
  QCoro::Task<> handleSave();
  // Opens the sheet of the cards that can be added.
  QCoro::Task<> showAddWidgetsModal();
  // The kernel-status chip's tap: asks, then restarts the kernel.
  QCoro::Task<> handleConnection();
  // Appends a card to the edit grid (the add sheet's plus button).
  void addCard(DashboardWidget widget);

 Q_SIGNALS:
  void addableChanged();

 private:
  void rebuild();
  void rebuildActions();
  void updateStatusChip(CoreStatus status);
  void setAddable(std::vector<DashboardWidget> addable);

  bool isEdit_ = false;
  std::vector<DashboardWidget> shown_;
  std::vector<DashboardWidget> addable_;
  CommonScaffold* scaffold_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* content_ = nullptr;
  QPointer<Grid> grid_;
  QPointer<SuperGrid> superGrid_;
  double editSpacing_ = 0;  // the edit grid's gaps, in the text scale it was built in
  StartButton* startButton_;
  FadeScaleBox* chipBox_;
  FadeRotationScaleBox* editBox_;
  QPointer<QWidget> editButton_;
  QWidget* addButton_;
};
