#pragma once

// The loading indicator (a turning star whose points swell and shrink), the
// circular progress indicator and the traffic-usage line of a subscription.

#include <QWidget>
#include <optional>
#include <utility>

#include "models/subscription_info.h"

class AnimationController;
class Ticker;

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

// Material's indeterminate circular progress indicator: an arc in the primary
// colour whose head and tail chase each other round while it turns.
class CircularProgressIndicator final : public QWidget {
  Q_OBJECT
 public:
  // `strokeWidth` absent: the theme's default.
  explicit CircularProgressIndicator(std::optional<double> strokeWidth = {}, QWidget* parent = nullptr);
  [[nodiscard]] double strokeWidth() const;

  // The arc at `ms` milliseconds since the indicator started, drawn by widgets
  // and painted views alike: centred in `rect`, inside it with its stroke.
  static void paintAt(QPainter& painter, const QRectF& rect, double ms, const QColor& color, double strokeWidth);
  // Start and sweep (degrees, clockwise from twelve o'clock) at `ms`.
  [[nodiscard]] static std::pair<double, double> arcAt(double ms);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::optional<double> strokeWidth_;
  Ticker* ticker_;
  double elapsed_ = 0;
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

  // The usage line drawn by painted lists: empty without info or with a total of 0.
  [[nodiscard]] static bool isEmpty(const std::optional<SubscriptionInfo>& info);
  [[nodiscard]] static double progressOf(const SubscriptionInfo& info);
  [[nodiscard]] static QString textOf(const SubscriptionInfo& info);
  // Its height (bar, gap, text, gap) at the theme's text styles.
  [[nodiscard]] static int heightFor();
  static void paintAt(QPainter& painter, const QRectF& rect, const SubscriptionInfo& info);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SubscriptionInfo> info_;
};
