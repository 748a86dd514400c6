/*
 * Prints a navigation item and hashes it for use as a key in Qt's hash containers.
 */
#include "models/navigation_item.h"

#include "models/text_form.h"

QString NavigationItem::toString() const {
  return TextForm(QStringLiteral("NavigationItem"))
      .add("icon", icon)
      .add("label", label)
      .add("description", description)
      .add("builder", builder)
      .add("keep", keep)
      .add("path", path)
      .add("modes", modes)
      .str();
}

size_t qHash(const NavigationItem& item, size_t seed) {
  // has_value() is hashed beside the text so that no description and an empty one, which compare
  // unequal, also feed different input.
  seed = qHashMulti(seed, QStringLiteral("NavigationItem"), item.icon, static_cast<int>(item.label),
                    item.description.has_value(), item.description.value_or(QString()),
                    item.builder.identityHash(), item.keep);
  for (const auto mode : item.modes) seed = qHashMulti(seed, static_cast<int>(mode));
  return seed;
}
