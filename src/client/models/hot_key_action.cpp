/*
 * Converts a hot-key binding to and from JSON and to text; a missing key reads as none and missing
 * modifiers as an empty set, which is the form a removed binding has.
 */
#include "models/hot_key_action.h"

#include "models/text_form.h"

HotKeyAction HotKeyAction::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "HotKeyAction");
  return {jsonio::required<HotAction>(o, "action"), jsonio::optional<std::int64_t>(o, "key"),
          jsonio::field<std::set<KeyboardModifier>>(o, "modifiers")};
}

Json HotKeyAction::toJson() const {
  return {{"action", jsonio::write(action)}, {"key", jsonio::write(key)}, {"modifiers", jsonio::write(modifiers)}};
}

QString HotKeyAction::toString() const {
  return TextForm(QStringLiteral("HotKeyAction")).add("action", action).add("key", key).add("modifiers", modifiers).str();
}
