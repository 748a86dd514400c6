#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Describes a closed set of values: its type name, each value's name (used in
// text forms such as "Mode.rule") and its JSON name (what crosses files and the
// kernel protocol). Specialise EnumInfo next to the enumeration:
//
//   template <> struct EnumInfo<Mode> {
//     static constexpr std::string_view typeName = "Mode";
//     static constexpr std::array entries{EnumEntry{Mode::rule, "rule"}, ...};
//   };
template <class E>
struct EnumEntry {
  E value;
  std::string_view name;
  std::string_view json;

  constexpr EnumEntry(E v, std::string_view n) : value(v), name(n), json(n) {}
  constexpr EnumEntry(E v, std::string_view n, std::string_view j) : value(v), name(n), json(j) {}
};

template <class E>
struct EnumInfo;

template <class E>
concept DescribedEnum = requires {
  EnumInfo<E>::typeName;
  EnumInfo<E>::entries;
};

// All values in declared order.
template <DescribedEnum E>
constexpr auto enumValues() {
  constexpr auto& entries = EnumInfo<E>::entries;
  std::array<E, entries.size()> values{};
  for (std::size_t i = 0; i < entries.size(); ++i) values[i] = entries[i].value;
  return values;
}

template <DescribedEnum E>
constexpr std::size_t enumIndex(E value) {
  const auto& entries = EnumInfo<E>::entries;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].value == value) return i;
  return entries.size();
}

template <DescribedEnum E>
constexpr std::string_view enumName(E value) {
  for (const auto& e : EnumInfo<E>::entries)
    if (e.value == value) return e.name;
  return {};
}

template <DescribedEnum E>
constexpr std::string_view enumJsonName(E value) {
  for (const auto& e : EnumInfo<E>::entries)
    if (e.value == value) return e.json;
  return {};
}

template <DescribedEnum E>
constexpr std::optional<E> enumFromName(std::string_view name) {
  for (const auto& e : EnumInfo<E>::entries)
    if (e.name == name) return e.value;
  return std::nullopt;
}

template <DescribedEnum E>
constexpr std::optional<E> enumFromJson(std::string_view json) {
  for (const auto& e : EnumInfo<E>::entries)
    if (e.json == json) return e.value;
  return std::nullopt;
}

// The text form: type name, a dot and the value's name, e.g. "LogLevel.info".
template <DescribedEnum E>
std::string enumText(E value) {
  std::string text(EnumInfo<E>::typeName);
  text += '.';
  text += enumName(value);
  return text;
}

// "debug, info, warning" — the supported JSON names, for error messages.
template <DescribedEnum E>
std::string enumJsonNameList() {
  std::string list;
  for (const auto& e : EnumInfo<E>::entries) {
    if (!list.empty()) list += ", ";
    list += '"';
    list += e.json;
    list += '"';
  }
  return list;
}
