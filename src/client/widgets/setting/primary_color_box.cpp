#include "widgets/setting/primary_color_box.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVBoxLayout>

#include "widgets/theme/theme.h"

PrimaryColorBox::PrimaryColorBox(std::optional<QColor> primary, QWidget* child, QWidget* parent)
    : QWidget(parent), primary_(primary), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  onThemeChanged(this, [this] { regenerate(); });
}

QColor PrimaryColorBox::systemColor() { return QGuiApplication::palette().color(QPalette::Highlight); }

void PrimaryColorBox::setPrimary(std::optional<QColor> primary) {
  if (primary_ == primary) return;
  primary_ = primary;
  regenerate();
}

void PrimaryColorBox::regenerate() {
  scheme_ = toPureBlack(generateColorScheme(primary_.value_or(systemColor()), theme().brightness(), theme().variant()),
                        theme().pureBlack());
  update();
  for (auto* w : findChildren<QWidget*>()) w->update();
}

QSize PrimaryColorBox::sizeHint() const { return layout()->sizeHint(); }
bool PrimaryColorBox::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int PrimaryColorBox::heightForWidth(int width) const { return layout()->heightForWidth(width); }

const ColorScheme& scopedScheme(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* box = qobject_cast<const PrimaryColorBox*>(w)) return box->scheme();
  }
  return theme().scheme();
}
