#pragma once

// Draws the message queue's shown notice as a toast at the top right of the
// window (swipe it sideways to dismiss; its action button dismisses and runs
// the action) and, in the mobile view, the loading card below it. While the
// window cannot be seen (hidden, minimised, or shown but not yet on screen)
// it holds the queue, so a notice waits for the user instead of running out
// unseen.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "models/common_message.h"

class MessageQueue;
class FilledButton;
class CommonCircleLoading;
class FadeThroughBox;
class AnimationController;

class Toast final : public QWidget {
  Q_OBJECT
 public:
  Toast(CommonMessage message, QWidget* parent = nullptr);
  [[nodiscard]] const CommonMessage& message() const { return message_; }
  [[nodiscard]] FilledButton* actionButton() const { return action_; }
  // The card's size for the room the overlay offers: as wide as it can be up
  // to its cap, as high as its whole text needs (cut only past `availableHeight`).
  [[nodiscard]] QSize sizeFor(int availableWidth, int availableHeight) const;
  // The text's lines as drawn at the card's present size.
  [[nodiscard]] QStringList shownLines() const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void dismissed(QString id);
  void actionPressed(QString id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void placeAction();
  [[nodiscard]] QRect textRect() const;

  CommonMessage message_;
  FilledButton* action_ = nullptr;
  std::optional<int> pressX_;
  int offset_ = 0;
};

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
  // Draws over `root`, which it follows as it resizes.
  StatusManager(MessageQueue& queue, QWidget* root);

  [[nodiscard]] Toast* toast() const { return toast_; }
  // The toast area: it follows a change of its content's size over 100 ms
  // (shrinking to nothing when the last toast goes). Absent until first used.
  [[nodiscard]] QWidget* toastArea() const;
  // Absent until it is first shown.
  [[nodiscard]] LoadingCard* loading() const { return loading_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showMessages(const std::vector<CommonMessage>& messages);
  // Holds the queue unless the window is shown, not minimised and on screen.
  void followVisibility();
  void updateLoading();
  void place();
  // The height a toast may take: the window's below the overlay's top.
  [[nodiscard]] int availableHeight() const;
  // Starts the area's move from its present size to `target`.
  void resizeArea(QSize target);
  [[nodiscard]] QSize areaSize() const;

  MessageQueue& queue_;
  QPointer<QWidget> root_;
  // The window's surface, once it has one: its exposure tells when it is on screen.
  QPointer<QWindow> surface_;
  QPointer<FadeThroughBox> box_;
  QPointer<Toast> toast_;
  QPointer<LoadingCard> loading_;
  AnimationController* slide_;
  AnimationController* areaResize_;
  QSize areaFrom_{0, 0};
  QSize areaTo_{0, 0};
};
