/*
 * Supplies its SchemeScope base with a function that generates a scheme from one seed colour, and
 * replaces that function when the seed changes.
 */
#include "widgets/setting/primary_color_box.h"

#include <QGuiApplication>
#include <QPalette>

#include "widgets/theme/theme.h"

PrimaryColorBox::PrimaryColorBox(std::optional<QColor> primary, QWidget* child, QWidget* parent)
    : SchemeScope(deriveFrom(primary), child, parent), primary_(primary) {}

QColor PrimaryColorBox::systemColor() { return QGuiApplication::palette().color(QPalette::Highlight); }

SchemeScope::Derive PrimaryColorBox::deriveFrom(std::optional<QColor> primary) {
  // The enclosing scheme is ignored. Brightness, variant and the system colour are read at each
  // call, not captured.
  return [primary](const ColorScheme&) {
    return toPureBlack(generateColorScheme(primary.value_or(systemColor()), theme().brightness(), theme().variant()),
                       theme().pureBlack());
  };
}

void PrimaryColorBox::setPrimary(std::optional<QColor> primary) {
  // Two absent colours compare equal, so nothing is derived again.
  if (primary_ == primary) return;
  primary_ = primary;
  setDerive(deriveFrom(primary));
}
