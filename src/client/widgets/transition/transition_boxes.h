#pragma once

// Small animated wrappers for values and buttons that change in place. While a
// box animates it paints snapshots of its children; at rest the live child shows.
//
//   auto* delay = new FadeThroughBox();
//   delay->setChild(new QLabel("120 ms"), QStringLiteral("120"));   // animates when the key changes
//
//   auto* slide = new AnimatedCrossSlide(mainList, subMenu, CrossSlideState::showFirst);
//   slide->setState(CrossSlideState::showSecond);                   // main list out left, sub-menu in from the right

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "widgets/motion/curves.h"
#include "widgets/motion/snapshot_host.h"

class AnimationController;

// Switches between children with a transition when the key changes; an equal
// key replaces the child without animation.
class SwitcherBox : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { fadeThrough, fadeRotationScale, fadeScale };

  SwitcherBox(Kind kind, Qt::Alignment alignment, QWidget* parent = nullptr);

  void setChild(QWidget* child, const QVariant& key);
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] const QVariant& key() const { return key_; }
  [[nodiscard]] bool isAnimating() const;
  // The transforms of the incoming and the outgoing child at progress t (0..1).
  [[nodiscard]] static SnapshotTransform incoming(Kind kind, double t);
  [[nodiscard]] static SnapshotTransform outgoing(Kind kind, double t);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] QRect placeFor(const QSize& size) const;
  void finish();
  void takePictures();

  Kind kind_;
  Qt::Alignment alignment_;
  QPointer<QWidget> child_;
  // The child being switched away from, hidden while its picture leaves.
  QPointer<QWidget> leaving_;
  QVariant key_;
  QPixmap outgoing_;
  QRect outgoingRect_;
  QPixmap incoming_;
  AnimationController* controller_;
};

// Fade-through: the old child fades out, then the new one fades in while growing from 92 %.
class FadeThroughBox final : public SwitcherBox {
  Q_OBJECT
 public:
  explicit FadeThroughBox(Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, QWidget* parent = nullptr)
      : SwitcherBox(Kind::fadeThrough, alignment, parent) {}
};

// The new child turns in through the last fifth of a turn while scaling up from 0.
class FadeRotationScaleBox final : public SwitcherBox {
  Q_OBJECT
 public:
  explicit FadeRotationScaleBox(QWidget* parent = nullptr) : SwitcherBox(Kind::fadeRotationScale, Qt::AlignCenter, parent) {}
};

// The new child fades in while scaling from 40 %; laid out at centre-right.
class FadeScaleBox final : public SwitcherBox {
  Q_OBJECT
 public:
  explicit FadeScaleBox(QWidget* parent = nullptr)
      : SwitcherBox(Kind::fadeScale, Qt::AlignRight | Qt::AlignVCenter, parent) {}
};

// Fades and scales its child in once, when first shown; never replays.
class FadeScaleEnterBox final : public QWidget {
  Q_OBJECT
 public:
  explicit FadeScaleEnterBox(QWidget* child, QWidget* parent = nullptr);
  [[nodiscard]] AnimationController* controller() const { return controller_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  // The transform in force (identity at rest).
  [[nodiscard]] SnapshotTransform transform() const;
  // opacity = a through the interval 0..0.3; scale = 0.7 + 0.3 × legacyDecelerate(a).
  [[nodiscard]] static SnapshotTransform transformAt(double a);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> child_;
  AnimationController* controller_;
  QPixmap shot_;
  bool started_ = false;
};

enum class CrossSlideState { showFirst, showSecond };

// A cross-fade whose children also slide: the first leaves to the left, the
// second comes in from the right; the height follows from one to the other.
class AnimatedCrossSlide final : public QWidget {
  Q_OBJECT
 public:
  AnimatedCrossSlide(QWidget* first, QWidget* second, CrossSlideState state, QWidget* parent = nullptr);

  void setState(CrossSlideState state);
  void setSecond(QWidget* second);
  [[nodiscard]] CrossSlideState state() const { return state_; }
  [[nodiscard]] double value() const;
  [[nodiscard]] AnimationController* controller() const { return controller_; }
  [[nodiscard]] QWidget* first() const { return first_; }
  [[nodiscard]] QWidget* second() const { return second_; }
  // The child on top (active): the second while running forward or at 1.
  [[nodiscard]] QWidget* topChild() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  void takePictures();
  [[nodiscard]] int childHeight(QWidget* child) const;

  QPointer<QWidget> first_;
  QPointer<QWidget> second_;
  CrossSlideState state_;
  AnimationController* controller_;
  QPixmap firstShot_;
  QPixmap secondShot_;
};
