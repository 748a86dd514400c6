#pragma once

// The dashboard's floating button: starts and stops the proxy and, while it
// runs, widens to show how long it has run. Absent until the application is
// initialised and has a profile.

#include <QWidget>

class AnimationController;
class FloatingActionButton;

class StartButton final : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kUpdateDelay{300};

  explicit StartButton(QWidget* parent = nullptr);

  // The button's own idea of whether the proxy runs.
  [[nodiscard]] bool isStart() const { return isStart_; }
  [[nodiscard]] FloatingActionButton* button() const { return button_; }
  [[nodiscard]] double animationValue() const;
  // What a tap does: flip, animate, and ask the controller after the debounce.
  void handleSwitchStart();

 private:
  void updateController();
  void applyForm();

  bool isStart_ = false;
  FloatingActionButton* button_;
  AnimationController* controller_;
};
