#include "widgets/dialog/return_mark.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "widgets/effects/state_layer.h"

ReturnMark::ReturnMark(QWidget* dialog, std::function<QAbstractButton*()> defaultAction)
    : QObject(dialog), dialog_(dialog), defaultAction_(std::move(defaultAction)) {
  setObjectName(QStringLiteral("returnMark"));
  dialog->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
  update();
}

ReturnMark::~ReturnMark() {
  // The dialog's parts go after this: nothing they tell may reach it.
  disconnect(qApp, nullptr, this, nullptr);
}

ReturnMark* ReturnMark::of(const QWidget* content) {
  if (!content) return nullptr;
  return content->findChild<ReturnMark*>(QStringLiteral("returnMark"));
}

void ReturnMark::watch(QAbstractButton* button) {
  if (!button) return;
  button->installEventFilter(this);
  update();
}

void ReturnMark::takeReturnIn(QWidget* field, std::function<bool()> ownStep) {
  ownSteps_.push_back({field, std::move(ownStep)});
  update();
}

QAbstractButton* ReturnMark::defaultAction() const {
  QAbstractButton* action = defaultAction_ ? defaultAction_() : nullptr;
  return action && !action->isHidden() && action->isEnabled() ? action : nullptr;
}

QAbstractButton* ReturnMark::target() const {
  const QWidget* focus = dialog_->window()->focusWidget();
  if (focus && dialog_->isAncestorOf(focus)) {
    if (auto* button = qobject_cast<QAbstractButton*>(const_cast<QWidget*>(focus))) {
      // A check box or a switch turns on Space; Return leaves it as it is.
      return button->isCheckable() || !button->isEnabled() ? nullptr : button;
    }
    // A one-line field passes Return on to the dialog; a multi-line text
    // keeps it for its line breaks, and any other part uses it itself.
    const bool field = focus->testAttribute(Qt::WA_InputMethodEnabled) &&
                       !(focus->inputMethodHints() & Qt::ImhMultiLine);
    if (!field) return nullptr;
    for (const OwnStep& step : ownSteps_) {
      if (step.field == focus && step.taken && step.taken()) return nullptr;
    }
  } else if (focus && !focus->isAncestorOf(dialog_)) {
    // The keyboard is in another dialog (a question this one asked): Return is that one's.
    return nullptr;
  }
  return defaultAction();
}

void ReturnMark::update() {
  QAbstractButton* now = target();
  if (marked_ && marked_ != now) {
    if (StateLayer* layer = StateLayer::of(marked_)) layer->setMarked(false);
  }
  marked_ = now;
  // Set again when unchanged: a button that hid (the opening's picture) dropped its states.
  if (now) {
    if (StateLayer* layer = StateLayer::of(now)) layer->setMarked(true);
  }
}

bool ReturnMark::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (watched == dialog_) {
    if (type == QEvent::Show) update();
    // Return that a field passed on presses the marked button (a focused button takes it itself).
    if (type == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (enter && !key->isAutoRepeat() && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QAbstractButton* now = target();
        if (now && now->isVisible()) {
          now->click();
          return true;
        }
      }
    }
    return false;
  }
  if (type == QEvent::EnabledChange || type == QEvent::ShowToParent || type == QEvent::HideToParent) update();
  return false;
}
