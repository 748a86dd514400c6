#pragma once

#include <memory>

#include "process/child_process.h"
#include "process/log_ring.h"

namespace lumvik {

// Reads a started program's error output line by line until it ends or a read fails, and logs
// each line without its line feed and one carriage return before it. A line that is not UTF-8
// is logged with its ill-formed bytes replaced, and reading goes on. Closes the pipe when done.
void pumpStderr(PipeReadEnd errorOutput, const std::shared_ptr<LogRing>& log);

}  // namespace lumvik
