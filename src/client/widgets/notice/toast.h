#pragma once

// A notice card (a toast): its text wrapped to the card, whole while the room
// the card has allows (only the lines that fit are laid out, however long the
// text); an optional action button; and a close button. The action stands
// beside the text while the text keeps a fair width (or fits on one line
// there), below it in a narrow card. The card closes by its close button
// (pointer, or Return and Space on it), by Escape while the keyboard is on the
// card, and by a sideways drag.
//
//   auto* toast = new Toast(message);
//   connect(toast, &Toast::dismissed, ...);       // the user closed it
//   connect(toast, &Toast::actionPressed, ...);   // the user pressed its action
//   toast->setFixedSize(toast->sizeFor(width, height));

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>

#include "models/common_message.h"

class FilledButton;
class IconButton;

// Marks `control` as the one that shows what a notice's action named `name`
// does (MessageAction::focusAfter).
void markActionTarget(QWidget* control, const QString& name);
// The control marked with `name` inside `within` that shows and can take the
// keyboard; null when none does.
[[nodiscard]] QWidget* shownActionTarget(QWidget* within, const QString& name);

class Toast final : public QWidget {
  Q_OBJECT
 public:
  explicit Toast(CommonMessage message, QWidget* parent = nullptr);

  [[nodiscard]] const CommonMessage& message() const { return message_; }
  // Null without an action.
  [[nodiscard]] FilledButton* actionButton() const { return action_; }
  [[nodiscard]] IconButton* closeButton() const { return close_; }
  // The card's size for the room offered: as wide as it can be up to its cap,
  // as high as its whole text and buttons need (the text is cut only past
  // `availableHeight`, its last line ending with an ellipsis; only the lines
  // that fit are laid out).
  [[nodiscard]] QSize sizeFor(int availableWidth, int availableHeight) const;
  // The text's lines as drawn at the card's present size.
  [[nodiscard]] QStringList shownLines() const;
  // Whether the action lies below the text (a narrow card), at the present size.
  [[nodiscard]] bool actionBelow() const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void dismissed(QString id);
  void actionPressed(QString id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Where the parts lie in a card `width` wide with `availableHeight` of room.
  struct Parts {
    QStringList lines;
    QRect text;
    QRect action;
    QRect close;
    int height = 0;
    bool actionBelow = false;
  };
  [[nodiscard]] Parts partsFor(int width, int availableHeight) const;
  [[nodiscard]] Parts layOut(int width, int availableHeight) const;
  void placeButtons();

  // What the parts were last laid out for: the size, the look and the buttons.
  struct PartsKey {
    int width = 0;
    int availableHeight = 0;
    quint64 look = 0;
    QSize close;
    QSize action;
    bool operator==(const PartsKey&) const = default;
  };

  CommonMessage message_;
  FilledButton* action_ = nullptr;
  IconButton* close_ = nullptr;
  std::optional<int> pressX_;
  int offset_ = 0;
  mutable std::optional<std::pair<PartsKey, Parts>> laidOut_;
};
