/*
 * Creates scripts, converts them to and from JSON and finds them by id. toJson() writes the same
 * three keys that fromJson() requires, so a key renamed in one must be renamed in the other.
 */
#include "models/script.h"

#include "base/ids.h"
#include "models/text_form.h"

Script Script::create(QString label, QString content) {
  // Both texts arrive by value and are moved on, which spares another copy of a long source.
  return {Ids::uuidV4(), std::move(label), std::move(content)};
}

Script Script::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Script");
  return {jsonio::required<QString>(o, "id"), jsonio::required<QString>(o, "label"),
          jsonio::required<QString>(o, "content")};
}

Json Script::toJson() const {
  return {{"id", jsonio::write(id)}, {"label", jsonio::write(label)}, {"content", jsonio::write(content)}};
}

QString Script::toString() const {
  return TextForm(QStringLiteral("Script")).add("id", id).add("label", label).add("content", content).str();
}

std::optional<Script> ScriptsExt::get(const std::vector<Script>& scripts, const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  // The match is returned as a copy, independent of later changes to the vector.
  for (const auto& script : scripts)
    if (script.id == *id) return script;
  return std::nullopt;
}
