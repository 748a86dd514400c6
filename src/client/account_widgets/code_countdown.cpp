/*
 * Counts down by chaining one-shot timers: each tick lowers the number, emits `changed` and starts
 * the next timer, until zero leaves none held.
 */
#include "account_widgets/code_countdown.h"

#include <chrono>

#include "common/one_shot_timers.h"
#include "state/global_state.h"

namespace {
constexpr std::chrono::seconds kTick{1};
}  // namespace

CodeCountdown::CodeCountdown(QObject* parent, OneShotTimers* timers)
    : QObject(parent), timers_(timers ? timers : &globalState().timers()) {}

CodeCountdown::~CodeCountdown() = default;

void CodeCountdown::start() {
  // Set before the signal, so a slot that reads `remaining()` already sees 60 and `running()` is
  // true.
  remaining_ = kSeconds;
  Q_EMIT changed();
  timer_ = timers_->start(kTick, [this] { tick(); });
}

void CodeCountdown::tick() {
  --remaining_;
  Q_EMIT changed();
  timer_ = remaining_ > 0 ? timers_->start(kTick, [this] { tick(); }) : nullptr;
}

QString CodeCountdown::label(int remaining, bool sending) {
  if (remaining > 0) return QString::number(remaining) + QLatin1Char('s');
  if (sending) return QStringLiteral("发送中...");
  return QStringLiteral("获取验证码");
}
