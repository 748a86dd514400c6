/*
 * Keeps a page's states in one stacked layout and sets the widget holding it either as the page
 * itself or below a bar. With `Place::underBar` that widget starts without a parent, so one of the
 * two placing methods has to run before any state can be seen.
 */
#include "account_views/account_page.h"

#include <QStackedLayout>

#include "account_widgets/auth_parts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/scaffold/common_scaffold.h"

AccountPage::AccountPage(Place place, QWidget* parent)
    : QWidget(parent),
      body_(place == Place::fill ? this : new QWidget),
      states_(new QStackedLayout(body_)) {
  if (place == Place::fill) fillWithPage(this);
}

void AccountPage::addState(QWidget* state) {
  states_->addWidget(state);
}

void AccountPage::showState(int index) {
  // A state that comes in place of another takes the keyboard as a pushed page does.
  showStackPage(states_, index, StackFocus::ifWithin);
}

void AccountPage::placeUnderScaffold(const QString& title, std::vector<QWidget*> actions) {
  fillWithPage(body_);
  Column{new BaseScaffold(title, std::move(actions), body_)}.attachTo(this);
}

void AccountPage::placeUnderPageBar(QWidget* bar) {
  fillWithPage(this);
  Column{bar, Item{body_, 1}}.attachTo(this);
}

QWidget* AccountPage::refreshAction(std::function<void()> refresh) {
  auto* button = new IconButton(QStringLiteral("refresh"));
  button->setObjectName(QStringLiteral("refresh"));
  // The page is the connection's context, so `refresh` is no longer called once the page is gone.
  connect(button, &QAbstractButton::clicked, this, std::move(refresh));
  return button;
}
