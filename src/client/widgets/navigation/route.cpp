#include "widgets/navigation/route.h"

#include <QWidget>

#include "widgets/navigation/back_block.h"

NavigationBackBlock& backBlock() {
  static NavigationBackBlock instance;
  return instance;
}

Route::Route(Kind kind, QObject* parent) : QObject(parent), kind_(kind) {}

Route::~Route() {
  // A route that goes away unpopped still lets its awaiters go on (without a result).
  if (!completion_->done) complete({});
}

void Route::complete(std::any result) {
  if (completion_->done) return;
  const auto completion = completion_;  // the waiters may delete this route
  completion->done = true;
  completion->result = std::move(result);
  const auto waiters = std::move(completion->waiters);
  completion->waiters.clear();
  for (const auto h : waiters) h.resume();
}
