#pragma once

// The operator's remote configuration as the account module reads it. Reading
// is strict: a text member of another JSON type, a `domain` that is not a list
// or a `version` that is not an object fails the whole reading (JsonReadError).

#include <QString>
#include <optional>
#include <vector>

#include "base/json_io.h"

struct AppVersion {
  QString windows = QStringLiteral("0.0.0");

  static AppVersion fromJson(const Json& json);
};

struct AppConfig {
  std::vector<QString> domain;
  AppVersion version;
  QString minSupportedVersion;
  QString download;
  QString notes;
  QString imgbbApiKey;
  QString website;
  QString invitationWebsite;
  QString customerServiceType;
  QString customerServiceToken;
  QString latencyReductionPct;
  QString minLatencyThresholdMs;

  static AppConfig fromJson(const Json& json);
};

namespace accel_json {
// A text member: the empty text when absent or null; another type throws.
[[nodiscard]] QString text(const Json& object, const char* key);
// Any JSON value as text: texts as they are, integers in decimal, other
// values in their JSON form; null gives the empty text.
[[nodiscard]] QString anyText(const Json& value);
}  // namespace accel_json
