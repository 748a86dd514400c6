#pragma once

#include <QObject>
#include <memory>

// Lets the caller of a long request give it up. Shared between the caller and
// the request; cancelling twice is harmless.
class CancelToken final : public QObject {
  Q_OBJECT
 public:
  [[nodiscard]] static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

  void cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    Q_EMIT cancelled();
  }
  [[nodiscard]] bool isCancelled() const { return cancelled_; }

 Q_SIGNALS:
  void cancelled();

 private:
  bool cancelled_ = false;
};
