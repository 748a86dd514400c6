/*
 * Wraps a child widget to control how back requests act on it: one wrapper asks a callback before
 * popping its route, the other holds the shared back block for its own lifetime.
 */
#include "widgets/navigation/pop_scope.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/navigation/back_block.h"
#include "widgets/navigation/navigator.h"

namespace {

void wrap(QWidget* host, QWidget* child) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}

}  // namespace

CommonPopScope::CommonPopScope(QWidget* child, OnPop onPop, QWidget* parent)
    : QWidget(parent), child_(child), onPop_(std::move(onPop)) {
  wrap(this, child);
}

void CommonPopScope::handlePopAttempt() { attempt(); }

void CommonPopScope::setViewSize(const QSize& size) {
  if (auto* aware = dynamic_cast<ViewSizeAware*>(child_.data())) aware->setViewSize(size);
}

QCoro::Task<> CommonPopScope::attempt() {
  // The scope may be deleted while the callback is awaited, so it is checked before any member is
  // touched again.
  QPointer<CommonPopScope> self(this);
  const bool mayLeave = onPop_ ? co_await onPop_() : true;
  if (!self || !mayLeave) co_return;
  if (Navigator* navigator = Navigator::of(self)) {
    if (Route* route = Navigator::routeOf(self)) navigator->popRoute(route);
  }
}

SystemBackBlock::SystemBackBlock(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  wrap(this, child);
  // With `this` as context, a widget destroyed before the timer fires never blocks, and `holding_`
  // stays false so the destructor skips the unblock.
  QTimer::singleShot(0, this, [this] {
    holding_ = true;
    backBlock().block();
  });
}

SystemBackBlock::~SystemBackBlock() {
  // The application is the context because this widget is gone by the time the timer fires.
  if (holding_) QTimer::singleShot(0, QCoreApplication::instance(), [] { backBlock().unblock(); });
}
