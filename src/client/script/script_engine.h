#pragma once

// Runs a user's configuration script: the script defines `main`, which takes the
// configuration and gives the new one (an object, or a promise of one when
// `main` is async). Every evaluation gets a runtime of its own on a worker
// thread, stopped when it runs past its time limit. The script's `fetch`
// reaches `http` and `https` addresses only.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/json_io.h"

// Why an evaluation failed, as the engine's module reports it. The client words
// it for the user (handleEvaluate); the module runs on a worker thread and
// speaks no language of its own.
struct ScriptFailure {
  enum class Kind {
    // The engine could not start (module missing, context not made).
    engineDown,
    // The script threw, or main's promise was rejected: `thrown` is the
    // engine's text for the value (a syntax error, "ReferenceError: …").
    threw,
    // main gave something other than an object: `returned` says what.
    notObject,
    // main gave an object that JSON cannot hold.
    notJson,
    // main's promise never settled.
    neverSettled,
    timeLimit,
    memoryLimit,
    // The engine itself ran out of memory before the script's limit.
    engineOutOfMemory,
    // Stopped from outside (the client is ending).
    stopped,
    // The engine gave no reason.
    failed,
  };
  enum class Returned { null, undefined, array, function, object, string, number, boolean, other };

  Kind kind = Kind::failed;
  std::string thrown;
  // The script's line the exception came from, 0 when it is not the script's.
  int line = 0;
  Returned returned = Returned::other;
};

// A failed evaluation. Thrown by handleEvaluate, what() is the reason in the
// user's language; thrown by evaluateMain (a worker thread), it is the
// engine's own text or the failure's kind, for logs.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(ScriptFailure failure, const std::string& text)
      : std::runtime_error(text), failure_(std::move(failure)) {}
  [[nodiscard]] const ScriptFailure& failure() const { return failure_; }

 private:
  ScriptFailure failure_;
};

struct ScriptLimits {
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{30'000};
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{256} * 1024 * 1024;

  // The whole evaluation, fetches included.
  std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
  // What the script's objects, texts and buffers may hold at once.
  std::size_t memoryLimit = kDefaultMemoryLimit;
  // Built-ins that can pass the limit in one step are measured before they
  // run. Off only where that measuring itself is measured (a benchmark's
  // baseline); the memory is still looked at between steps.
  bool measureSteps = true;
  // When given: set from any thread once the result is no longer wanted, and
  // the evaluation stops (as stopped from outside) within a moment.
  std::shared_ptr<const std::atomic<bool>> stop;
};

using HttpHeaders = std::vector<std::pair<QString, QString>>;

struct FetchRequest {
  QString url;
  QString method = QStringLiteral("GET");
  HttpHeaders headers;
  std::optional<QByteArray> body;
};

struct FetchResponse {
  int status = 0;
  QString statusText;
  QString url;
  HttpHeaders headers;
  QByteArray body;
};

// A failed transfer; its text becomes the script's TypeError.
class FetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FetchLimit {
  std::chrono::steady_clock::time_point deadline;
  // True once the evaluation is being stopped (time limit or process exit).
  std::function<bool()> stopped;
};

// Carries out one request of a script's `fetch` on the evaluation's thread and
// gives up at the limit. Refuses any address but `http` and `https` itself.
// Throws FetchError.
using FetchFunction = std::function<FetchResponse(const FetchRequest& request, const FetchLimit& limit)>;

namespace script {

// The text evaluated: the script, then a call of `main` with the configuration's
// JSON text, whose value is the evaluation's result.
[[nodiscard]] std::string evaluationSource(const std::string& scriptContent, const std::string& configJson);

// Evaluates on the calling thread with a runtime of its own, bound to that
// thread; the thread needs a stack of at least 8 MiB. Gives the object `main`
// returned, or the value its promise fulfilled with. Throws ScriptError.
[[nodiscard]] Json evaluateMain(const std::string& scriptContent, const Json& config, const ScriptLimits& limits,
                                const FetchFunction& fetch);

}  // namespace script

// The configuration rewritten by the script. The configuration gets an empty
// "proxy-providers" map when it has none. Evaluates on a worker thread; the
// script's requests go through the client's HTTP client on the calling thread,
// which stays free meanwhile. Throws ScriptError.
[[nodiscard]] QCoro::Task<Json> handleEvaluate(QString scriptContent, Json config, ScriptLimits limits = {});
