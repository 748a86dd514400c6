#pragma once

#include <QPointer>
#include <QWidget>

// Stops painting the main window while it is hidden. A pause request takes
// effect 5 s after the first one (later requests within those 5 s neither count
// nor extend the wait); any resume cancels a pending pause and paints again.
class Render {
 public:
  static constexpr std::chrono::milliseconds kPauseDelay{5000};

  Render(const Render&) = delete;
  Render& operator=(const Render&) = delete;

  void pause();
  void resume();
  // Paints for 5 s, then pauses again.
  void active();

  [[nodiscard]] bool isPaused() const { return paused_; }
  // The window whose painting is switched; set by the window set-up.
  void setTarget(QWidget* widget) { target_ = widget; }

 private:
  friend Render& render();
  Render() = default;
  void enterPause();

  bool paused_ = false;
  // What painting was before the pause, put back on resume.
  bool savedUpdatesEnabled_ = true;
  QPointer<QWidget> target_;
};

Render& render();
