/*
 * Chooses by type, at compile time, how a value is written. TextForm collects the fields of a
 * record and hands their values to textform::of, which calls itself for the contents of optionals,
 * maps and lists. Nested records go back through their own toString, so a record inside a list
 * prints in full.
 */
#pragma once

// The text form of value records: "Log(logLevel: LogLevel.info, payload: started, ...)".
// Absent values read "null", enumerations "Type.name", lists "[a, b]", sets "{a, b}"
// and maps "{key: value}". A record joins in by declaring `QString toString() const`.

#include <QString>
#include <cmath>
#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/enum_traits.h"

template <class T>
concept TextRecord = requires(const T& value) {
  { value.toString() } -> std::convertible_to<QString>;
};

namespace textform {

// Doubles as the record language shows them: 1.0, 0.25, 1e+21.
QString number(double value);

// Declared ahead because joined calls it before its definition, and argument-dependent lookup
// would not find it for a type from another namespace.
template <class T>
QString of(const T& value);

template <class Range>
QString joined(const Range& range, QChar open, QChar close) {
  QString text(open);
  bool first = true;
  for (const auto& item : range) {
    if (!first) text += QStringLiteral(", ");
    first = false;
    text += of(item);
  }
  text += close;
  return text;
}

// The first matching branch wins, so the order matters: bool comes before the integers, of which
// it is one, and QString before the range at the end, which would print it as a list. Maps come
// before sets because they have a key_type too.
template <class T>
QString of(const T& value) {
  if constexpr (std::same_as<T, QString>) {
    return value;
  } else if constexpr (std::same_as<T, std::string>) {
    return QString::fromStdString(value);
  } else if constexpr (std::same_as<T, bool>) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
  } else if constexpr (std::integral<T>) {
    return QString::number(value);
  } else if constexpr (std::floating_point<T>) {
    return number(static_cast<double>(value));
  } else if constexpr (DescribedEnum<T>) {
    return QString::fromStdString(enumText(value));
  } else if constexpr (TextRecord<T>) {
    return value.toString();
  } else if constexpr (requires { value.has_value(); *value; }) {
    return value ? of(*value) : QStringLiteral("null");
  } else if constexpr (requires { typename T::key_type; typename T::mapped_type; }) {
    QString text(QLatin1Char('{'));
    bool first = true;
    for (const auto& [k, v] : value) {
      if (!first) text += QStringLiteral(", ");
      first = false;
      text += of(k) + QStringLiteral(": ") + of(v);
    }
    return text + QLatin1Char('}');
  } else if constexpr (requires { typename T::key_type; }) {
    return joined(value, QLatin1Char('{'), QLatin1Char('}'));
  } else {
    // What is left must be iterable; another type fails to compile here.
    return joined(value, QLatin1Char('['), QLatin1Char(']'));
  }
}

}  // namespace textform

class TextForm {
 public:
  explicit TextForm(QString name) : text_(std::move(name)) { text_ += QLatin1Char('('); }

  // Returns the form itself so that calls chain: the name "A" with x = 1 and y = true ends as
  // "A(x: 1, y: true)".
  template <class T>
  TextForm& add(const char* field, const T& value) {
    if (!first_) text_ += QStringLiteral(", ");
    first_ = false;
    text_ += QLatin1String(field);
    text_ += QStringLiteral(": ");
    text_ += textform::of(value);
    return *this;
  }

  // Closes a copy, so text_ stays open for further fields.
  [[nodiscard]] QString str() const { return text_ + QLatin1Char(')'); }

 private:
  QString text_;
  bool first_ = true;
};
