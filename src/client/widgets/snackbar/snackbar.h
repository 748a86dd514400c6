#pragma once

// A short message at the bottom of the window, in-window and above the page:
// plain, or green for a success and red for a failure. However long its text,
// it takes a part of the window at most. One at a time per
// window: a newer one takes the place of the one shown. A click dismisses it.
// An optional action is a text button at its right end (below the text when
// the label is long): it runs once and dismisses the snackbar. While the
// action has keyboard focus, the snackbar's time stands still.
//
//   showSnackbar(this, QStringLiteral("已复制邮箱"), SnackbarTone::success);
//   showSnackbar(this, answer.message, SnackbarTone::failure, std::chrono::seconds(4));
//   showSnackbar(this, text, SnackbarTone::plain, metrics::kSnackbarLongDuration,
//                MessageAction{QStringLiteral("去购买"), [] { ... }});

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>

#include "models/common_message.h"
#include "widgets/theme/message_metrics.h"

class AnimationController;
class QAbstractButton;

enum class SnackbarTone { plain, success, failure };

class Snackbar final : public QWidget {
  Q_OBJECT
 public:
  Snackbar(QString text, SnackbarTone tone, std::chrono::milliseconds duration, QWidget* window,
           std::optional<MessageAction> action = std::nullopt);

  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] SnackbarTone tone() const { return tone_; }
  // The action's button, or null without an action.
  [[nodiscard]] QAbstractButton* actionButton() const { return actionButton_; }
  // Where the text is drawn, in the snackbar's coordinates.
  [[nodiscard]] QRect textRect() const { return textRect_; }
  // The text's lines as drawn (however long the text, only those that fit a
  // part of the window; the last then ends with "…").
  [[nodiscard]] const QStringList& shownLines() const { return lines_; }
  // How far it has faded in (0 to 1).
  [[nodiscard]] double opacity() const;
  // Fades out and goes.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Size and place for the window's width now (and the text scale now),
  // above the parts that keep clear of snackbars.
  void place();
  // The foot of the card: above every shown part that keeps clear of it.
  [[nodiscard]] int footFor(int left, int width);
  [[nodiscard]] QRect cardRect() const;
  // The lines shown, as one text.
  [[nodiscard]] QString shownText() const;
  void runAction();
  [[nodiscard]] bool focusHeld() const;

  QString text_;
  // The text's lines as drawn, for the card's present width.
  QStringList lines_;
  SnackbarTone tone_;
  std::optional<MessageAction> action_;
  QAbstractButton* actionButton_ = nullptr;
  QRect textRect_;
  AnimationController* fade_;
  AnimationController* hold_;
  bool leaving_ = false;
  // The parts that keep clear, watched while they move, grow, show or hide.
  QList<QPointer<QWidget>> clear_;
};

// Shows `text` over `context`'s window for `duration`, with `action` when
// given; null without a window.
Snackbar* showSnackbar(QWidget* context, const QString& text, SnackbarTone tone = SnackbarTone::plain,
                       std::chrono::milliseconds duration = metrics::kSnackbarDuration,
                       std::optional<MessageAction> action = std::nullopt);
// The snackbar shown over `context`'s window, or null.
[[nodiscard]] Snackbar* shownSnackbar(QWidget* context);
// While `widget` shows (a reply box at the foot of a page), snackbars stand
// above it rather than over it.
void keepClearOfSnackbars(QWidget* widget);
