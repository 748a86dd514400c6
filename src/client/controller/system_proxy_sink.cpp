/*
 * Holds the one process-wide sink, which starts out as the platform's own functions.
 */
#include "controller/system_proxy_sink.h"

#include "platform/system_proxy.h"

namespace {

SystemProxySink platformSink() { return {platform::system_proxy::start, platform::system_proxy::stop}; }

SystemProxySink& currentSink() {
  static SystemProxySink sink = platformSink();
  return sink;
}

}  // namespace

void setSystemProxySink(SystemProxySink sink) {
  // Calling an empty std::function throws, so a half-filled sink is replaced whole.
  if (!sink.start || !sink.stop) sink = platformSink();
  currentSink() = std::move(sink);
}

const SystemProxySink& systemProxySink() { return currentSink(); }
