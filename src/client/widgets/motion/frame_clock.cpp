/*
 * Drives tickers from one time source, either a running timer or a hand-stepped time.
 * Ticker::start() stamps the ticker with now(), then activate() lists it and wakes the timer. Each
 * timeout, or each advance() in manual mode, enters frame(), which passes active tickers their
 * elapsed milliseconds and afterwards drops the inactive ones. Ticker::stop() only clears a flag,
 * so the entry stays listed until a frame removes it.
 */
#include "widgets/motion/frame_clock.h"

#include <algorithm>
#include <cmath>

#include "widgets/theme/metrics.h"

FrameClock::FrameClock() {
  elapsed_.start();
  timer_.setInterval(metrics::kFrameInterval);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &FrameClock::frame);
}

FrameClock& frameClock() {
  static auto* clock = new FrameClock();  // lives for the whole process
  return *clock;
}

double FrameClock::now() const {
  return manual_ ? manualNow_ : static_cast<double>(elapsed_.nsecsElapsed()) / 1e6;
}

void FrameClock::setManual(bool manual) {
  if (manual == manual_) return;
  // Whole milliseconds, so that stepped times add up exactly.
  manualNow_ = std::ceil(now());
  // Set only after now() has read the old source: 12.3 ms on the running clock becomes 13 in
  // manual mode.
  manual_ = manual;
  if (manual_) {
    timer_.stop();
  } else if (activeTickers() > 0) {
    timer_.start();
  }
}

void FrameClock::advance(double ms) {
  if (!manual_) return;
  // A negative step counts as 0; the frame still runs.
  manualNow_ += std::max(0.0, ms);
  frame();
}

void FrameClock::pump(double ms, double step) {
  if (!manual_ || step <= 0) return;
  double left = ms;
  while (left > 0) {
    // The last frame takes the remainder: 300 ms in steps of 16 gives 18 full frames and one of
    // 12.
    const double d = std::min(step, left);
    advance(d);
    left -= d;
  }
}

int FrameClock::activeTickers() const {
  return static_cast<int>(std::count_if(tickers_.begin(), tickers_.end(),
                                        [](const QPointer<Ticker>& t) { return t && t->active_; }));
}

void FrameClock::activate(Ticker* ticker) {
  // A ticker stopped and restarted between frames is still listed; a second entry would call it
  // twice per frame.
  if (!tickers_.contains(ticker)) tickers_.append(ticker);
  if (!manual_ && !timer_.isActive()) timer_.start();
}

void FrameClock::frame() {
  const double t = now();
  // Tickers may start, stop or delete tickers while they run: work on a copy.
  const auto current = tickers_;
  for (const auto& ticker : current) {
    // Checked again here because an earlier callback in this loop may have stopped or deleted this
    // ticker.
    if (ticker && ticker->active_) ticker->onTick_(t - ticker->startedAt_);
  }
  tickers_.removeIf([](const QPointer<Ticker>& ticker) { return !ticker || !ticker->active_; });
  if (tickers_.isEmpty()) timer_.stop();
}

Ticker::Ticker(QObject* parent, std::function<void(double)> onTick) : QObject(parent), onTick_(std::move(onTick)) {}

Ticker::~Ticker() { active_ = false; }

void Ticker::start() {
  startedAt_ = frameClock().now();
  active_ = true;
  frameClock().activate(this);
}

void Ticker::stop() { active_ = false; }
