#pragma once

// Shows the message queue's shown notice as a card in the notice room above
// the page (the page gives the card's height up while it shows, so a notice
// covers no control) and, in the mobile view, the loading card at the top of
// the page. A card closes by its close button, Escape or a sideways drag; its
// action button closes it and runs the action. The keyboard that was on a
// card goes back where it came from (or to the page's first stop), or, after
// the action, to the control that shows what the action did. While the window
// cannot be seen (hidden, minimised, or shown but not yet on screen) it holds
// the queue, so a notice waits for the user instead of running out unseen.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "models/common_message.h"
#include "widgets/notice/notice_room.h"
#include "widgets/notice/toast.h"

class MessageQueue;
class CommonCircleLoading;
class AnimationController;

class LoadingCard final : public QWidget {
 public:
  explicit LoadingCard(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CommonCircleLoading* spinner_;
};

class StatusManager final : public QObject {
 public:
  // Notices go into `room`, which stands in `root`'s column above `page`; the
  // loading card is drawn over `root`, which it follows as it resizes.
  StatusManager(MessageQueue& queue, QWidget* root, NoticeRoom* room, QWidget* page);

  [[nodiscard]] Toast* toast() const { return toast_; }
  [[nodiscard]] NoticeRoom* room() const { return room_; }
  // The box that holds the card: it follows its card's size over 100 ms
  // (shrinking to nothing when the last card goes).
  [[nodiscard]] QWidget* toastArea() const;
  // Absent until it is first shown.
  [[nodiscard]] LoadingCard* loading() const { return loading_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showMessages(const std::vector<CommonMessage>& messages);
  void runAction(const QString& id);
  // Before the card that holds the keyboard goes: the keyboard goes to
  // `preferred` when it can take it, else where it was before it came into
  // the card, else to the page's first stop.
  void giveKeyboardBack(QWidget* preferred = nullptr);
  // The card's buttons are the window's first Tab stops (the header has
  // none): Shift+Tab from the page's first stop reaches them.
  void placeInTabChain(Toast* card);
  // Holds the queue unless the window is shown, not minimised and on screen.
  void followVisibility();
  void updateLoading();
  void place();

  MessageQueue& queue_;
  QPointer<QWidget> root_;
  QPointer<NoticeRoom> room_;
  QPointer<QWidget> page_;
  // The window's surface, once it has one: its exposure tells when it is on screen.
  QPointer<QWindow> surface_;
  QPointer<Toast> toast_;
  // Where the keyboard was before it came into the card shown.
  QPointer<QWidget> returnTo_;
  QPointer<LoadingCard> loading_;
  AnimationController* slide_;
};
