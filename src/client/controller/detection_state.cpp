/*
 * Runs the public-IP check behind one observable state. Requests pass through the shared debouncer
 * into checkIp(), which publishes a loading state, awaits the lookup and then publishes what came
 * back. The deferred callbacks and the coroutine keep their own copy of alive_, which the
 * destructor turns false, and test it before they touch the object again.
 */
#include "controller/detection_state.h"

#include "common/debouncer.h"
#include "common/detached.h"
#include "common/request.h"
#include "state/global_state.h"

DetectionState& detectionState() {
  static DetectionState instance;
  return instance;
}

DetectionState::DetectionState(Lookup lookup) : lookup_(std::move(lookup)) {
  if (!lookup_) lookup_ = [](std::shared_ptr<CancelToken> token) { return request().checkIp(std::move(token)); };
}

void DetectionState::tryStartCheck() {
  const auto& state = notifier_.value();
  if (!state.isLoading && !state.ipInfo) startCheck();
}

void DetectionState::startCheck() {
  const auto alive = alive_;
  debouncer().call(
      FunctionTag::checkIp,
      [this, alive] {
        if (*alive) runDetached(checkIp(), QStringLiteral("IP check"));
      },
      kCheckDebounce);
}

void DetectionState::clearSetTimeoutTimer() { emptyResultTimer_.reset(); }

QCoro::Task<> DetectionState::checkIp() {
  const auto& global = globalState();
  if (!global.appState.isInit) co_return;
  const bool started = global.appState.runTime.has_value();
  // lastStartedFlag_ is empty until a check has got past this line, and an empty optional does not
  // equal false, so the first check is not skipped here.
  if (lastStartedFlag_ == false && !started && notifier_.value().ipInfo) co_return;
  clearSetTimeoutTimer();
  notifier_.set({true, std::nullopt});
  lastStartedFlag_ = started;
  if (lookupCancelToken_) {
    lookupCancelToken_->cancel();
    lookupCancelToken_.reset();
  }
  lookupCancelToken_ = CancelToken::create();
  const auto alive = alive_;
  auto lookup = lookup_(lookupCancelToken_);
  const Result<IpInfo> result = co_await std::move(lookup);
  if (!*alive) co_return;
  if (result.isError()) {
    // A newer lookup settles the state.
    notifier_.set({true, std::nullopt});
    co_return;
  }
  if (!result.data) {
    clearSetTimeoutTimer();
    // Loading stays shown for another 300 ms; a check that starts within that time resets the
    // timer, so this empty result cannot overwrite its loading state.
    emptyResultTimer_ = globalState().timers().start(kEmptyResultDelay, [this, alive] {
      if (!*alive) return;
      emptyResultTimer_.reset();
      notifier_.set({false, std::nullopt});
    });
    co_return;
  }
  notifier_.set({false, result.data});
}
