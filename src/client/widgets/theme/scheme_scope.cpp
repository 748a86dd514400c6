/*
 * Lays one child out edge to edge and gives its subtree a derived colour scheme, made on first
 * read and cached by theme generation. A new derivation drops that cache, then bound texts and
 * widgets are refreshed. Carrying copies the nearest scope's derivation, so later changes to that
 * scope do not reach the copy.
 */
#include "widgets/theme/scheme_scope.h"

#include <QPainter>
#include <QVBoxLayout>

#include "widgets/theme/theme.h"

SchemeScope::SchemeScope(Derive derive, QWidget* child, QWidget* parent)
    : QWidget(parent), derive_(std::move(derive)), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  refreshSubtree();
}

namespace {

// A carried scope stands where a page stands: it lays its surface under it.
class CarriedScope final : public SchemeScope {
 public:
  CarriedScope(Derive derive, QWidget* page) : SchemeScope(std::move(derive), page) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), scheme().surface); }
};

}  // namespace

QWidget* SchemeScope::carry(const QWidget* opener, QWidget* page) {
  for (const QWidget* w = opener; w; w = w->parentWidget())
    if (const auto* scope = qobject_cast<const SchemeScope*>(w)) {
      // Created without a parent; the layout makes the page its child.
      auto* carried = new CarriedScope(scope->derive_, page);
      carried->setObjectName(scope->objectName());
      return carried;
    }
  return page;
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
  // The theme's generation has not moved, so only this flag makes the next read derive again.
  made_ = false;
  refreshSubtree();
}

void SchemeScope::refreshSubtree() {
  // The scheme keeps its address when its colours change, so bindings must be applied explicitly.
  reapplyTextBindings(this);
  update();
  for (auto* w : findChildren<QWidget*>()) w->update();
}

QSize SchemeScope::sizeHint() const { return layout()->sizeHint(); }
bool SchemeScope::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int SchemeScope::heightForWidth(int width) const { return layout()->heightForWidth(width); }
