#pragma once

// Tasks that nobody awaits. A coroutine whose result is dropped also drops the
// exception it ends with; `runDetached` logs that error instead.

#include <QString>
#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "common/print.h"

namespace detail {

template <class T>
QCoro::Task<> logFailure(QCoro::Task<T> task, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    commonPrint().log(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()), LogLevel::error);
  } catch (...) {
    commonPrint().log(what + QStringLiteral(" failed"), LogLevel::error);
  }
}

}  // namespace detail

// Runs `task` to its end without anyone awaiting it; an error it ends with is
// logged at error level as "<what> failed: <message>".
template <class T>
void runDetached(QCoro::Task<T> task, QString what) {
  detail::logFailure(std::move(task), std::move(what));
}
