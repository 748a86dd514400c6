#pragma once

// The two dialogs of the update check, shown as modal layers over the window:
//
//   auto answer = co_await showUpdateDialog(context, texts);   // true: download, false: cancel, none: dismissed
//   co_await showUpdateResultDialog(context, result);
//
// The new-version dialog has a header on a gradient (an update symbol, the
// title, the version), the warning box of a required update, the release notes
// in a box that scrolls, and a row of buttons: cancel (unless required) and the
// green download button. A required update is left only through that button.
// The check-result dialog has its symbol in a round badge, the title, the
// message and one full-width button, all in orange for a failed check and in
// green otherwise.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "controller/update_check.h"
#include "widgets/navigation/navigator.h"

class ThemedLabel;
class StateLayer;

// The new-version dialog shows the texts the controller makes for it.
using UpdateDialogTexts = UpdateNoticeTexts;

struct UpdateResultTexts {
  // Orange with an error symbol; otherwise green with a check mark.
  bool failed = false;
  QString title;
  QString message;
  QString confirm;
};

// A filled pill in colours of its own with an optional leading symbol and the
// label centred.
class UpdateDialogButton final : public QAbstractButton {
  Q_OBJECT
 public:
  UpdateDialogButton(QString label, QString icon, std::function<QColor()> background, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The label as drawn at the button's width: whole wherever it fits.
  [[nodiscard]] QString shownLabel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  std::function<QColor()> background_;
  StateLayer* layer_;
};

class UpdateDialog final : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  explicit UpdateDialog(UpdateDialogTexts texts, QWidget* parent = nullptr);

  [[nodiscard]] const UpdateDialogTexts& texts() const { return texts_; }
  [[nodiscard]] QAbstractButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QAbstractButton* downloadButton() const { return download_; }
  QSize sizeHint() const override;
  // A window too low for the whole dialog: the notes give up the difference and scroll.
  void setViewSize(const QSize& size) override;

 Q_SIGNALS:
  void answered(bool download);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UpdateDialogTexts texts_;
  QAbstractButton* cancel_ = nullptr;
  QAbstractButton* download_ = nullptr;
  QPointer<QWidget> notes_;
  QWidget* content_ = nullptr;
  class CommonScrollView* scroll_ = nullptr;
};

class UpdateResultDialog final : public QWidget {
  Q_OBJECT
 public:
  explicit UpdateResultDialog(UpdateResultTexts texts, QWidget* parent = nullptr);

  [[nodiscard]] const UpdateResultTexts& texts() const { return texts_; }
  [[nodiscard]] QAbstractButton* confirmButton() const { return confirm_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void confirmed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UpdateResultTexts texts_;
  QAbstractButton* confirm_;
};

QCoro::Task<std::optional<bool>> showUpdateDialog(QWidget* context, UpdateDialogTexts texts);
QCoro::Task<> showUpdateResultDialog(QWidget* context, UpdateResultTexts texts);
