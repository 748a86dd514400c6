#pragma once

// A short message at the bottom of the window, in-window and above the page:
// plain, or green for a success and red for a failure. One at a time per
// window: a newer one takes the place of the one shown. A click dismisses it.
//
//   showSnackbar(this, QStringLiteral("已复制邮箱"), SnackbarTone::success);
//   showSnackbar(this, answer.message, SnackbarTone::failure, std::chrono::seconds(4));

#include <QString>
#include <QWidget>
#include <chrono>

#include "widgets/theme/message_metrics.h"

class AnimationController;

enum class SnackbarTone { plain, success, failure };

class Snackbar final : public QWidget {
  Q_OBJECT
 public:
  Snackbar(QString text, SnackbarTone tone, std::chrono::milliseconds duration, QWidget* window);

  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] SnackbarTone tone() const { return tone_; }
  // Fades out and goes.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Size and place for the window's width now (and the text scale now).
  void place();
  [[nodiscard]] QRect cardRect() const;

  QString text_;
  SnackbarTone tone_;
  AnimationController* fade_;
  AnimationController* hold_;
  bool leaving_ = false;
};

// Shows `text` over `context`'s window for `duration`; null without a window.
Snackbar* showSnackbar(QWidget* context, const QString& text, SnackbarTone tone = SnackbarTone::plain,
                       std::chrono::milliseconds duration = metrics::kSnackbarDuration);
// The snackbar shown over `context`'s window, or null.
[[nodiscard]] Snackbar* shownSnackbar(QWidget* context);
