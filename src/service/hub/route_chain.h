#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hub/http_message.h"
#include "process/child_slot.h"
#include "process/log_ring.h"

namespace lumvik {

// Identifies the peer of a newly accepted connection: an identity when it is the program
// allowed to start and stop programs, nothing otherwise.
using CallerCheck = std::function<std::shared_ptr<const CallerIdentity>(const ConnectionEndpoints&)>;

inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";
inline constexpr std::string_view kLogsContentType = "text/plain";
inline constexpr std::string_view kMethodNotAllowed = "HTTP method not allowed";
inline constexpr std::string_view kUnsupportedContentType =
    "The request's content-type is not supported";
inline constexpr std::string_view kCallerNotAllowed =
    "Only the client program installed beside the helper service may start or stop programs";

// The control API's routes, tried in order: GET /ping, POST /start, POST /stop, GET /logs.
// Every request gets a response; the chain keeps no state of its own.
class RouteChain {
 public:
  RouteChain(std::string allowedSha256, std::shared_ptr<ChildSlot> slot,
             std::shared_ptr<LogRing> log, CallerCheck identifyCaller);

  [[nodiscard]] HttpResponse handle(const HttpRequest& request) const;

  // Run once per connection, when it is accepted; the result goes with each of its requests.
  [[nodiscard]] std::shared_ptr<const CallerIdentity> identifyCaller(
      const ConnectionEndpoints& endpoints) const;

 private:
  std::string allowedSha256_;
  std::shared_ptr<ChildSlot> slot_;
  std::shared_ptr<LogRing> log_;
  CallerCheck identifyCaller_;
};

}  // namespace lumvik
