/*
 * Evaluates a script's `main` over a configuration through an engine module loaded at run time,
 * and turns a failed evaluation into a ScriptError. handleEvaluate loads the module, hands
 * evaluateMain to a thread pool kept for scripts and awaits the outcome; evaluateMain joins the
 * script and the configuration into one source text and passes it through the module's C entry. A
 * failure travels as a ScriptFailure and is worded twice: in English on the worker thread for
 * logs, then in the user's language after the await. The loaded module and the pool are function
 * statics shared by every evaluation.
 */
#include "script/script_engine.h"

#include <QLibrary>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "base/outside_text.h"
#include "common/module_library.h"
#include "common/print.h"
#include "common/worker_result.h"
#include "l10n/reason_texts.h"
#include "script/runtime/script_runtime.h"
#include "script/script_fetch.h"

namespace {

// Worker threads get a large stack; the engine may use part of it.
constexpr unsigned kWorkerStackBytes = 16u * 1024 * 1024;

// Made after the engine has started, so it is gone (its work done) before the engine shuts down.
class ScriptPool final : public QThreadPool {
 public:
  // Set in the constructor because the size applies only to threads created afterwards. It is
  // twice the 8 MiB that evaluateMain asks for.
  ScriptPool() { setStackSize(kWorkerStackBytes); }
};

// Function statics are destroyed in the reverse order of their construction, so the first call
// here has to come after the first runtime() call, as it does in handleEvaluate.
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
  // The initializer runs once even when threads race for it, and a failed attempt is kept too:
  // later calls give null without trying again.
  static const Runtime loaded = [] {
    Runtime r;
    // Destroying a QLibrary does not unload the library, so the resolved pointers outlive this
    // local.
    QLibrary library;
    if (!loadModuleBeside(library, QStringLiteral("norvale_script"))) return r;
    r.ready = reinterpret_cast<script::RuntimeReady>(library.resolve(script::kRuntimeReady));
    r.evaluate = reinterpret_cast<script::RuntimeEvaluate>(library.resolve(script::kRuntimeEvaluate));
    // ready() is called only when both names resolved. Any failure clears both pointers, so
    // testing `evaluate` alone is enough below.
    if (!r.ready || !r.evaluate || !r.ready()) r = {};
    return r;
  }();
  return loaded.evaluate ? &loaded : nullptr;
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

ScriptFailure failureOfKind(ScriptFailure::Kind kind) {
  ScriptFailure failure;
  failure.kind = kind;
  return failure;
}

// For logs on the worker thread: the script's own words, or the kind.
std::string logText(const ScriptFailure& failure) {
  using Kind = ScriptFailure::Kind;
  switch (failure.kind) {
    case Kind::threw:
      return failure.line > 0 ? failure.thrown + " (line " + std::to_string(failure.line) + ")" : failure.thrown;
    case Kind::engineDown:
      return "script engine not started";
    case Kind::notObject:
      return "main returned no object";
    case Kind::notJson:
      return "main returned no JSON object";
    case Kind::neverSettled:
      return "main's promise never settled";
    case Kind::timeLimit:
      return "script time limit reached";
    case Kind::memoryLimit:
      return "script memory limit reached";
    case Kind::engineOutOfMemory:
      return "script engine out of memory";
    case Kind::stopped:
      return "script stopped";
    case Kind::failed:
      break;
  }
  return "script failed";
}

QString returnedText(ScriptFailure::Returned returned) {
  using Returned = ScriptFailure::Returned;
  switch (returned) {
    case Returned::null:
      return reason_texts::scriptReturnedNull();
    case Returned::undefined:
      return reason_texts::scriptReturnedUndefined();
    case Returned::array:
      return reason_texts::scriptReturnedArray();
    case Returned::function:
      return reason_texts::scriptReturnedFunction();
    case Returned::object:
      return reason_texts::scriptReturnedObject();
    case Returned::string:
      return reason_texts::scriptReturnedString();
    case Returned::number:
      return reason_texts::scriptReturnedNumber();
    case Returned::boolean:
      return reason_texts::scriptReturnedBoolean();
    case Returned::other:
      break;
  }
  return reason_texts::scriptReturnedOther();
}

// Why the evaluation failed, in the user's language (interface thread).
QString toldText(const ScriptFailure& failure, const ScriptLimits& limits) {
  using Kind = ScriptFailure::Kind;
  switch (failure.kind) {
    case Kind::threw: {
      // What the script threw, of any length, as a reason quotes it.
      const QString thrown = QString::fromStdString(failure.thrown);
      return failure.line > 0 ? reason_texts::scriptThrewAtLine(thrown, failure.line) : outside_text::cut(thrown);
    }
    case Kind::engineDown:
      return reason_texts::scriptEngineDown();
    case Kind::notObject:
      return reason_texts::scriptNotObject(returnedText(failure.returned));
    case Kind::notJson:
      return reason_texts::scriptNotJson();
    case Kind::neverSettled:
      return reason_texts::scriptNeverSettled();
    case Kind::timeLimit:
      // Milliseconds become seconds as a double, so fractions survive: 1500 gives 1.5.
      return reason_texts::scriptTimeLimit(static_cast<double>(limits.timeLimit.count()) / 1000.0);
    case Kind::memoryLimit:
      return reason_texts::scriptMemoryLimit(static_cast<qint64>(limits.memoryLimit));
    case Kind::engineOutOfMemory:
      return reason_texts::scriptEngineOutOfMemory();
    case Kind::stopped:
      return reason_texts::scriptStopped();
    case Kind::failed:
      break;
  }
  return reason_texts::scriptFailed();
}

}  // namespace

// The script begins on the first line with no line put before it, so line numbers in the source
// equal the script's own; only the columns of its first line shift, by six.
std::string script::evaluationSource(const std::string& scriptContent, const std::string& configJson) {
  std::string source;
  source.reserve(scriptContent.size() + configJson.size() + 32);
  source += "      ";
  source += scriptContent;
  // The newline keeps the call out of a `//` comment that ends the script without a newline of its
  // own.
  source += "\n      main(";
  source += configJson;
  source += ")\n    ";
  return source;
}

Json script::evaluateMain(const std::string& scriptContent, const Json& config, const ScriptLimits& limits,
                          const FetchFunction& fetch) {
  const auto* engine = runtime();
  if (!engine) {
    const ScriptFailure failure = failureOfKind(ScriptFailure::Kind::engineDown);
    throw ScriptError(failure, logText(failure));
  }
  // Dumped compactly on one line. Invalid UTF-8 in a string is replaced with U+FFFD; the default
  // handler would throw a JSON exception instead of a ScriptError.
  const std::string source =
      evaluationSource(scriptContent, config.dump(-1, ' ', false, Json::error_handler_t::replace));
  Json result;
  ScriptFailure failure;
  script::RuntimeCall call;
  // The call holds bare pointers to locals and parameters, which stay valid because evaluate()
  // runs the whole evaluation before it returns.
  call.source = &source;
  call.scriptLines = lineCount(scriptContent);
  call.limits = &limits;
  call.fetch = &fetch;
  call.result = &result;
  call.failure = &failure;
  if (!engine->evaluate(call)) throw ScriptError(failure, logText(failure));
  return result;
}

QCoro::Task<Json> handleEvaluate(QString scriptContent, Json config, ScriptLimits limits) {
  // Must precede the move of `config` into the worker's lambda. A null configuration becomes an
  // object here.
  if (!config.contains("proxy-providers")) config["proxy-providers"] = Json::object();
  // The engine starts on this thread the first time.
  static_cast<void>(runtime());
  // Held in the coroutine's frame, so it stays alive across the await while the worker uses
  // `fetch`.
  auto bridge = std::make_shared<ScriptFetchBridge>();
  FetchFunction fetch = bridge->fetchFunction();

  struct Outcome {
    Json value;
    std::exception_ptr error;
  };
  // Lambdas are made outside `co_await` expressions (GCC 12 destroys such temporaries twice).
  auto work = [content = scriptContent.toStdString(), config = std::move(config), limits, fetch]() -> Outcome {
    // Carried back as a value to keep the exception's type: QtConcurrent would turn one not
    // derived from QException into QUnhandledException.
    try {
      return {script::evaluateMain(content, config, limits, fetch), nullptr};
    } catch (...) {
      return {Json(), std::current_exception()};
    }
  };
  auto running = takeWorkerResult(QtConcurrent::run(&scriptPool(), std::move(work)));
  Outcome outcome = co_await std::move(running);
  if (outcome.error) {
    try {
      std::rethrow_exception(outcome.error);
    } catch (const ScriptError& e) {
      // The user reads the opening of what the script threw; the log keeps it whole.
      const ScriptFailure& failure = e.failure();
      if (failure.kind == ScriptFailure::Kind::threw && outside_text::isLong(QString::fromStdString(failure.thrown)))
        commonPrint().log(QStringLiteral("the script threw: ") + QString::fromStdString(logText(failure)),
                          LogLevel::warning);
      // Same failure with new wording, made here because toldText belongs on the interface thread.
      // Exceptions other than ScriptError pass through unchanged.
      throw ScriptError(failure, toldText(failure, limits).toStdString());
    }
  }
  co_return std::move(outcome.value);
}
