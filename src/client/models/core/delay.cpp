/*
 * Carries a delay measurement between JSON, record and text. The value stays optional throughout,
 * so a missing result is not mistaken for 0 or a failed -1.
 */
#include "models/core/delay.h"

#include "models/text_form.h"

Delay Delay::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Delay");
  return {jsonio::required<QString>(o, "name"), jsonio::required<QString>(o, "url"),
          jsonio::optional<int>(o, "value")};
}

Json Delay::toJson() const {
  return {{"name", jsonio::write(name)}, {"url", jsonio::write(url)}, {"value", jsonio::write(value)}};
}

QString Delay::toString() const {
  return TextForm(QStringLiteral("Delay")).add("name", name).add("url", url).add("value", value).str();
}
