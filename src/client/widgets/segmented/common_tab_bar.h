#pragma once

// A sliding segmented control: equally wide segments with a rounded thumb
// behind the selected one, which slides on a spring to a new choice. The user
// taps a segment, or presses the thumb and drags it along the row; the control
// reports the choice through the change callback and shows whatever selected
// value its owner passes back through setSelected(). The keyboard reaches it
// with Tab and chooses with the arrow keys.
//
//   auto* bar = new CommonTabBar({{"rule", tr("Rule")}, {"global", tr("Global")}},
//                                QStringLiteral("rule"), scheme.secondaryContainer);
//   bar->setOnChanged([bar](const QVariant& v) { save(v); bar->setSelected(v); });

#include <QColor>
#include <QMargins>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/motion/curves.h"
#include "widgets/segmented/segment_geometry.h"

class AnimationController;
class Ticker;

struct TabSegment {
  QVariant value;
  QString label;
};

class CommonTabBar final : public QWidget {
  Q_OBJECT
 public:
  // At least two segments, shown from the left in this order (left-to-right text).
  CommonTabBar(std::vector<TabSegment> segments, std::optional<QVariant> selected,
               const QColor& thumbColor, QWidget* parent = nullptr);

  void setOnChanged(std::function<void(const QVariant&)> onChanged) {
    onChanged_ = std::move(onChanged);
  }
  void setPadding(const QMargins& padding);
  // On: the segments are as tall as the control less its padding, not as their text.
  void setFillHeight(bool fill);
  [[nodiscard]] bool fillsHeight() const { return fillHeight_; }
  void setThumbColor(const QColor& color);
  // The text colour of the highlighted segment; none: the others' colour.
  void setSelectedTextColor(std::optional<QColor> color);
  // The owner's selected value; ignored while the thumb is dragged.
  void setSelected(std::optional<QVariant> selected);

  // State, for the owner and for tests.
  [[nodiscard]] std::optional<int> highlightedIndex() const { return highlighted_; }
  [[nodiscard]] std::optional<int> pressedIndex() const { return pressed_; }
  [[nodiscard]] bool isThumbDragging() const { return startedOnHighlighted_ == Started::yes; }
  // The thumb's rectangle as painted, in widget coordinates (none without a highlighted value).
  [[nodiscard]] std::optional<QRectF> thumbRect() const;
  [[nodiscard]] double thumbScale() const;
  [[nodiscard]] double segmentOpacity(int index) const;
  [[nodiscard]] double segmentScale(int index) const;
  [[nodiscard]] int segmentWeight(int index) const;
  // The row's geometry for the current width, and a segment's rectangle in widget coordinates.
  [[nodiscard]] SegmentRow row() const;
  [[nodiscard]] QRectF segmentRectOf(int index) const;
  [[nodiscard]] int segmentCount() const { return static_cast<int>(segments_.size()); }
  [[nodiscard]] const TabSegment& segment(int index) const { return segments_.at(index); }
  // The segment whose value is the owner's selected value.
  [[nodiscard]] std::optional<int> selectedIndex() const { return selected_; }
  // The accessibility press: reports the segment's value, also when it is already selected.
  void pressSegment(int index);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // By keyboard: Tab reaches the control (a ring goes round it), the arrow keys
  // choose the segment beside the chosen one, Home and End the first and last.
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class Started { unknown, yes, no };
  enum class Gesture { none, possible, dragging };
  // A value that moves from `from` to `to` along its controller.
  struct Tween {
    AnimationController* controller = nullptr;
    double from = 0;
    double to = 0;
    const Curve* curve = nullptr;  // absent: the controller's value as is (spring)
    [[nodiscard]] double value() const;
    void retarget(double target, bool spring, bool animate = true);
  };
  struct SegmentState {
    Tween opacity;
    Tween scale;
    Tween weight;
  };

  [[nodiscard]] QRectF rowRect() const;
  [[nodiscard]] QFont segmentFont(int weight) const;
  [[nodiscard]] QSizeF contentSize() const;
  [[nodiscard]] int indexAtPoint(const QPointF& point) const;
  [[nodiscard]] bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
  void setHighlighted(std::optional<int> index);
  void setPressed(std::optional<int> index);
  void slideThumb();
  void updateThumb();
  void setThumbScaleTarget(double scale);
  void updateSegments();
  void report(int index);
  void notifySelection(std::optional<int> previous);
  void dragDown(const QPointF& point);
  void dragUpdate(const QPointF& point);
  void dragEnd();
  void dragCancel();
  void tapUp(const QPointF& point);

  std::vector<TabSegment> segments_;
  std::optional<int> selected_;
  std::optional<int> highlighted_;
  std::optional<int> pressed_;
  Started startedOnHighlighted_ = Started::unknown;
  QColor thumbColor_;
  std::optional<QColor> selectedTextColor_;
  QMargins padding_;
  bool fillHeight_ = false;
  std::function<void(const QVariant&)> onChanged_;
  class FocusRing* ring_;

  AnimationController* thumbController_;
  // The running slide: from a rectangle to the target, over the controller's values from
  // `tweenFrom` to 1.
  std::optional<std::pair<QRectF, QRectF>> thumbTween_;
  double tweenFrom_ = 0;
  std::optional<QRectF> lastThumb_;  // unscaled, row coordinates
  Tween thumbScale_;
  std::vector<SegmentState> segmentStates_;

  Gesture gesture_ = Gesture::none;
  QPointF downAt_;
  Ticker* longPress_;
};
