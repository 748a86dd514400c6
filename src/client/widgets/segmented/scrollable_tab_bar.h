#pragma once

// A row of tabs that scrolls sideways when it does not fit: each tab its label
// in the title-small style (the selected one in the primary colour over a
// line that slides to it), aligned to the start, with the state layer while
// hovered. A press on a tab reports it; the owner sets the index. By keyboard
// it is one Tab stop: the chosen tab shows the keyboard's ring, and the arrow
// keys (Home and End) report the tab beside it (the first, the last).
//
//   auto* bar = new ScrollableTabBar();
//   bar->setTabs({"Proxy", "Auto"}, 0);
//   connect(bar, &ScrollableTabBar::tabPressed, this, [bar](int i) { bar->setIndex(i); });

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class AnimationController;
class StateLayerSet;

class ScrollableTabBar : public QWidget {
  Q_OBJECT
 public:
  explicit ScrollableTabBar(QWidget* parent = nullptr);

  void setTabs(std::vector<QString> names, int index);
  void setIndex(int index);
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] const std::vector<QString>& names() const { return names_; }
  // Left and right insets of the row; `overflowRight` more on the right while it overflows.
  void setInsets(double left, double right, double overflowRight = 0);
  // The tabs are wider than the bar.
  [[nodiscard]] bool overflow() const { return overflow_; }
  // A tab's rectangle in the bar (scroll offset applied).
  [[nodiscard]] QRectF tabRect(int index) const;
  [[nodiscard]] double maxScrollExtent() const;
  [[nodiscard]] double scrollOffset() const { return scroll_; }
  // The selected tab's line, where it is painted now.
  [[nodiscard]] QRectF indicatorRect() const;
  [[nodiscard]] StateLayerSet* stateLayers() const { return layers_; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  void tabPressed(int index);
  void overflowChanged(bool overflow);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Room at the right end where the row ends while it overflows (the owner's trailing part).
  [[nodiscard]] double endRoom() const;

 private:
  void relayout();
  void ensureVisible(int index);
  [[nodiscard]] std::optional<int> tabAt(const QPointF& point) const;
  // The line under a tab's label.
  [[nodiscard]] QRectF lineUnder(int index) const;

  std::vector<QString> names_;
  std::vector<double> widths_;
  int index_ = 0;
  double scroll_ = 0;
  bool overflow_ = false;
  double insetLeft_;
  double insetRight_;
  double overflowRight_ = 0;
  StateLayerSet* layers_;
  class FocusRing* ring_;
  // The line slides from the previous tab to the selected one.
  AnimationController* slide_;
  int slideFrom_ = 0;
};
