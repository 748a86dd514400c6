#include "widgets/theme/scheme_scope.h"

#include <QVBoxLayout>

#include "widgets/theme/theme.h"

SchemeScope::SchemeScope(Derive derive, QWidget* child, QWidget* parent)
    : QWidget(parent), derive_(std::move(derive)), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  refreshSubtree();
}

const ColorScheme& SchemeScope::scheme() const {
  if (!made_ || generation_ != theme().generation()) {
    scheme_ = derive_ ? derive_(theme().scheme()) : theme().scheme();
    generation_ = theme().generation();
    made_ = true;
  }
  return scheme_;
}

void SchemeScope::setDerive(Derive derive) {
  derive_ = std::move(derive);
  made_ = false;
  refreshSubtree();
}

void SchemeScope::refreshSubtree() {
  reapplyTextBindings(this);
  update();
  for (auto* w : findChildren<QWidget*>()) w->update();
}

QSize SchemeScope::sizeHint() const { return layout()->sizeHint(); }
bool SchemeScope::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int SchemeScope::heightForWidth(int width) const { return layout()->heightForWidth(width); }
