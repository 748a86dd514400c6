#pragma once

// ProxyRun: the one owner of the proxy's running state (stopped, starting,
// running, stopping). Every start, restart and stop of the proxy, whatever
// began it (the home's power button, the tray, the hot key, the dashboard,
// auto-run, a kernel that went away, the headless entry), goes through it:
// it is the only writer of proxyRunStateProvider(), of the notice that tells
// the user about that state, and of the one automatic restart a run earns.
//
// "running" is reached only by `reached`, which the controller calls after
// every step of the start answered that it worked; every other outcome of a
// start ends in `failed` or `lost`: stopped, the system proxy cleared, and
// the reason told in the user's language, in a notice that stays until the
// user dismisses it or the state changes. A newer request overtakes an older
// one: the older ends at its next step without touching the state.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "cells/cell.h"
#include "common/completer.h"
#include "models/common_message.h"
#include "state/message_queue.h"
#include "state/proxy_run_state.h"

// The step of the start chain that did not answer that it worked.
// `subscription`: the signed-in account had no subscription profile to run,
// and its import brought none.
enum class StartStep { kernel, initialise, noProfile, subscription, profile, listener };

struct StartFailure {
  StartStep step = StartStep::kernel;
  // In the words of the kernel, of the system or of the panel (the kernel's
  // own message, a file's error, the download's reason) or, where nothing
  // said why, in the user's language. Empty for a failed import that nothing
  // explained.
  QString detail;

  // What the user reads after "The proxy was not started: ".
  [[nodiscard]] QString reason() const;
  // The log's line (English), as the headless client ends on it.
  [[nodiscard]] QString logLine() const;
};

// Why the running proxy last stopped by itself, without being asked: its
// kernel could not be kept running. Empty until then, and again from the next
// start. The window has told the user already; the headless client, with
// nobody to tell, ends on it.
cells::Value<QString>& proxyStoppedByItselfProvider();

class ProxyRun {
 public:
  // `clearSystemProxy` clears the system's proxy setting (true when the
  // system took it).
  explicit ProxyRun(std::function<bool()> clearSystemProxy);
  ProxyRun(const ProxyRun&) = delete;
  ProxyRun& operator=(const ProxyRun&) = delete;
  ~ProxyRun();

  [[nodiscard]] ProxyRunState state() const { return proxyRunStateProvider().get(); }

  // A start asked for (a press, auto-run, the headless entry): starting, and
  // a new run earns its one automatic restart. Gives the request's number.
  std::uint64_t askStart();
  // The running proxy brought up again (its kernel went away, or is
  // restarted): starting until the kernel listens again.
  std::uint64_t askRestart();
  std::uint64_t askStop();
  // No newer request has overtaken `request`.
  [[nodiscard]] bool current(std::uint64_t request) const { return request == wanted_; }
  // Takes over from every request under way without changing the state; the
  // number to end the state with.
  std::uint64_t overtake() { return ++wanted_; }
  // A start or restart under way (none: the state is not starting).
  [[nodiscard]] bool restarting() const { return restart_; }

  // Every step of the start answered that it worked.
  void reached(std::uint64_t request);
  // The stop ended.
  void ended(std::uint64_t request);
  // A start failed at a step: stopped, the system proxy cleared, the reason
  // told with `again` (a start) where another try can help.
  void failed(std::uint64_t request, const StartFailure& failure, std::optional<MessageAction> again);
  // The running proxy could not be kept running (its kernel is lost for
  // good): stopped, the system proxy cleared, the user told with `again`, and
  // `why` left in proxyStoppedByItselfProvider() (the headless client ends on it).
  void lost(std::uint64_t request, const QString& why, MessageAction again);

  // One automatic restart per run of the proxy: true the first time.
  bool takeRestart();

  // A notice about the proxy's state as it is now: it goes when the state
  // changes (a held one is never shown over a state it no longer describes).
  void tell(const QString& text, std::optional<MessageAction> action = std::nullopt,
            MessageQueue::Stay stay = MessageQueue::Stay::briefly);

  // A notice that no kernel runs (it was lost while the proxy was off, or
  // could not be started): it stays until dismissed, and goes once a kernel
  // runs again or the state changes.
  void tellNoKernel(const QString& text, std::optional<MessageAction> action);
  // A kernel runs again: a notice that said none does goes.
  void kernelUp();

  // The notice about the proxy's state goes (the session it was told to has
  // ended); the state stays.
  void dropNotice();

  // Completes once no start is under way.
  QCoro::Task<> settled();

 private:
  void enter(ProxyRunState next);
  // Back to stopped without the kernel's listener: the loop, the start time,
  // the run's figures and the system proxy.
  void stopHere();

  std::function<bool()> clearSystemProxy_;
  // A notice that says there is no profile (or that the account's
  // subscription did not come) goes once a profile is chosen or the one in
  // force comes to hold another account's subscription.
  void watchProfile();

  std::uint64_t wanted_ = 0;
  bool restart_ = false;
  bool restartUsed_ = false;
  QString noticeId_;
  // The notice shown says that no profile could be run, or that the
  // account's subscription did not come.
  bool noticeNoProfile_ = false;
  // The notice shown says that no kernel runs.
  bool noticeNoKernel_ = false;
  Completer<void> startEnded_;
  cells::Scope scope_;
};
