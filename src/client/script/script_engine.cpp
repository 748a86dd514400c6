#include "script/script_engine.h"

#include <QLibrary>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "base/url_safety.h"
#include "common/module_library.h"
#include "common/worker_result.h"
#include "script/runtime/script_runtime.h"
#include "script/script_fetch.h"

namespace {

// Worker threads get a large stack; the engine may use part of it.
constexpr unsigned kWorkerStackBytes = 16u * 1024 * 1024;

// Made after the engine has started, so it is gone (its work done) before the engine shuts down.
class ScriptPool final : public QThreadPool {
 public:
  ScriptPool() { setStackSize(kWorkerStackBytes); }
};

QThreadPool& scriptPool() {
  static ScriptPool pool;
  return pool;
}

struct Runtime {
  script::RuntimeReady ready = nullptr;
  script::RuntimeEvaluate evaluate = nullptr;
};

// The engine's module beside the program, loaded once and never unloaded; null
// when it cannot be loaded or its engine cannot start.
const Runtime* runtime() {
  static const Runtime loaded = [] {
    Runtime r;
    QLibrary library;
    if (!loadModuleBeside(library, QStringLiteral("norvale_script"))) return r;
    r.ready = reinterpret_cast<script::RuntimeReady>(library.resolve(script::kRuntimeReady));
    r.evaluate = reinterpret_cast<script::RuntimeEvaluate>(library.resolve(script::kRuntimeEvaluate));
    if (!r.ready || !r.evaluate || !r.ready()) r = {};
    return r;
  }();
  return loaded.evaluate ? &loaded : nullptr;
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

}  // namespace

std::string script::evaluationSource(const std::string& scriptContent, const std::string& configJson) {
  std::string source;
  source.reserve(scriptContent.size() + configJson.size() + 32);
  source += "      ";
  source += scriptContent;
  source += "\n      main(";
  source += configJson;
  source += ")\n    ";
  return source;
}

Json script::evaluateMain(const std::string& scriptContent, const Json& config, const ScriptLimits& limits,
                          const FetchFunction& fetch) {
  const auto* engine = runtime();
  if (!engine) throw ScriptError("The script engine could not start.");
  const std::string source =
      evaluationSource(scriptContent, config.dump(-1, ' ', false, Json::error_handler_t::replace));
  // The script's requests reach http and https addresses only.
  const FetchFunction checked = [&fetch](const FetchRequest& request, const FetchLimit& limit) {
    if (!isHttpUrl(request.url)) throw FetchError("fetch: only http and https addresses can be fetched");
    return fetch(request, limit);
  };
  Json result;
  std::string error;
  script::RuntimeCall call;
  call.source = &source;
  call.scriptLines = lineCount(scriptContent);
  call.limits = &limits;
  call.fetch = &checked;
  call.result = &result;
  call.error = &error;
  if (!engine->evaluate(call)) throw ScriptError(error);
  return result;
}

QCoro::Task<Json> handleEvaluate(QString scriptContent, Json config, ScriptLimits limits) {
  if (!config.contains("proxy-providers")) config["proxy-providers"] = Json::object();
  // The engine starts on this thread the first time.
  static_cast<void>(runtime());
  auto bridge = std::make_shared<ScriptFetchBridge>();
  FetchFunction fetch = bridge->fetchFunction();

  struct Outcome {
    Json value;
    std::exception_ptr error;
  };
  // Lambdas are made outside `co_await` expressions (GCC 12 destroys such temporaries twice).
  auto work = [content = scriptContent.toStdString(), config = std::move(config), limits, fetch]() -> Outcome {
    try {
      return {script::evaluateMain(content, config, limits, fetch), nullptr};
    } catch (...) {
      return {Json(), std::current_exception()};
    }
  };
  auto running = takeWorkerResult(QtConcurrent::run(&scriptPool(), std::move(work)));
  Outcome outcome = co_await std::move(running);
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(outcome.value);
}
