#include "views/config/script_editing.h"

#include <algorithm>

#include "l10n/app_localizations.h"

namespace ScriptEditing {

QString newScriptTemplate() { return QStringLiteral("const main = (config) => {\n  return config;\n}"); }

Script candidate(const std::optional<Script>& stored, const QString& title, const QString& text) {
  if (!stored) return Script::create(title, text);
  Script script = *stored;
  script.label = title;
  script.content = text;
  return script;
}

std::optional<QString> nameError(const QString& value, const std::optional<Script>& stored,
                                 const std::vector<Script>& scripts) {
  const auto& texts = AppLocalizations::current();
  if (value.isEmpty()) return texts.emptyTip(texts.name());
  const bool ownLabel = stored && stored->label == value;
  const bool taken = std::any_of(scripts.begin(), scripts.end(), [&](const Script& s) { return s.label == value; });
  if (!ownLabel && taken) return texts.existsTip(texts.name());
  return std::nullopt;
}

bool hasChanges(const QString& title, const QString& text, const QString& initialTitle, const QString& initialText) {
  return text != initialText || title != initialTitle;
}

}  // namespace ScriptEditing
