#pragma once

#include <QString>
#include <functional>

#include "enum/enums.h"

// The client's own log channel: every line goes to the console as "[APP] " and
// the text and, once a sink is set (the application controller does that when it
// exists), to the in-memory log list as well.
class CommonPrint {
 public:
  // Receives the full line, prefix included, with its level. Always called on the
  // application's main thread.
  using Sink = std::function<void(const QString& line, LogLevel level)>;

  CommonPrint(const CommonPrint&) = delete;
  CommonPrint& operator=(const CommonPrint&) = delete;

  void log(const QString& text, LogLevel level = LogLevel::info);

  // Set or clear (with an empty function) the sink. Main thread only.
  void setSink(Sink sink);

  static constexpr auto kPrefix = "[APP] ";

 private:
  friend CommonPrint& commonPrint();
  CommonPrint() = default;
  void deliver(const QString& line, LogLevel level);

  Sink sink_;
};

CommonPrint& commonPrint();
