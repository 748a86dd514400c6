#pragma once

// The traffic card's donut row: the chart, square at the row's height, and
// beside it the legend of swatches in the segments' colours.

#include <QColor>
#include <QWidget>
#include <functional>

namespace dashboard {

// A legend line's swatch, a small rounded bar in its segment's colour.
class LegendSwatch final : public QWidget {
 public:
  explicit LegendSwatch(std::function<QColor()> color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<QColor()> color_;
};

// The chart, square at the row's height, and 8 further the legend in the width that is
// left, shown only where its longer word fits. Both follow from the row's own size alone,
// so the row is right however it was laid out (also hidden: the edit-mode grid pictures
// its cards without showing them).
class DonutLegendRow final : public QWidget {
 public:
  DonutLegendRow(QWidget* chart, QWidget* legend, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The wider word and the swatch's room.
  [[nodiscard]] static double legendWidth();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QWidget* chart_;
  QWidget* legend_;
};

}  // namespace dashboard
