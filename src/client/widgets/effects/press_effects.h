#pragma once

// Press effects: a long-press target that sinks while held, the expand chevron
// that turns over, and the lift of a dragged row.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "widgets/motion/snapshot_host.h"

class AnimationController;
class Ticker;

// Sinks its child to 95 % while a long press is held (200 ms, ease-out) and
// calls onLongPress once the press is recognised. Taps do nothing here.
class EffectGestureDetector final : public QWidget {
  Q_OBJECT
 public:
  EffectGestureDetector(QWidget* child, std::function<void()> onLongPress, QWidget* parent = nullptr);

  [[nodiscard]] double scale() const;
  [[nodiscard]] SnapshotHost* host() const { return host_; }
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void pressStarted();
  void pressEnded();

  SnapshotHost* host_;
  std::function<void()> onLongPress_;
  AnimationController* sink_;
  Ticker* press_;
  bool longPressing_ = false;
};

// The expand-more chevron, turned half over (pointing up) while expanded.
class CommonExpandIcon final : public QWidget {
  Q_OBJECT
 public:
  explicit CommonExpandIcon(bool expanded, QWidget* parent = nullptr);

  void setExpanded(bool expanded);
  [[nodiscard]] bool expanded() const { return expanded_; }
  // The turn fraction: 0 pointing down, 0.5 pointing up.
  [[nodiscard]] double turns() const;
  QSize sizeHint() const override;

  // The turn fraction at controller value `t` (0 collapsed, 1 expanded).
  [[nodiscard]] static double turnsAt(double t);
  // The chevron painted by a view: centred in `rect`, turned by `turns`.
  static void paintAt(QPainter& painter, const QRectF& rect, double turns, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool expanded_;
  AnimationController* controller_;
};

// The transform of a dragged row at drag animation value t: 1 + 0.02 × easeInOut(t).
[[nodiscard]] SnapshotTransform commonProxyDecorator(double t);
