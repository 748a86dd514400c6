/*
 * Turns the configuration's JSON into an AppConfig with its nested AppVersion. Members read
 * through text() must be strings, and another type throws JsonReadError out of the whole parse, so
 * the caller gets no half-read result; anyText() instead converts whatever it finds, for members
 * that may arrive as numbers.
 */
#include "account/config/app_config.h"

namespace accel_json {

QString text(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string())
    throw JsonReadError(std::string("the member \"") + key + "\" must be a text, not " + jsonio::kindName(*found));
  return QString::fromStdString(found->get<std::string>());
}

QString anyText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Whole numbers read as integers ("30" for 30.0).
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
      return QString::number(static_cast<long long>(number));
    // Seventeen significant digits keep the double's exact value: 30.5 stays "30.5", but 0.1 reads
    // "0.10000000000000001".
    return QString::number(number, 'g', 17);
  }
  // Integers, booleans, lists and objects become their JSON text, so 30 gives "30" and true gives
  // "true".
  return QString::fromStdString(value.dump());
}

}  // namespace accel_json

using accel_json::text;

AppVersion AppVersion::fromJson(const Json& json) {
  const auto& object = jsonio::object(json, "AppVersion");
  AppVersion version;
  const auto windows = object.find("windows");
  // The two reads after this one keep nothing but still check the type: a numeric "android" fails
  // the parse.
  if (windows != object.end() && !windows->is_null()) version.windows = text(object, "windows");
  (void)text(object, "macos");
  (void)text(object, "android");
  return version;
}

AppConfig AppConfig::fromJson(const Json& json) {
  const auto& object = jsonio::object(json, "AppConfig");
  AppConfig config;
  if (const auto domain = object.find("domain"); domain != object.end() && !domain->is_null()) {
    if (!domain->is_array()) throw JsonReadError("the member \"domain\" must be a list, not " + jsonio::kindName(*domain));
    // A null element is kept as an empty text, so a list of one name and one null gives two
    // entries.
    for (const auto& element : *domain) config.domain.push_back(accel_json::anyText(element));
  }
  if (const auto version = object.find("version"); version != object.end() && !version->is_null()) {
    if (!version->is_object())
      throw JsonReadError("the member \"version\" must be an object, not " + jsonio::kindName(*version));
    config.version = AppVersion::fromJson(*version);
  }
  config.minSupportedVersion = text(object, "minSupportedVersion");
  config.download = text(object, "download");
  config.notes = text(object, "notes");
  (void)text(object, "crisp_id");
  config.imgbbApiKey = text(object, "imgbbApiKey");
  config.website = text(object, "website");
  config.invitationWebsite = text(object, "invitationWebsite");
  (void)text(object, "logo");
  config.customerServiceType = text(object, "customerServiceType");
  config.customerServiceToken = text(object, "customerServiceToken");
  // A missing member leaves the field's default, whereas an explicit null overwrites it with an
  // empty text.
  if (const auto pct = object.find("latencyReductionPct"); pct != object.end())
    config.latencyReductionPct = accel_json::anyText(*pct);
  if (const auto threshold = object.find("minLatencyThresholdMs"); threshold != object.end())
    config.minLatencyThresholdMs = accel_json::anyText(*threshold);
  return config;
}
