#pragma once

// Failures of kernel operations that callers tell apart from the kernel's answers.

#include <QString>
#include <stdexcept>
#include <string>

#include "base/outside_text.h"
#include "common/print.h"
#include "enum/enums.h"
#include "l10n/reason_texts.h"

// A request that got no answer: no kernel connection in time, no result within
// the limit, or the connection was shut down while it waited. An operation whose
// answer is a message text raises this rather than giving the empty text, which
// would read as success.
class CoreNoReplyError : public std::runtime_error {
 public:
  explicit CoreNoReplyError(ActionMethod method)
      : CoreNoReplyError(method, reason_texts::kernelNoAnswer(methodText(method))) {}
  [[nodiscard]] ActionMethod method() const { return method_; }

 protected:
  CoreNoReplyError(ActionMethod method, const QString& message)
      : std::runtime_error(message.toStdString()), method_(method) {}
  [[nodiscard]] static QString methodText(ActionMethod method) {
    const auto name = enumJsonName(method);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }

 private:
  ActionMethod method_;
};

// A request that no kernel answers because none runs: none was connected
// (none runs, or none connected within the connection wait), or the
// connection that carried it ended before its result. It is no answer of any
// kind, empty or neutral: whoever asked keeps what it shows, or brings a
// kernel up first (the controller's needs). A kernel that is connected and
// slow is CoreNoReplyError itself.
class CoreNotRunningError : public CoreNoReplyError {
 public:
  explicit CoreNotRunningError(ActionMethod method)
      : CoreNoReplyError(method, reason_texts::kernelNotRunning(methodText(method))) {}
};

// The kernel's own words (an error answer's message, the refusal a set-up or a
// check answers) as the user reads them: cut to a readable length. Words that
// are cut go whole to the log, with the method that answered them.
[[nodiscard]] inline QString kernelWords(ActionMethod method, const QString& words) {
  if (!outside_text::isLong(words)) return words;
  const auto name = enumJsonName(method);
  commonPrint().log(QStringLiteral("the kernel answered ") +
                        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral(": ") +
                        words,
                    LogLevel::warning);
  return outside_text::cut(words);
}

// An error the kernel reported as an error result (its message, as kernelWords gives it).
class CoreKernelError : public std::runtime_error {
 public:
  explicit CoreKernelError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The kernel program could not be started, or it ended or stayed silent before connecting.
class CoreStartError : public std::runtime_error {
 public:
  explicit CoreStartError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A local step of an operation failed (a check file could not be written or removed).
class CoreFileError : public std::runtime_error {
 public:
  explicit CoreFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A failure the client cannot run past: geo data it cannot copy into its home
// directory, a kernel socket it cannot bind. The client tells why (a message box
// in the window, standard error without one) and ends with code 1.
class CoreFatalError : public std::runtime_error {
 public:
  explicit CoreFatalError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
