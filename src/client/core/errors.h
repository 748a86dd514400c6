#pragma once

// Failures of kernel operations that callers tell apart from the kernel's answers.

#include <QString>
#include <stdexcept>
#include <string>

#include "enum/enums.h"
#include "l10n/reason_texts.h"

// A request that got no answer: no kernel connection in time, no result within
// the limit, or the connection was shut down while it waited. An operation whose
// answer is a message text raises this rather than giving the empty text, which
// would read as success.
class CoreNoReplyError : public std::runtime_error {
 public:
  explicit CoreNoReplyError(ActionMethod method)
      : std::runtime_error(
            reason_texts::kernelNoAnswer(QString::fromLatin1(enumJsonName(method).data(),
                                                             static_cast<qsizetype>(enumJsonName(method).size())))
                .toStdString()),
        method_(method) {}
  [[nodiscard]] ActionMethod method() const { return method_; }

 private:
  ActionMethod method_;
};

// An error the kernel reported as an error result (its message).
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
