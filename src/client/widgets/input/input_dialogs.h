#pragma once

// The dialogs that edit one text, one entry of a list or map, or pick one option.
// Each gives its result by closing with it; a dismissed dialog gives none.
//
//   InputDialog::Options options{.title = l10n.port(), .value = "7890", .resetValue = "7890",
//                                .validator = portValidator};
//   auto text = co_await showInputDialog(this, std::move(options));
//   auto index = co_await showOptionsDialog(this, title, texts, 1);
//
// Build the options as a named local before co_await: GCC 12 destroys a braced
// temporary inside a co_await expression twice.

#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "models/field.h"
#include "widgets/navigation/navigator.h"

class CommonDialog;
class QLabel;

enum class ValidationMode { onUserInteraction, onUnfocus };

// An outlined text field of one to `maxLines` lines with a label above the
// frame and the validator's message below it. Enter submits.
//
// A field whose row shows one line (a key, a list entry, an address, a URL)
// holds one line, however many it wraps over: it is given `oneLine`, the name
// its message uses. A line break typed or pasted is refused with the one-line
// tip ("<name> must be on one line") before any other check, and while the
// text holds one the field shows every line it holds, not the last alone.
class OutlinedTextField final : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    QString text;
    QString hintText;
    QString suffixText;
    // The suffix for the text typed, in place of a fixed one (a unit in the
    // form the typed number takes).
    std::function<QString(const QString& text)> suffixFor;
    int maxLines = 1;
    // The name of a one-line field in its message; none: line breaks belong
    // to the text (a message of several lines).
    std::optional<QString> oneLine;
    ValidationMode mode = ValidationMode::onUserInteraction;
    // Gives an error text, or none when valid.
    std::function<std::optional<QString>(const QString&)> validator;
    // A control inside the frame at its end, centred on it (a drop-down's
    // arrow); the field takes ownership.
    QWidget* trailing = nullptr;
  };
  explicit OutlinedTextField(Options options, QWidget* parent = nullptr);

  [[nodiscard]] QString text() const;
  void setText(const QString& text);
  // Runs the validator and shows its message; true when valid.
  bool validate();
  [[nodiscard]] std::optional<QString> error() const { return error_; }
  [[nodiscard]] QPlainTextEdit* editor() const { return editor_; }
  // The outline's rectangle, in the field's coordinates.
  [[nodiscard]] QRect frameRect() const;

 Q_SIGNALS:
  void submitted();
  // The field's height changed (a message appeared or went, a line was added).
  void heightChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fitHeight();
  void showError(std::optional<QString> error);
  // The one-line tip, when a one-line field holds a line break.
  [[nodiscard]] std::optional<QString> lineBreakError() const;
  // Tells a line break at once, and takes its message away once the break went.
  void showLineBreak();
  void showSuffix();
  // Whether anyone submits on Return in this field.
  [[nodiscard]] bool submits() const;

  Options options_;
  QLabel* label_;
  QPlainTextEdit* editor_;
  QLabel* suffix_;
  QLabel* errorLabel_;
  QLayout* frameRow_ = nullptr;
  std::optional<QString> error_;
  bool interacted_ = false;
};

// A dialog widget that forwards the view size to its frame.
class DialogShell : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  explicit DialogShell(QWidget* parent = nullptr) : QWidget(parent) {}
  void setViewSize(const QSize& size) override;
  QSize sizeHint() const override;
  [[nodiscard]] CommonDialog* frame() const { return frame_; }

 protected:
  void setFrame(CommonDialog* frame);
  // Sizes the dialog again after its content grew or shrank.
  void refit();
  // Ends the dialog's route with `result`.
  void close(std::any result);

 private:
  CommonDialog* frame_ = nullptr;
};

class InputDialog final : public DialogShell {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    QString value;
    std::optional<QString> suffixText;
    std::function<QString(const QString& text)> suffixFor;
    std::optional<QString> labelText;
    std::optional<QString> resetValue;
    std::optional<QString> hintText;
    Field::Validator validator;
    ValidationMode mode = ValidationMode::onUserInteraction;
  };
  explicit InputDialog(Options options, QWidget* parent = nullptr);

  [[nodiscard]] OutlinedTextField* field() const { return field_; }
  [[nodiscard]] QWidget* resetButton() const { return resetButton_; }
  [[nodiscard]] QWidget* submitButton() const { return submitButton_; }
  // Closes with the text when it validates.
  void submit();
  // Closes with the reset value at once, without validation.
  void reset();

 private:
  Options options_;
  OutlinedTextField* field_;
  QWidget* resetButton_ = nullptr;
  QWidget* submitButton_;
};

// Adds or edits one entry of a list page (value only) or a map page (key and value).
class AddDialog final : public DialogShell {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    std::optional<Field> keyField;
    Field valueField;
  };
  using Entry = std::pair<QString, QString>;

  explicit AddDialog(Options options, QWidget* parent = nullptr);

  [[nodiscard]] OutlinedTextField* keyField() const { return keyField_; }
  [[nodiscard]] OutlinedTextField* valueField() const { return valueField_; }
  [[nodiscard]] QWidget* confirmButton() const { return confirmButton_; }
  // Closes with the value text (no key field) or the key/value pair when both validate.
  void submit();

  // A field's own validator first, then an empty text fails with "<label> cannot be empty".
  [[nodiscard]] static std::optional<QString> check(const Field& field, const QString& emptyLabel,
                                                    const QString& text);

 private:
  Options options_;
  OutlinedTextField* keyField_ = nullptr;
  OutlinedTextField* valueField_;
  QWidget* confirmButton_;
};

// Picks one of the options; tapping a row closes with its index (also the
// current one); switching the current radio off closes with none. By keys the
// choices are a radio group: Up and Down move between them (round from the
// last to the first), Home and End go to the first and the last, Space or
// Return picks; Tab moves on as well.
class OptionsDialog final : public DialogShell {
  Q_OBJECT
 public:
  OptionsDialog(QString title, QStringList options, int current, QWidget* parent = nullptr);
  [[nodiscard]] const std::vector<class ListItem*>& rows() const { return rows_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<class ListItem*> rows_;
  int current_;
};

QCoro::Task<std::optional<QString>> showInputDialog(QWidget* context, InputDialog::Options options);
// Without a key field the result's key is empty.
QCoro::Task<std::optional<AddDialog::Entry>> showAddDialog(QWidget* context, AddDialog::Options options);
// The chosen index, or none.
QCoro::Task<std::optional<int>> showOptionsDialog(QWidget* context, QString title, QStringList options, int current);
