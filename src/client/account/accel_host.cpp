/*
 * Keeps the one installed host pointer in a function-local static, null until set.
 */
#include "account/accel_host.h"

namespace {
AccelHost*& installed() {
  static AccelHost* host = nullptr;
  return host;
}
}  // namespace

AccelHost* accelHost() { return installed(); }
void setAccelHost(AccelHost* host) { installed() = host; }
