#pragma once

// The e-mail code button's countdown of the registration and password reset
// pages: 60 seconds after a code was sent, once a second, for as long as its
// page lives. The label follows the pages' rule: the seconds left followed by
// "s" while counting, "发送中..." while a request runs, else "获取验证码".

#include <QObject>
#include <QString>
#include <memory>

class OneShotTimers;
class PendingTimer;

class CodeCountdown final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSeconds = 60;

  // `timers`: null for the global state's.
  explicit CodeCountdown(QObject* parent = nullptr, OneShotTimers* timers = nullptr);
  ~CodeCountdown() override;

  void start();
  [[nodiscard]] int remaining() const { return remaining_; }
  [[nodiscard]] bool running() const { return remaining_ > 0; }

  // The button is inert while sending or counting down.
  [[nodiscard]] static QString label(int remaining, bool sending);
  [[nodiscard]] static bool enabled(int remaining, bool sending) { return remaining <= 0 && !sending; }

 Q_SIGNALS:
  void changed();

 private:
  void tick();

  OneShotTimers* timers_;
  int remaining_ = 0;
  std::unique_ptr<PendingTimer> timer_;
};
