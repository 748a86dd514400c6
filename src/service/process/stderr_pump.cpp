/*
 * Cuts a program's error output into lines and passes them to the log, holding back an unfinished
 * line until more bytes or the end arrive.
 */
#include "process/stderr_pump.h"

#include <string>

#include "common/utf8.h"

namespace lumvik {

namespace {

constexpr size_t kReadBuffer = 8192;

// "ab\r\n" becomes "ab"; a last line without a line feed keeps its carriage return.
void logLine(std::string line, bool hadLineFeed, LogRing& log) {
  if (hadLineFeed) {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  log.logMessage(isValidUtf8(line) ? std::move(line) : toUtf8Lossy(line));
}

}  // namespace

void pumpStderr(PipeReadEnd errorOutput, const std::shared_ptr<LogRing>& log) {
  std::string pending;
  char buffer[kReadBuffer];
  for (;;) {
    const long n = errorOutput.read(buffer, sizeof buffer);
    if (n < 0) return;  // a failed read drops the unfinished line
    if (n == 0) {
      if (!pending.empty()) logLine(std::move(pending), false, *log);
      return;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    // With "a\nb\nc" pending, this logs "a" and "b", and the erase after the loop leaves "c" for
    // the next read.
    for (size_t feed = pending.find('\n'); feed != std::string::npos;
         feed = pending.find('\n', start)) {
      logLine(pending.substr(start, feed + 1 - start), true, *log);
      start = feed + 1;
    }
    pending.erase(0, start);
  }
}

}  // namespace lumvik
