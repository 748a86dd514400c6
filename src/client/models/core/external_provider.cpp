/*
 * Reads a provider's state from the kernel's JSON and writes it back as JSON or text. The
 * provider's own fields are read strictly, while the nested subscription map is lenient about its
 * numbers but not about being a map. Errors from that map are rethrown with its key in front.
 */
#include "models/core/external_provider.h"

#include <cstdint>

#include "models/text_form.h"

namespace {

// A missing key or a value that is not a number counts as 0, so the text "5" gives 0 and raises no
// error.
std::int64_t truncatedOrZero(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return 0;
  return jsonio::readKey<std::int64_t>(key, *it);
}

}  // namespace

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json* map) {
  // No map gives no information, but an empty map gives a record with four zeros. Callers can tell
  // the two apart.
  if (!map || map->is_null()) return std::nullopt;
  if (!map->is_object()) jsonio::throwKind("object", *map);
  return SubscriptionInfo{truncatedOrZero(*map, "Upload"), truncatedOrZero(*map, "Download"),
                          truncatedOrZero(*map, "Total"), truncatedOrZero(*map, "Expire")};
}

ExternalProvider ExternalProvider::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "ExternalProvider");
  ExternalProvider p;
  p.name = jsonio::required<QString>(o, "name");
  p.type = jsonio::required<QString>(o, "type");
  p.path = jsonio::optional<QString>(o, "path");
  p.count = jsonio::required<int>(o, "count");
  try {
    // The map reader does not know which key it was called for, so the key is added to the message
    // here.
    p.subscriptionInfo = subscriptionInfoFormCore(jsonio::find(o, "subscription-info"));
  } catch (const JsonReadError& e) {
    throw JsonReadError(std::string("subscription-info: ") + e.what());
  }
  // This key is camel case, unlike "vehicle-type" and "update-at" beside it.
  p.isUpdating = jsonio::field<bool>(o, "isUpdating", false);
  p.vehicleType = jsonio::required<QString>(o, "vehicle-type");
  p.updateAt = jsonio::required<DateTime>(o, "update-at");
  return p;
}

Json ExternalProvider::toJson() const {
  return {{"name", jsonio::write(name)},
          {"type", jsonio::write(type)},
          {"path", jsonio::write(path)},
          {"count", count},
          {"subscription-info", jsonio::write(subscriptionInfo)},
          {"isUpdating", isUpdating},
          {"vehicle-type", jsonio::write(vehicleType)},
          {"update-at", jsonio::write(updateAt)}};
}

QString ExternalProvider::toString() const {
  return TextForm(QStringLiteral("ExternalProvider"))
      .add("name", name)
      .add("type", type)
      .add("path", path)
      .add("count", count)
      .add("subscriptionInfo", subscriptionInfo)
      .add("isUpdating", isUpdating)
      .add("vehicleType", vehicleType)
      .add("updateAt", updateAt)
      .str();
}
