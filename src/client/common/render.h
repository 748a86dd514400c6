#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

// Stops painting the main window while it is out of sight (hidden or
// minimised). A pause request takes effect 5 s after the first one (later
// requests within those 5 s neither count nor extend the wait), and only when
// the window is out of sight at that moment: a window in view, focused or
// not, draws every change whoever asked for the pause (a tray action, a blur).
// Any resume cancels a pending pause and paints again, and so does the window
// coming into view by any way (shown, restored).
class Render {
 public:
  static constexpr std::chrono::milliseconds kPauseDelay{5000};

  Render(const Render&) = delete;
  Render& operator=(const Render&) = delete;
  ~Render();

  void pause();
  void resume();
  // Paints for 5 s, then pauses again if the window is out of sight by then.
  void active();

  [[nodiscard]] bool isPaused() const { return paused_; }
  // The window whose painting is switched; set by the window set-up.
  void setTarget(QWidget* widget);
  // Whether `window` shows on the screen: shown and not minimised.
  [[nodiscard]] static bool inView(const QWidget& window);

 private:
  friend Render& render();
  class Watch;
  Render();
  void enterPause();

  bool paused_ = false;
  // What painting was before the pause, put back on resume.
  bool savedUpdatesEnabled_ = true;
  QPointer<QWidget> target_;
  // Resumes as the target comes into view.
  std::unique_ptr<Watch> watch_;
};

Render& render();
