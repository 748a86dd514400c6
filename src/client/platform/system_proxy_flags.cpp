#include "platform/system_proxy.h"

namespace platform::system_proxy {

unsigned startFlags() { return flags::kDirect | flags::kProxy; }

unsigned stopFlags(unsigned current, std::optional<unsigned> beforeStart) {
  constexpr unsigned automatic = flags::kAutoProxyUrl | flags::kAutoDetect;
  // Anything automatic that was on before the client's proxy, or that the user
  // turned on while it was set.
  return flags::kDirect | ((current | beforeStart.value_or(0)) & automatic);
}

}  // namespace platform::system_proxy
