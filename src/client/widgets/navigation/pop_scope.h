#pragma once

// Lets a page decide, asynchronously, whether a back request may close it.
// The route never pops by itself while a scope is inside it: the navigator asks
// every scope of the top route, and a scope whose callback answers true pops
// its route (without a result) if it is still there.
//
//   new CommonPopScope(content, [this]() -> QCoro::Task<bool> { co_return !searching_; }, parent);

#include <QPointer>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "widgets/navigation/navigator.h"

class CommonPopScope final : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  using OnPop = std::function<QCoro::Task<bool>()>;

  CommonPopScope(QWidget* child, OnPop onPop, QWidget* parent = nullptr);

  // A modal layer's size reaches the content the scope wraps.
  void setViewSize(const QSize& size) override;

  [[nodiscard]] QWidget* child() const { return child_; }
  // Called by the navigator when a pop was attempted and did not happen.
  void handlePopAttempt();

 private:
  QCoro::Task<> attempt();

  QPointer<QWidget> child_;
  OnPop onPop_;
};

// Holds the application's back block while it is shown: from the end of the
// frame it is first built in until the end of the frame it is removed in.
class SystemBackBlock final : public QWidget {
  Q_OBJECT
 public:
  explicit SystemBackBlock(QWidget* child, QWidget* parent = nullptr);
  ~SystemBackBlock() override;

  [[nodiscard]] QWidget* child() const { return child_; }

 private:
  QPointer<QWidget> child_;
  bool holding_ = false;
};
