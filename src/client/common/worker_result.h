#pragma once

// Awaiting a worker thread's result without copying it.

#include <QFuture>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// `co_await future` hands back a copy of the result and leaves the original in
// the future, freed later on the awaiting thread: for a large value (a whole
// configuration, every proxy group) the copy and the free cost the interface
// thread about as much as the work done on the worker. This waits, then takes
// the result out. A worker's exception is rethrown here; work cancelled
// before it ran throws too.
template <typename T>
QCoro::Task<T> takeWorkerResult(QFuture<T> future) {
  co_await QFuture<void>(future);
  if (future.resultCount() == 0) throw std::runtime_error("the work on a worker thread was cancelled");
  co_return future.takeResult();
}
