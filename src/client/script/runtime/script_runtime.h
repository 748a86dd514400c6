#pragma once

// The entry of the script engine's module (norvale_script): the client loads it
// on the first evaluation and calls it through these C names.

#include <string>

#include "script/script_engine.h"

namespace script {

struct RuntimeCall {
  // The evaluation's source text (evaluationSource) and the script's own line count.
  const std::string* source = nullptr;
  int scriptLines = 0;
  const ScriptLimits* limits = nullptr;
  const FetchFunction* fetch = nullptr;
  // Set on success: the object `main` gave.
  Json* result = nullptr;
  // Set on failure: why.
  ScriptFailure* failure = nullptr;
};

// bool norvale_script_ready(): starts the engine once; false when it cannot run.
inline constexpr const char* kRuntimeReady = "norvale_script_ready";
using RuntimeReady = bool (*)();
// bool norvale_script_evaluate(const RuntimeCall&): one evaluation on the calling thread.
inline constexpr const char* kRuntimeEvaluate = "norvale_script_evaluate";
using RuntimeEvaluate = bool (*)(const RuntimeCall&);

}  // namespace script
