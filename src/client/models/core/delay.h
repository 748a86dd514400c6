#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/json_io.h"

// One delay measurement of a proxy under a test URL. A value of -1 means the
// test failed; no value means none was given.
struct Delay {
  QString name;
  QString url;
  std::optional<int> value;

  bool operator==(const Delay&) const = default;

  // "name" and "url" are required; any number in "value" is truncated.
  static Delay fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

// Hashes proxy names for the delay store. Deliberately not noexcept: the map
// then keeps each name's hash in its node, so a lookup hashes its own key only
// and compares names only when the hashes are equal.
struct DelayNameHash {
  std::size_t operator()(const QString& name) const { return qHash(name); }
};

// Test URL -> proxy name -> delay in ms (absent: no result yet). Names are
// hashed: one group test stores thousands of results at once.
using DelayMap = std::map<QString, std::unordered_map<QString, std::optional<int>, DelayNameHash>>;
