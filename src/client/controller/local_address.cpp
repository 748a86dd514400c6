/*
 * Turns a one-shot timer into an awaitable pause between blanking the shown address and looking up
 * the new one, so that readers see no address meanwhile instead of a stale one.
 */
#include "controller/local_address.h"

#include "common/completer.h"
#include "common/one_shot_timers.h"
#include "common/utils.h"
#include "providers/app_state_cells.h"

QCoro::Task<> updateLocalIp(LocalAddressOptions options) {
  OneShotTimers& timers = options.timers ? *options.timers : eventLoopTimers();
  const auto lookup = options.lookup ? options.lookup : [] { return Utils::getLocalIpAddress(); };
  localIpProvider().set(std::nullopt);
  Completer<bool> settled;
  auto pause = timers.start(options.settle, [settled]() mutable { settled.complete(true); });
  co_await settled.future();
  localIpProvider().set(lookup());
}
