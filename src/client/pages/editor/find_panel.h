#pragma once

// The editor's find bar over a FindController: nothing while find mode is off;
// otherwise the find field with its case ("Aa") and pattern (".*") toggles, the
// match counter (blank while a search runs), previous and next (disabled
// without a result) and close. In the mobile view the field stands on a line
// of its own under the controls.


#include <QPointer>
#include <QWidget>

#include "pages/editor/find_controller.h"

class FilledButton;
class IconButton;
class OutlinedTextField;
class QLabel;

class FindPanel final : public QWidget {
  Q_OBJECT
 public:
  FindPanel(FindController* controller, bool mobile, int height, QWidget* parent = nullptr);

  // The height while find mode is on; 0 while it is off.
  [[nodiscard]] int preferredHeight() const;
  void setMobile(bool mobile, int height);

  [[nodiscard]] OutlinedTextField* field() const { return field_; }
  // The keyboard goes into the find field.
  void focusField();
  [[nodiscard]] QLabel* resultLabel() const { return result_; }
  [[nodiscard]] IconButton* previousButton() const { return previous_; }
  [[nodiscard]] IconButton* nextButton() const { return next_; }
  [[nodiscard]] QWidget* closeButton() const { return close_; }
  [[nodiscard]] FilledButton* caseToggle() const { return case_; }
  [[nodiscard]] FilledButton* patternToggle() const { return pattern_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void build();
  void refresh();
  void fitHeight();

  QPointer<FindController> controller_;
  bool mobile_;
  int height_;
  OutlinedTextField* field_ = nullptr;
  QLabel* result_ = nullptr;
  IconButton* previous_ = nullptr;
  IconButton* next_ = nullptr;
  QWidget* close_ = nullptr;
  FilledButton* case_ = nullptr;
  FilledButton* pattern_ = nullptr;
};
