#pragma once

// Keys of cell families: their order in a family's table and their text form.

#include <QString>
#include <tuple>

#include "models/text_form.h"

namespace cells {

// A key made of several named parameters declares `kArgumentRecord`; its text
// form brings its own parentheses.
template <class K>
concept ArgumentRecord = requires { K::kArgumentRecord; };

// "name(key)", or "name" directly followed by an argument record's text.
template <class K>
QString memberText(const QString& name, const K& key) {
  if constexpr (ArgumentRecord<K>) {
    return name + key.toString();
  } else {
    return name + QLatin1Char('(') + textform::of(key) + QLatin1Char(')');
  }
}

// The order of keys in a family's table; a key type without `<` specialises it.
template <class K>
struct KeyLess {
  bool operator()(const K& a, const K& b) const { return a < b; }
};

}  // namespace cells
