/*
 * Keeps the proxy's run state and the one notice that explains it to the user. Each request to
 * start, restart or stop enters its state and returns a number; the caller passes that number back
 * when its work ends, and an outcome whose number is no longer current is ignored. State changes
 * go through enter, which drops the old notice and completes the wait behind settled once a start
 * is over. A failed or lost run is first brought to stopped, and only then is the user told.
 */
#include "controller/proxy_run.h"

#include <utility>

#include "base/outside_text.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

namespace {

// An empty detail adds no brackets: "the kernel could not be started" with "exit 1" gives "the
// kernel could not be started (exit 1)".
QString withDetail(const char* what, const QString& detail) {
  return QString::fromLatin1(what) + (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QStringLiteral(")"));
}

}  // namespace

// The localised text for the user; logLine gives the fixed English counterpart for the log. The
// return after the switch serves only a value outside the listed steps.
QString StartFailure::reason() const {
  switch (step) {
    case StartStep::kernel:
      return AppLocalizations::current().proxyStartNoKernel(detail);
    case StartStep::initialise:
      return AppLocalizations::current().proxyStartNotInitialised(detail);
    case StartStep::noProfile:
      return AppLocalizations::current().nullProfileDesc();
    case StartStep::subscription:
      // What the panel, the download or the kernel said, bounded; the log has it whole.
      return detail.isEmpty() ? AppLocalizations::messageForKey(QStringLiteral("proxyStartNoSubscription"))
                              : message_text::sentence(QStringLiteral("proxyStartSubscriptionFailed"),
                                                       {outside_text::cut(detail)});
    case StartStep::profile:
      return AppLocalizations::current().proxyStartNotApplied(detail);
    case StartStep::listener:
      return detail.isEmpty() ? AppLocalizations::messageForKey(QStringLiteral("kernelRefusedListener")) : detail;
  }
  return detail;
}

QString StartFailure::logLine() const {
  switch (step) {
    case StartStep::kernel:
      return withDetail("the kernel could not be started", detail);
    case StartStep::initialise:
      return withDetail("the kernel could not be initialised", detail);
    case StartStep::noProfile:
      return QStringLiteral("there is no profile to run");
    case StartStep::subscription:
      return withDetail("the account's subscription could not be imported", detail);
    case StartStep::profile:
      return withDetail("the profile could not be applied", detail);
    case StartStep::listener:
      return withDetail("the kernel did not start its connection listener", detail);
  }
  return detail;
}

cells::Value<QString>& proxyStoppedByItselfProvider() {
  static cells::Value<QString> cell(QStringLiteral("proxyStoppedByItselfProvider"));
  return cell;
}

ProxyRun::ProxyRun(std::function<bool()> clearSystemProxy) : clearSystemProxy_(std::move(clearSystemProxy)) {
  // A new controller runs no proxy yet.
  proxyRunStateProvider().set(ProxyRunState::stopped);
  // No start is under way yet, so settled must return at once instead of waiting for a start that
  // may never come.
  startEnded_.complete();
  watchProfile();
}

void ProxyRun::watchProfile() {
  scope_.listen(currentProfileProvider(), [this](const std::optional<Profile>& previous, const std::optional<Profile>& next) {
    // "No profile" is no longer true: a profile was chosen, or the one in
    // force now holds the subscription of another account than before (the
    // signed-in account's own import replaced another account's).
    const bool chosen = next && (!previous || previous->id != next->id || previous->owner != next->owner);
    if (chosen && noticeNoProfile_) dropNotice();
  });
}

// Completing the wait releases a coroutine still suspended in settled, which would otherwise never
// resume.
ProxyRun::~ProxyRun() {
  globalState().cancelNotifier(noticeId_);
  startEnded_.complete();
}

void ProxyRun::enter(ProxyRunState next) {
  const ProxyRunState previous = state();
  // What the user was told described the state that ends now.
  dropNotice();
  // A new wait begins only when the state was not starting before. A second start or a restart
  // during a start keeps the old completer, so those already waiting go on until the last of them
  // ends.
  if (next == ProxyRunState::starting && previous != ProxyRunState::starting) startEnded_ = Completer<void>();
  if (next != ProxyRunState::starting) startEnded_.complete();
  if (next != previous)
    commonPrint().log(QStringLiteral("proxy ") + proxyRunStateName(previous) + QStringLiteral(" -> ") +
                      proxyRunStateName(next));
  proxyRunStateProvider().set(next);
}

std::uint64_t ProxyRun::askStart() {
  restart_ = false;
  // Only a start that was asked for gives the run its one automatic restart back; askRestart
  // leaves the flag alone, so a kernel that keeps failing is not restarted endlessly.
  restartUsed_ = false;
  if (!proxyStoppedByItselfProvider().value().isEmpty()) proxyStoppedByItselfProvider().set(QString());
  enter(ProxyRunState::starting);
  // The new number makes the earlier ones out of date, so a late reached, ended, failed or lost
  // from an overtaken request changes nothing.
  return ++wanted_;
}

std::uint64_t ProxyRun::askRestart() {
  restart_ = true;
  // Nothing listens until the kernel brought up again does: the loop's
  // requests would wait for a kernel that is gone. The start time stays.
  globalState().stopUpdateTasks();
  enter(ProxyRunState::starting);
  return ++wanted_;
}

std::uint64_t ProxyRun::askStop() {
  restart_ = false;
  enter(ProxyRunState::stopping);
  return ++wanted_;
}

void ProxyRun::reached(std::uint64_t request) {
  if (!current(request)) return;
  restart_ = false;
  enter(ProxyRunState::running);
}

void ProxyRun::ended(std::uint64_t request) {
  if (!current(request)) return;
  enter(ProxyRunState::stopped);
}

// Takes no request number and does not test one: failed and lost do that before they call it.
void ProxyRun::stopHere() {
  auto& global = globalState();
  global.proxyStartedAt.reset();
  global.stopUpdateTasks();
  // The figures of a run that ended.
  trafficsProvider().clear();
  totalTrafficProvider().set(Traffic{});
  runTimeProvider().set(std::nullopt);
  restart_ = false;
  enter(ProxyRunState::stopped);
  // The listener that follows the state clears it too; clearing twice is harmless.
  if (clearSystemProxy_ && !clearSystemProxy_())
    commonPrint().log(QStringLiteral("the system did not take the cleared proxy setting"), LogLevel::warning);
}

void ProxyRun::failed(std::uint64_t request, const StartFailure& failure, std::optional<MessageAction> again) {
  if (!current(request)) return;
  commonPrint().log(QStringLiteral("the proxy was not started: ") + failure.logLine(), LogLevel::warning);
  stopHere();
  // Has to follow stopHere, because entering stopped drops whatever notice is shown.
  tell(message_text::ended(AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) + failure.reason()),
       std::move(again),
       MessageQueue::Stay::untilDismissed);
  // Set after tell, which clears both flags through dropNotice. It marks the notice as one that
  // watchProfile may withdraw once a profile is chosen.
  noticeNoProfile_ = failure.step == StartStep::noProfile || failure.step == StartStep::subscription;
}

void ProxyRun::lost(std::uint64_t request, const QString& why, MessageAction again) {
  if (!current(request)) return;
  commonPrint().log(QStringLiteral("proxy stopped: ") + why, LogLevel::warning);
  stopHere();
  // Set after stopHere, so whoever follows this cell finds the run already stopped; askStart
  // empties it again.
  proxyStoppedByItselfProvider().set(why);
  tell(AppLocalizations::messageForKey(QStringLiteral("kernelLost")), std::move(again),
       MessageQueue::Stay::untilDismissed);
}

// Answers true once and false from then on, until askStart resets the flag: the caller that gets
// true has used up the restart.
bool ProxyRun::takeRestart() {
  if (restartUsed_) return false;
  restartUsed_ = true;
  return true;
}

void ProxyRun::tell(const QString& text, std::optional<MessageAction> action, MessageQueue::Stay stay) {
  dropNotice();
  noticeId_ = globalState().showNotifier(text, std::move(action), stay);
}

void ProxyRun::tellNoKernel(const QString& text, std::optional<MessageAction> action) {
  tell(text, std::move(action), MessageQueue::Stay::untilDismissed);
  // Set after tell for the same reason as in failed; it lets kernelUp withdraw this notice and
  // leave others standing.
  noticeNoKernel_ = true;
}

void ProxyRun::kernelUp() {
  if (noticeNoKernel_) dropNotice();
}

void ProxyRun::dropNotice() {
  noticeNoProfile_ = false;
  noticeNoKernel_ = false;
  // The id is emptied as it is handed over, so dropping again does not cancel the same notice
  // twice.
  globalState().cancelNotifier(std::exchange(noticeId_, QString()));
}

QCoro::Task<> ProxyRun::settled() {
  // The copy stays with the start that was under way at the call, even if enter puts a new
  // completer in the member or the object is destroyed during the wait.
  const Completer<void> ended = startEnded_;
  co_await ended.future();
}
