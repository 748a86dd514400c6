#pragma once

// The button Return presses in a dialog, marked (the focus ring) so that the
// user sees it before pressing: the focused button of the dialog; the
// dialog's default action while the keyboard is in a one-line field of the
// dialog (Return there presses it) or not yet in the dialog; nothing while a
// part that takes Return itself holds the keyboard (a multi-line text, a row,
// a key recorder, a field whose Return takes a step of its own). Exactly one
// button carries the mark, or none.
//
//   new ReturnMark(dialog, [this] { return confirm_; });
//   mark->takeReturnIn(key->editor(), [this] { return value->text().isEmpty(); });
//
// The layer that opens a dialog finds its mark (ReturnMark::of) and gives the
// keyboard to the default action when the dialog has no field.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

class ReturnMark final : public QObject {
  Q_OBJECT
 public:
  // `defaultAction` is asked whenever the mark moves, until the mark goes (an
  // owner that reads its own members deletes the mark first when it goes); a
  // hidden or disabled button it names is no target.
  ReturnMark(QWidget* dialog, std::function<QAbstractButton*()> defaultAction);
  ~ReturnMark() override;

  // The mark of `content` or of a dialog inside it, if any.
  [[nodiscard]] static ReturnMark* of(const QWidget* content);

  // The default action as it is now, shown and enabled, or none.
  [[nodiscard]] QAbstractButton* defaultAction() const;
  // The button Return presses now, which is the one marked.
  [[nodiscard]] QAbstractButton* target() const;
  // An action that turns off, shows or hides moves the mark.
  void watch(QAbstractButton* button);
  // While `field` holds the keyboard and `ownStep` answers true, Return there
  // takes a step of the field's own (moving on to the next field): nothing is
  // marked. Call update() when what `ownStep` reads changes.
  void takeReturnIn(QWidget* field, std::function<bool()> ownStep);
  // Marks the button Return presses now, and only that one.
  void update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* dialog_;
  std::function<QAbstractButton*()> defaultAction_;
  QPointer<QAbstractButton> marked_;
  struct OwnStep {
    QPointer<QWidget> field;
    std::function<bool()> taken;
  };
  std::vector<OwnStep> ownSteps_;
};
