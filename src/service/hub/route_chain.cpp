/*
 * Turns one request into one response by trying the routes of a fixed table in order. A route that
 * matches method and first path segment and passes its own checks answers at once; otherwise it
 * leaves a refusal, and the highest-ranked refusal is sent once the table is exhausted. Start and
 * stop go to the shared child slot, logs come from the shared log ring, and ping returns the
 * string given at construction. Start and stop also ask the caller identity carried by the request
 * whether it still holds.
 */
#include "hub/route_chain.h"

#include <array>
#include <cctype>
#include <variant>

#include "hub/media_type.h"
#include "hub/start_params_reader.h"

namespace lumvik {

namespace {

constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowedStatus = 405;
constexpr int kUnsupportedMediaType = 415;

enum class RouteId { Ping, Start, Stop, Logs };

struct Route {
  RouteId id;
  std::string_view method;
  std::string_view word;
};

constexpr std::array<Route, 4> kRoutes{{
    {RouteId::Ping, "GET", "ping"},
    {RouteId::Start, "POST", "start"},
    {RouteId::Stop, "POST", "stop"},
    {RouteId::Logs, "GET", "logs"},
}};

// Why a route did not take a request; path refusals rank lowest, then method refusals, then
// every other refusal by its status.
struct Refusal {
  // Declaration order is the rank: ranksAbove compares these values, so reordering them changes
  // which refusal is sent.
  enum class Kind { Path, Method, Other } kind;
  HttpResponse response;
};

bool ranksAbove(const Refusal& a, const Refusal& b) {
  if (a.kind != b.kind) return a.kind > b.kind;
  // Equal refusals do not outrank each other, so the one found first stays.
  return a.kind == Refusal::Kind::Other && a.response.status > b.response.status;
}

HttpResponse text(int status, std::string body, std::string_view contentType = kTextContentType) {
  return HttpResponse{status, std::string(contentType), std::move(body)};
}

Refusal otherRefusal(int status, std::string body) {
  return Refusal{Refusal::Kind::Other, text(status, std::move(body))};
}

// The path of the target without its query: as sent, or for a target in absolute form
// ("http://127.0.0.1:47890/ping") the part from the first "/" after the authority.
std::string_view targetPath(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  const size_t schemeEnd = path.find("://");
  if (path.starts_with('/') || schemeEnd == std::string_view::npos || schemeEnd == 0) return path;
  for (const char c : path.substr(0, schemeEnd)) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return path;
  }
  const size_t slash = path.find('/', schemeEnd + 3);
  return slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
}

// The first path segment of the target: no query, no percent-decoding, one leading "/" dropped.
// A caller not identified at accept is never trusted; one that was must still be the same.
bool isAllowedCaller(const HttpRequest& request) {
  return request.caller != nullptr && request.caller->stillAllowed();
}

std::string_view firstSegment(std::string_view target) {
  std::string_view path = targetPath(target);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // "/start/now?x=1" gives "start": what follows the first segment plays no part in routing.
  return path.substr(0, path.find('/'));
}

}  // namespace

RouteChain::RouteChain(std::string allowedSha256, std::shared_ptr<ChildSlot> slot,
                       std::shared_ptr<LogRing> log, CallerCheck identifyCaller)
    : allowedSha256_(std::move(allowedSha256)),
      slot_(std::move(slot)),
      log_(std::move(log)),
      identifyCaller_(std::move(identifyCaller)) {}

std::shared_ptr<const CallerIdentity> RouteChain::identifyCaller(const ConnectionEndpoints& endpoints) const {
  // With no check installed nobody is identified, and handle then never starts or stops a program.
  return identifyCaller_ ? identifyCaller_(endpoints) : nullptr;
}

HttpResponse RouteChain::handle(const HttpRequest& request) const {
  const std::string_view segment = firstSegment(request.target);
  std::optional<Refusal> chosen;
  const auto refuse = [&](Refusal refusal) {
    if (!chosen || ranksAbove(refusal, *chosen)) chosen = std::move(refusal);
  };

  for (const Route& route : kRoutes) {
    if (request.method != route.method) {
      // GET /start is refused by path at ping and by method at start, so 405 outranks 404 and is
      // sent.
      refuse(Refusal{Refusal::Kind::Method, text(kMethodNotAllowedStatus, std::string(kMethodNotAllowed))});
      continue;
    }
    if (segment != route.word) {
      refuse(Refusal{Refusal::Kind::Path, HttpResponse{kNotFound, std::nullopt, {}}});
      continue;
    }
    switch (route.id) {
      case RouteId::Ping:
        return text(kOk, allowedSha256_);
      case RouteId::Logs:
        return text(kOk, log_->joined(), kLogsContentType);
      case RouteId::Stop:
        if (!isAllowedCaller(request)) {
          refuse(otherRefusal(kForbidden, std::string(kCallerNotAllowed)));
          continue;
        }
        return text(kOk, slot_->stopProcess());
      case RouteId::Start: {
        // A request without a content-type goes on; a value that is present and not JSON is
        // refused.
        if (const auto type = request.header("content-type"); type && !isJsonContentType(*type)) {
          refuse(otherRefusal(kUnsupportedMediaType, std::string(kUnsupportedContentType)));
          continue;
        }
        // Tested before parsing, because the body is incomplete when this is set.
        if (request.bodyReadError) {
          refuse(otherRefusal(kBadRequest, "Request body read error: " + *request.bodyReadError));
          continue;
        }
        auto params = readStartParams(request.body);
        if (auto* message = std::get_if<std::string>(&params)) {
          refuse(otherRefusal(kBadRequest, "Request body deserialize error: " + *message));
          continue;
        }
        // The caller check comes last, right before the start, so a malformed body gets 400
        // whoever sent it.
        if (!isAllowedCaller(request)) {
          refuse(otherRefusal(kForbidden, std::string(kCallerNotAllowed)));
          continue;
        }
        return text(kOk, slot_->handleStart(std::move(std::get<StartParams>(params))));
      }
    }
  }
  // Each pass of the loop either returns or refuses, so chosen is set here.
  return chosen->response;
}

}  // namespace lumvik
