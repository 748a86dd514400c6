#pragma once

// What the registration and password reset pages show alike: the messages
// under the e-mail, code and password fields, the two hidden passwords with
// their eyes, and the code button's label and state.

#include <QWidget>

#include "account_widgets/auth_forms.h"
#include "account_widgets/auth_parts.h"

// The named fields of a page ("email", "code", "password", "confirmation").
template <class Form>
void showCodeFormFields(QWidget* page, const Form& form, AuthTextButton* codeButton) {
  const auto field = [page](const char* name) { return page->findChild<AuthInput*>(QString::fromLatin1(name)); };
  const auto& errors = form.errors();
  field("email")->setMessage(errors.email);
  field("code")->setMessage(errors.code);
  field("password")->setMessage(errors.password);
  field("confirmation")->setMessage(errors.confirmation);
  field("password")->setHidden(form.passwordHidden());
  field("confirmation")->setHidden(form.confirmationHidden());
  for (auto* eye : page->findChildren<AuthEyeButton*>()) {
    const bool confirm = eye->parentWidget() == field("confirmation");
    eye->setTextHidden(confirm ? form.confirmationHidden() : form.passwordHidden());
  }
  codeButton->setText(form.codeButtonLabel());
  codeButton->setEnabled(form.codeButtonEnabled());
  codeButton->updateGeometry();
}
