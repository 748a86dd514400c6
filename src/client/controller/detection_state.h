#pragma once

// The public IP address and its country as seen through the current route, for
// the dashboard's network-detection card: looked up debounced, only after
// start-up, a newer lookup cancelling an older one, and skipped when nothing can
// have changed (the proxy was and is off and the address is known).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "cells/cell.h"
#include "common/cancel_token.h"
#include "common/one_shot_timers.h"
#include "models/result.h"
#include "models/view_models.h"

class DetectionState {
 public:
  using Lookup = std::function<QCoro::Task<Result<IpInfo>>(std::shared_ptr<CancelToken>)>;
  static constexpr std::chrono::milliseconds kCheckDebounce{1200};
  static constexpr std::chrono::milliseconds kEmptyResultDelay{300};

  // `lookup` empty: the client's lookup services (Request::checkIp).
  explicit DetectionState(Lookup lookup = {});
  ~DetectionState() { *alive_ = false; }
  DetectionState(const DetectionState&) = delete;
  DetectionState& operator=(const DetectionState&) = delete;

  // A lookup when the card has nothing to show and none is pending.
  void tryStartCheck();
  // Schedules a lookup 1200 ms after the last call.
  void startCheck();
  QCoro::Task<> checkIp();

  [[nodiscard]] cells::Value<NetworkDetectionState>& detectionNotifier() { return notifier_; }
  [[nodiscard]] const NetworkDetectionState& value() { return notifier_.value(); }

 private:
  void clearSetTimeoutTimer();

  Lookup lookup_;
  std::optional<bool> lastStartedFlag_;
  std::unique_ptr<PendingTimer> emptyResultTimer_;
  std::shared_ptr<CancelToken> lookupCancelToken_;
  cells::Value<NetworkDetectionState> notifier_{QStringLiteral("detectionNotifier"),
                                                NetworkDetectionState{true, std::nullopt}};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

DetectionState& detectionState();
