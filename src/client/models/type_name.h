#pragma once

// The name of a value type as record text forms write type arguments, e.g. the
// "String" of "Result<String>(...)". A record gives its own with
// `static constexpr std::string_view kTypeName`; other types can specialise
// TypeName. Anything else reads "dynamic".

#include <QString>
#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_traits.h"

template <class T>
struct TypeName {
  static QString name() {
    if constexpr (requires { T::kTypeName; }) {
      return QString::fromUtf8(T::kTypeName.data(), static_cast<qsizetype>(T::kTypeName.size()));
    } else if constexpr (std::same_as<T, bool>) {
      return QStringLiteral("bool");
    } else if constexpr (std::integral<T>) {
      return QStringLiteral("int");
    } else if constexpr (std::floating_point<T>) {
      return QStringLiteral("double");
    } else if constexpr (DescribedEnum<T>) {
      const auto text = EnumInfo<T>::typeName;
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    } else {
      return QStringLiteral("dynamic");
    }
  }
};

template <>
struct TypeName<QString> {
  static QString name() { return QStringLiteral("String"); }
};
template <>
struct TypeName<std::string> {
  static QString name() { return QStringLiteral("String"); }
};
template <class T>
struct TypeName<std::optional<T>> {
  static QString name() { return TypeName<T>::name() + QLatin1Char('?'); }
};
template <class T>
struct TypeName<std::vector<T>> {
  static QString name() { return QStringLiteral("List<") + TypeName<T>::name() + QLatin1Char('>'); }
};
template <class T>
struct TypeName<std::set<T>> {
  static QString name() { return QStringLiteral("Set<") + TypeName<T>::name() + QLatin1Char('>'); }
};
template <class K, class V>
struct TypeName<std::map<K, V>> {
  static QString name() {
    return QStringLiteral("Map<") + TypeName<K>::name() + QStringLiteral(", ") + TypeName<V>::name() +
           QLatin1Char('>');
  }
};
