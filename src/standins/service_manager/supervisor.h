#pragma once

#include <string>
#include <vector>

#include "service_registry.h"

namespace lumvik::manager {

// The part of the manager that stays with a started service: it starts the service program
// with the control channel, sends it the start, keeps its status, relays controls from later
// commands (over `listenFd`, a unix socket), and notices its end. Writes the outcome of the
// start ("STATUS ..." once running, "ERROR <code>" if it ended first) to `readyFd`.
// Returns when the service process has ended.
void superviseService(const ServiceRegistry& registry, const std::string& name,
                      const ServiceRecord& record, const std::vector<std::string>& arguments,
                      int listenFd, int readyFd);

}  // namespace lumvik::manager
