#pragma once

// The row controls: the switch, the toggleable radio button with its group,
// and the circular check box.

#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AnimationController;
class QPainter;

// A Material switch; moving it calls onChanged with the new value. The owner
// sets the value again (the switch does not change by itself).
class CommonSwitch final : public QWidget {
  Q_OBJECT
 public:
  CommonSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  void setValue(bool value);
  [[nodiscard]] bool value() const { return value_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Passes the opposite of the shown value to the owner (a click or a key).
  void askToggle();

  bool value_;
  std::function<void(bool)> onChanged_;
  AnimationController* position_;
  class StateLayer* layer_;
};

// The group value and change handler of the radio buttons inside it.
class RadioGroupBox final : public QWidget {
  Q_OBJECT
 public:
  // onChanged gets the new value, or an invalid QVariant when the selected radio is switched off.
  RadioGroupBox(QVariant groupValue, std::function<void(const QVariant&)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] const QVariant& groupValue() const { return groupValue_; }
  void setGroupValue(const QVariant& value);
  void change(const QVariant& value);
  [[nodiscard]] static RadioGroupBox* of(const QWidget* widget);

 private:
  QVariant groupValue_;
  std::function<void(const QVariant&)> onChanged_;
};

// A toggleable radio button for `value`; its group is the nearest RadioGroupBox.
class CommonRadio final : public QWidget {
  Q_OBJECT
 public:
  explicit CommonRadio(QVariant value, QWidget* parent = nullptr);
  [[nodiscard]] bool isSelected() const;
  // Selects, or switches off when already selected.
  void toggle();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QVariant value_;
  class StateLayer* layer_;
};

// A circular check box.
class CommonCheckBox final : public QWidget {
  Q_OBJECT
 public:
  CommonCheckBox(std::optional<bool> value, std::function<void(std::optional<bool>)> onChanged,
                 QWidget* parent = nullptr);
  void setValue(std::optional<bool> value);
  [[nodiscard]] std::optional<bool> value() const { return value_; }
  QSize sizeHint() const override;
  // Paints a check box of `value` in `rect` (also used by painted lists).
  static void paint(class QPainter& painter, const QRectF& rect, bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<bool> value_;
  std::function<void(std::optional<bool>)> onChanged_;
  class StateLayer* layer_;
};

// A thin horizontal line in the outline-variant colour.
class Divider final : public QWidget {
  Q_OBJECT
 public:
  explicit Divider(int indent = 0, int endIndent = 0, bool transparent = false, int height = 1,
                   QWidget* parent = nullptr);
  // The line drawn by painted lists, along the top of `rect`.
  static void paintAt(QPainter& painter, const QRectF& rect);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int indent_;
  int endIndent_;
  bool transparent_;
};
