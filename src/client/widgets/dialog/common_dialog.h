#pragma once

// The frame of every dialog: a title, content that scrolls inside a box of
// min(view width − 40, 300) by at most min(view height − 40, 500), and a row of
// actions. Shown through showCommonDialog (navigation/dialogs.h).
//
//   auto* dialog = new CommonDialog(l10n.tip(), message,
//                                   {new TextButton(l10n.cancel(), ...), new TextButton(l10n.confirm(), ...)});
//   dialog->setDefaultAction(cancel);   // a question whose confirming action destroys something
//
// The button that Return presses is marked (the focus ring) from the moment the
// dialog opens: the focused button, else the default action while the keyboard
// is in a field (Return there presses it) or not yet in the dialog. Content
// taller than its box scrolls with its bar shown, and the part that holds the
// keyboard (a whole field with its error line: markFieldUnit) is kept in view.
// The page and arrow keys that the part holding the keyboard leaves (a
// button's) scroll that content, so the keyboard stays on the button.

#include <QAbstractButton>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/navigation/navigator.h"

class QLabel;
class QScrollArea;

class CommonDialog final : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  CommonDialog(QString title, QWidget* content, std::vector<QWidget*> actions = {},
               std::optional<QMargins> contentPadding = {}, QWidget* parent = nullptr);
  ~CommonDialog() override;

  // The content box for a view: width min(w − 40, 300) (not below 0), height cap min(h − 40, 500).
  [[nodiscard]] static QSize contentBox(const QSize& viewSize);
  // A width rule for content that reads best wide (long texts): the whole
  // width a dialog may take, min(w − 80, 560), less its padding.
  [[nodiscard]] static int wideContentWidth(const QSize& viewSize);

  void setViewSize(const QSize& size) override;
  // The content box's width for a view size in place of the common one.
  void setContentWidthRule(std::function<int(const QSize& viewSize)> rule);
  // A lower cap on the content's height than the view allows.
  void setMaxContentHeight(std::optional<int> height);
  [[nodiscard]] QSize viewSize() const { return viewSize_; }
  [[nodiscard]] class CommonScrollView* scrollArea() const { return scroll_; }
  [[nodiscard]] QWidget* content() const { return content_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  // A part before the title (an icon), centred on its first line.
  void setTitleLeading(QWidget* leading);
  // The title on one line, cut with an ellipsis where it is longer than the
  // content's width (a long press shows it whole), in place of wrapping.
  void setTitleOneLine();
  // The title as shown: the wrapping label, or the one-line text.
  [[nodiscard]] QWidget* titleWidget() const;
  [[nodiscard]] const std::vector<QWidget*>& actions() const { return actions_; }
  // The button Return presses while the keyboard is in a field: the last
  // action (the confirming one), or the last shown button of a row of actions,
  // unless set here (a destructive question sets its safe action; null: none,
  // for a dialog whose part takes every key itself).
  void setDefaultAction(QAbstractButton* action);
  [[nodiscard]] QAbstractButton* defaultAction() const;
  // The button Return presses now, which is the one marked (ReturnMark).
  [[nodiscard]] QAbstractButton* returnTarget() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applySize();
  // Brings the part that holds the keyboard into the content's view, once
  // the layouts pending now have run.
  void queueFocusInView();
  void keepFocusInView();

  QLabel* title_;
  class TooltipText* titleLine_ = nullptr;
  class QHBoxLayout* titleRow_;
  QPointer<QWidget> content_;
  class CommonScrollView* scroll_;
  std::vector<QWidget*> actions_;
  QMargins padding_;
  QSize viewSize_;
  std::optional<int> maxContentHeight_;
  std::function<int(const QSize&)> widthRule_;
  QPointer<QAbstractButton> default_;
  bool defaultSet_ = false;
  class ReturnMark* mark_;
  bool focusInViewQueued_ = false;
};

// Marks `part` of a dialog's content as one unit for the eye: while the
// keyboard is anywhere inside it, the dialog keeps all of it in view (a field
// with its label and the error line under it).
void markFieldUnit(QWidget* part);

// A flat text button for dialog actions, in the primary colour.
class TextButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TextButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class StateLayer* layer_;
};
