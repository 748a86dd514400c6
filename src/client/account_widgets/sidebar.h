#pragma once

// The desktop side bar of the account edition, beside the home shell's page
// area: the brand, one row per navigation item (the current one dark), the
// user-centre card at the bottom, and a vertical loading mark at its top right
// while the global loading flag is set.

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "enum/enums.h"
#include "models/navigation_item.h"
#include "widgets/theme/account_metrics.h"

class AnimationController;

// One navigation row: 40 high, its icon and fixed label; dark while selected.
// A press (mouse, Space or Return) asks for its page and never changes the
// selection itself: the side bar selects the row of the page shown.
class AccelSidebarRow final : public QAbstractButton {
  Q_OBJECT
 public:
  AccelSidebarRow(QString icon, QString label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void nextCheckState() override {}

 private:
  QString icon_;
  AnimationController* selected_;
  class StateLayer* layer_;
};

class AccelSidebar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = account_metrics::kSidebarWidth;
  explicit AccelSidebar(QWidget* parent = nullptr);

  // One row per item, in order; a row press asks for its page.
  void setItems(const std::vector<NavigationItem>& items);
  void setCurrent(PageLabel label);
  [[nodiscard]] std::vector<QAbstractButton*> rows() const;
  [[nodiscard]] QAbstractButton* userCard() const { return userCard_; }
  [[nodiscard]] QWidget* loadingMark() const { return loading_; }

 Q_SIGNALS:
  void pageRequested(PageLabel label);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* rowsBox_;
  std::vector<std::pair<PageLabel, AccelSidebarRow*>> rows_;
  QAbstractButton* userCard_;
  QWidget* loading_;
};
