#pragma once

// The loading indicator (a turning star whose points swell and shrink) and the
// traffic-usage line of a subscription.

#include <QWidget>
#include <optional>

#include "models/subscription_info.h"

class AnimationController;

class CommonCircleLoading final : public QWidget {
  Q_OBJECT
 public:
  explicit CommonCircleLoading(QWidget* parent = nullptr);

  // One turn every 3 s.
  [[nodiscard]] double turns() const;
  // 3 to 9 and back every 2 s, eased in and out.
  [[nodiscard]] double points() const;

  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AnimationController* rotate_;
  AnimationController* points_;
};

class SubscriptionInfoView final : public QWidget {
  Q_OBJECT
 public:
  explicit SubscriptionInfoView(std::optional<SubscriptionInfo> info, QWidget* parent = nullptr);
  void setInfo(std::optional<SubscriptionInfo> info);

  // Empty without info or with a total of 0.
  [[nodiscard]] bool isEmpty() const;
  // used / total, at most 1.
  [[nodiscard]] double progress() const;
  // "<used> / <total> · <expiry>".
  [[nodiscard]] QString text() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SubscriptionInfo> info_;
};
