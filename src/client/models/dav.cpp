/*
 * Moves the backup server settings between JSON, record and text, with the password clear in the
 * JSON and masked in the text.
 */
#include "models/dav.h"

#include "base/url_safety.h"
#include "models/text_form.h"

namespace {
// The mask is the same for every password, an empty one included, so it reveals neither the length
// nor whether one is set.
constexpr auto kPasswordMask = "********";
}  // namespace

DAV DAV::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "DAV");
  return {jsonio::required<QString>(o, "uri"), jsonio::required<QString>(o, "user"),
          jsonio::required<QString>(o, "password"),
          jsonio::field<QString>(o, "fileName", QString::fromLatin1(kDefaultFileName))};
}

Json DAV::toJson() const {
  return {{"uri", jsonio::write(uri)},
          {"user", jsonio::write(user)},
          {"password", jsonio::write(password)},
          {"fileName", jsonio::write(fileName)}};
}

QString DAV::toString() const {
  return TextForm(QStringLiteral("DAV"))
      .add("uri", uri.isEmpty() ? uri : safeUrlForLog(uri))
      .add("user", user)
      .add("password", QString::fromLatin1(kPasswordMask))
      .add("fileName", fileName)
      .str();
}
