#pragma once

// The one clock that drives every animation of the client. In the running
// application it ticks about every 16 ms while some ticker is active; tests
// switch it to manual and step it:
//
//   frameClock().setManual(true);
//   controller.forward();
//   frameClock().advance(100);   // one frame, 100 ms later
//   frameClock().pump(300);      // frames of 16 ms until 300 ms have passed

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class Ticker;

class FrameClock final : public QObject {
  Q_OBJECT
 public:
  // Milliseconds since the clock was made (manual: the stepped time).
  [[nodiscard]] double now() const;

  // Manual mode stops the timer; time moves only through advance() and pump().
  void setManual(bool manual);
  [[nodiscard]] bool isManual() const { return manual_; }
  // Manual mode: moves time on by `ms` and runs one frame.
  void advance(double ms);
  // Manual mode: frames of `step` ms until `ms` have passed.
  void pump(double ms, double step = 16);

  [[nodiscard]] int activeTickers() const;

 private:
  friend FrameClock& frameClock();
  friend class Ticker;
  FrameClock();
  void activate(Ticker* ticker);
  void frame();

  QElapsedTimer elapsed_;
  QTimer timer_;
  bool manual_ = false;
  double manualNow_ = 0;
  QList<QPointer<Ticker>> tickers_;
};

FrameClock& frameClock();

// Calls its callback once per frame with the milliseconds since start() while
// it is active. Owned by the widget or controller that animates.
class Ticker final : public QObject {
  Q_OBJECT
 public:
  Ticker(QObject* parent, std::function<void(double elapsedMs)> onTick);
  ~Ticker() override;

  void start();
  void stop();
  [[nodiscard]] bool isActive() const { return active_; }

 private:
  friend class FrameClock;
  std::function<void(double)> onTick_;
  double startedAt_ = 0;
  bool active_ = false;
};
