#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hub/http_message.h"
#include "process/child_slot.h"
#include "process/log_ring.h"

namespace lumvik {

// Decides whether the peer of a connection may start and stop programs.
using CallerCheck = std::function<bool(const ConnectionEndpoints&)>;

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
             std::shared_ptr<LogRing> log, CallerCheck isAllowedCaller);

  [[nodiscard]] HttpResponse handle(const HttpRequest& request) const;

 private:
  std::string allowedSha256_;
  std::shared_ptr<ChildSlot> slot_;
  std::shared_ptr<LogRing> log_;
  CallerCheck isAllowedCaller_;
};

}  // namespace lumvik
