#pragma once

// A map from text to text that keeps the order its entries were given in.
// The kernel reads some maps in order (the first matching name-server policy
// wins), so the order read from a document is the order written back; equality
// still compares the entries only, whatever their order.

#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "base/json_io.h"
#include "models/text_form.h"

class TextMap {
 public:
  using Entry = std::pair<QString, QString>;
  // Lets the text form print it as "{key: value}".
  using key_type = QString;
  using mapped_type = QString;

  TextMap() = default;
  TextMap(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
  }

  // Sets the value of `key`; a new key goes to the end, an existing one keeps its place.
  void set(const QString& key, const QString& value) {
    for (auto& entry : entries_) {
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    }
    entries_.emplace_back(key, value);
  }

  [[nodiscard]] std::optional<QString> value(const QString& key) const {
    for (const auto& entry : entries_)
      if (entry.first == key) return entry.second;
    return std::nullopt;
  }

  [[nodiscard]] bool contains(const QString& key) const { return value(key).has_value(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] auto begin() const { return entries_.begin(); }
  [[nodiscard]] auto end() const { return entries_.end(); }

  // Same entries, order not counted.
  bool operator==(const TextMap& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (const auto& [key, value] : entries_)
      if (other.value(key) != value) return false;
    return true;
  }

  static TextMap fromJson(const Json& json) {
    if (!json.is_object()) jsonio::throwKind("object", json);
    TextMap map;
    for (const auto& [key, item] : json.items())
      map.set(QString::fromStdString(key), jsonio::readKey<QString>(key, item));
    return map;
  }

  [[nodiscard]] Json toJson() const {
    Json object = Json::object();
    for (const auto& [key, value] : entries_) object[key.toStdString()] = value.toStdString();
    return object;
  }

 private:
  std::vector<Entry> entries_;
};
