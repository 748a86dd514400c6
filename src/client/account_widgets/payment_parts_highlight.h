#pragma once

// The chosen-plan look of the plan shop. One AccelHighlight holds how chosen a
// card is (0 plain, 1 chosen); a change moves it on the frame clock over the
// theme's colour-change time along the standard easing, and the card's frame,
// its icon tile and its subscribe button (the account button's plan look) paint
// from it: the border, tile and button go from the light ground to ink and the
// shadow deepens.
//
//   auto* highlight = new AccelHighlight(this);
//   auto* frame = new AccelHighlightFrame(highlight);        // the card
//   new AccelHighlightTile(QStringLiteral("diamond"), 44, highlight);
//   subscribe->setHighlight(highlight);                       // an AccountButton, plan look
//   highlight->setOn(true);                                   // animates

#include <QWidget>
#include <functional>

#include "widgets/paint/shadow.h"

class AnimationController;
class StateLayer;

class AccelHighlight final : public QObject {
  Q_OBJECT
 public:
  explicit AccelHighlight(QObject* parent);
  // Moves towards chosen (1) or plain (0); without `animate` it jumps there.
  void setOn(bool on, bool animate = true);
  [[nodiscard]] bool on() const { return on_; }
  // The eased share of the way to chosen, read while painting.
  [[nodiscard]] double value() const;
  [[nodiscard]] bool isAnimating() const;

 Q_SIGNALS:
  void changed();

 private:
  AnimationController* controller_;
  bool on_ = false;
};

// The rounded card; pressing it anywhere outside its buttons runs `onPressed`.
// Its shadow falls outside it: the widget that holds it among the page's
// widgets casts `surfaceShadow()` through a ShadowUnderlay.
class AccelHighlightFrame final : public QWidget, public ShadowCaster {
  Q_OBJECT
 public:
  explicit AccelHighlightFrame(AccelHighlight* highlight, QWidget* parent = nullptr);
  void setOnPressed(std::function<void()> onPressed);
  [[nodiscard]] SurfaceShadow surfaceShadow() const override;
  // The border as painted now (tests look at the animation through it).
  [[nodiscard]] QColor borderColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AccelHighlight* highlight_;
  std::function<void()> onPressed_;
  bool pressed_ = false;
  StateLayer* layer_;
};

// An icon on a round tile.
class AccelHighlightTile final : public QWidget {
  Q_OBJECT
 public:
  AccelHighlightTile(QString icon, int size, AccelHighlight* highlight, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  int size_;
  AccelHighlight* highlight_;
};
