#pragma once

// A continuous slider in the Material 3 look: a gapped track 16 high and a
// handle-shaped thumb 44 high that narrows while pressed or focused. Colours
// come from the theme when it paints. Dragging reports every value at once.
//
//   auto* slider = new CommonSlider(0.8, 1.4, scale, [](double v) { store(v); });

#include <QWidget>
#include <functional>

class StateLayer;

class CommonSlider final : public QWidget {
  Q_OBJECT
 public:
  CommonSlider(double minimum, double maximum, double value, std::function<void(double)> onChanged,
               QWidget* parent = nullptr);

  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] double minimum() const { return minimum_; }
  [[nodiscard]] double maximum() const { return maximum_; }
  // Shows a value without reporting it.
  void setValue(double value);
  // The value a pointer at `x` stands for (clamped to the range).
  [[nodiscard]] double valueAt(double x) const;
  // The thumb's centre for the current value.
  [[nodiscard]] double thumbX() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void report(double value);
  [[nodiscard]] double trackLeft() const;
  [[nodiscard]] double trackRight() const;

  double minimum_;
  double maximum_;
  double value_;
  std::function<void(double)> onChanged_;
  bool dragging_ = false;
  StateLayer* layer_;
};
