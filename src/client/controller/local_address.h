#pragma once

// The local network address shown on the dashboard, refreshed after a
// connectivity change.

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include <QString>

class OneShotTimers;

struct LocalAddressOptions {
  std::chrono::milliseconds settle{300};
  // Default: the event loop's timers and Utils::getLocalIpAddress.
  OneShotTimers* timers = nullptr;
  std::function<QString()> lookup;
};

// Clears the address, waits for the network to settle, then stores the new one.
QCoro::Task<> updateLocalIp(LocalAddressOptions options = {});
