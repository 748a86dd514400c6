#pragma once

// The one JSON reader and writer layer of the client's value records.
//
// A record `T` joins in by declaring
//   static T fromJson(const Json& json);   // throws JsonReadError
//   Json toJson() const;
// and reads its fields with jsonio::required / jsonio::field / jsonio::optional.
// Enumerations join in through EnumInfo (enum/enum_traits.h).
//
// Reading rules: a missing or null key takes the field's default; a missing
// required key, a value of the wrong JSON kind or an unknown enumeration name is
// an error and nothing is built. Integer fields accept reals and drop the fraction;
// a number beyond an integer field's range reads as the nearest bound.

#include <QString>
#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_traits.h"

using Json = nlohmann::ordered_json;

class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
struct JsonCodec;

template <class T>
concept JsonRecord = requires(const T& value, const Json& json) {
  { T::fromJson(json) } -> std::same_as<T>;
  { value.toJson() } -> std::convertible_to<Json>;
};

namespace jsonio {

// "object", "array", "string", "number", "boolean", "null".
std::string kindName(const Json& json);
[[noreturn]] void throwKind(std::string_view expected, const Json& json);

// Parses JSON text; a syntax error becomes a JsonReadError naming the byte position
// and what was wrong, never quoting the text (it may hold tokens).
Json parse(std::string_view text);

// The parser's message without the text it last read.
std::string parseErrorText(const std::exception& error);

// The object a record is read from; anything else is an error naming the record.
const Json& object(const Json& json, std::string_view record);

template <class T>
T read(const Json& json) {
  return JsonCodec<T>::read(json);
}

template <class T>
Json write(const T& value) {
  return JsonCodec<T>::write(value);
}

// Reads `key` of `object`, prefixing errors with the key so the path is visible.
template <class T>
T readKey(std::string_view key, const Json& value) {
  try {
    return read<T>(value);
  } catch (const JsonReadError& e) {
    throw JsonReadError(std::string(key) + ": " + e.what());
  }
}

inline const Json* find(const Json& obj, std::string_view key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// A key that must be present and not null.
template <class T>
T required(const Json& obj, std::string_view key) {
  const Json* value = find(obj, key);
  if (!value) throw JsonReadError(std::string(key) + ": required key is missing");
  return readKey<T>(key, *value);
}

// A key that takes `fallback` when missing or null.
template <class T>
T field(const Json& obj, std::string_view key, T fallback = T{}) {
  const Json* value = find(obj, key);
  if (!value) return fallback;
  return readKey<T>(key, *value);
}

// An optional key: absent when missing or null.
template <class T>
std::optional<T> optional(const Json& obj, std::string_view key) {
  const Json* value = find(obj, key);
  if (!value) return std::nullopt;
  return readKey<T>(key, *value);
}

}  // namespace jsonio

template <>
struct JsonCodec<bool> {
  static bool read(const Json& json) {
    if (!json.is_boolean()) jsonio::throwKind("boolean", json);
    return json.get<bool>();
  }
  static Json write(bool value) { return value; }
};

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
struct JsonCodec<T> {
  // A number beyond the type's range reads as the nearest bound: one absurd
  // stored value must not make a whole document unreadable.
  static T read(const Json& json) {
    using Limits = std::numeric_limits<T>;
    if (json.is_number_unsigned()) {
      const auto value = json.get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(Limits::max())) return Limits::max();
      return static_cast<T>(value);
    }
    if (json.is_number_integer()) {
      const auto value = json.get<std::int64_t>();
      if (value < 0 && value < static_cast<std::int64_t>(Limits::min())) return Limits::min();
      if (value > 0 && static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(Limits::max()))
        return Limits::max();
      return static_cast<T>(value);
    }
    if (json.is_number_float()) {
      const double value = std::trunc(json.get<double>());
      if (std::isnan(value)) jsonio::throwKind("number", json);
      if (value <= static_cast<double>(Limits::min())) return Limits::min();
      // The bound as a double may round up past the largest value.
      if (value >= static_cast<double>(Limits::max())) return Limits::max();
      return static_cast<T>(value);
    }
    jsonio::throwKind("number", json);
  }
  static Json write(T value) { return value; }
};

template <>
struct JsonCodec<double> {
  static double read(const Json& json) {
    if (!json.is_number()) jsonio::throwKind("number", json);
    return json.get<double>();
  }
  static Json write(double value) { return value; }
};

template <>
struct JsonCodec<std::string> {
  static std::string read(const Json& json) {
    if (!json.is_string()) jsonio::throwKind("string", json);
    return json.get<std::string>();
  }
  static Json write(const std::string& value) { return value; }
};

template <>
struct JsonCodec<QString> {
  static QString read(const Json& json) {
    if (!json.is_string()) jsonio::throwKind("string", json);
    const auto& text = json.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  static Json write(const QString& value) { return value.toStdString(); }
};

template <DescribedEnum E>
struct JsonCodec<E> {
  static E read(const Json& json) {
    if (!json.is_string()) jsonio::throwKind("string", json);
    const auto& text = json.get_ref<const std::string&>();
    if (const auto value = enumFromJson<E>(text)) return *value;
    throw JsonReadError("unknown " + std::string(EnumInfo<E>::typeName) + " value \"" + text +
                        "\"; supported: " + enumJsonNameList<E>());
  }
  static Json write(E value) { return std::string(enumJsonName(value)); }
};

template <JsonRecord T>
struct JsonCodec<T> {
  static T read(const Json& json) { return T::fromJson(json); }
  static Json write(const T& value) { return value.toJson(); }
};

template <class T>
struct JsonCodec<std::optional<T>> {
  static std::optional<T> read(const Json& json) {
    if (json.is_null()) return std::nullopt;
    return JsonCodec<T>::read(json);
  }
  static Json write(const std::optional<T>& value) {
    return value ? JsonCodec<T>::write(*value) : Json(nullptr);
  }
};

template <class T>
struct JsonCodec<std::vector<T>> {
  static std::vector<T> read(const Json& json) {
    if (!json.is_array()) jsonio::throwKind("array", json);
    std::vector<T> values;
    values.reserve(json.size());
    std::size_t index = 0;
    for (const auto& item : json) {
      try {
        values.push_back(JsonCodec<T>::read(item));
      } catch (const JsonReadError& e) {
        throw JsonReadError("[" + std::to_string(index) + "]: " + e.what());
      }
      ++index;
    }
    return values;
  }
  static Json write(const std::vector<T>& values) {
    Json array = Json::array();
    for (const auto& value : values) array.push_back(JsonCodec<T>::write(value));
    return array;
  }
};

template <class T>
struct JsonCodec<std::set<T>> {
  static std::set<T> read(const Json& json) {
    const auto values = JsonCodec<std::vector<T>>::read(json);
    return {values.begin(), values.end()};
  }
  static Json write(const std::set<T>& values) {
    Json array = Json::array();
    for (const auto& value : values) array.push_back(JsonCodec<T>::write(value));
    return array;
  }
};

// Maps keyed by text; the writer keeps the map's own order.
template <class K, class V>
  requires(std::same_as<K, std::string> || std::same_as<K, QString>)
struct JsonCodec<std::map<K, V>> {
  static std::map<K, V> read(const Json& json) {
    if (!json.is_object()) jsonio::throwKind("object", json);
    std::map<K, V> values;
    for (const auto& [key, item] : json.items()) {
      try {
        if constexpr (std::same_as<K, QString>)
          values.emplace(QString::fromStdString(key), JsonCodec<V>::read(item));
        else
          values.emplace(key, JsonCodec<V>::read(item));
      } catch (const JsonReadError& e) {
        throw JsonReadError(key + ": " + e.what());
      }
    }
    return values;
  }
  static Json write(const std::map<K, V>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values) {
      if constexpr (std::same_as<K, QString>)
        object[key.toStdString()] = JsonCodec<V>::write(value);
      else
        object[key] = JsonCodec<V>::write(value);
    }
    return object;
  }
};
