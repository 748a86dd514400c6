#pragma once

// Runs a user's configuration script: the script defines `main`, which takes the
// configuration and gives the new one (an object, or a promise of one when
// `main` is async). Every evaluation gets a runtime of its own on a worker
// thread, stopped when it runs past its time limit. The script's `fetch`
// reaches `http` and `https` addresses only.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/json_io.h"

// The engine's error text: a syntax error, an exception, no `main`, a result that
// is not an object, or a script stopped at its time or memory limit.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
// gives up at the limit. Only ever asked for `http` and `https` addresses.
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
