#pragma once

// Room for one notice card at a time, kept in a column above the page: it
// takes the card's height (following a change over a tenth of a second, and
// nothing while no card shows), so the page below gives that height up and
// no control of the page ever lies under a notice. However long its text, a
// card takes a part of the window at most (its text cut to the lines that
// fit), so the page keeps the rest. The card stands at the
// room's end edge, as wide as the room allows up to its cap; a new card takes
// the place of the one shown with a fade-through. While a dialog is open,
// the room lies under its barrier (Navigator::liesUnderDialogs).
//
//   column->addWidget(header);
//   column->addWidget(room = new NoticeRoom);
//   column->addWidget(page, 1);
//   room->setCard(new Toast(message));   // null: the room closes

#include <QPointer>
#include <QVariant>
#include <QWidget>

class AnimationController;
class FadeThroughBox;
class Toast;

class NoticeRoom final : public QWidget {
  Q_OBJECT
 public:
  explicit NoticeRoom(QWidget* parent = nullptr);

  // Shows `card` (the room owns it) in place of the one shown; null closes the room.
  void setCard(Toast* card);
  [[nodiscard]] Toast* card() const { return card_; }
  // The box that holds the card: it follows the card's size over 100 ms.
  [[nodiscard]] QWidget* area() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Whether a dialog's barrier lies over the room: the card shown can be
  // neither read well nor pressed.
  [[nodiscard]] bool covered() const { return covered_; }

 Q_SIGNALS:
  // The room's height changed (a step of its animation, or at once).
  void heightChanged(int height);
  void coveredChanged(bool covered);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Measures the card for the room's width and the window's height, and
  // moves the area towards that size (at once when `animate` is false).
  void follow(bool animate);
  // Looks again whether a dialog's barrier lies over the room.
  void followCover();
  void place();
  // The height a card may take: the window's below the room's top, and a
  // part of the window's at most.
  [[nodiscard]] int availableHeight() const;
  [[nodiscard]] QSize areaSize() const;

  QPointer<Toast> card_;
  FadeThroughBox* box_;
  AnimationController* resize_;
  QSize from_{0, 0};
  QSize to_{0, 0};
  int height_ = 0;
  int measuredWidth_ = -1;
  // Inside the column's own layout pass (our resize): the height set then is
  // laid out by the pass that the change asks for, never by one run inside it.
  bool inLayoutPass_ = false;
  bool covered_ = false;
};
