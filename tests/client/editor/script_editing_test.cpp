/*
 * Checks the rules behind editing a script with plain values only: which names are accepted, which
 * script comes out of the typed name and text, and when an edit counts as a change.
 */
#include <gtest/gtest.h>

#include "views/config/script_editing.h"

namespace {

TEST(ScriptEditing, TheNameCheck) {
  const std::vector<Script> scripts{{"1", "Rewrite", "a"}, {"2", "Filter", "b"}};
  // The stored script is itself in the list, so "Rewrite" finds a match there and is accepted only
  // because that match is this very script.
  const std::optional<Script> own = scripts[0];
  struct Case {
    QString value;
    std::optional<Script> stored;
    std::optional<QString> error;
    const char* why;
  };
  const Case cases[] = {
      {"", std::nullopt, "Name cannot be empty", "a name is needed"},
      {"Filter", std::nullopt, "Current Name already exists", "a new script cannot take a used name"},
      {"Filter", own, "Current Name already exists", "nor can a rename"},
      {"Rewrite", own, std::nullopt, "a script keeps its own name"},
      {"Fresh", own, std::nullopt, "an unused name"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptEditing::nameError(c.value, c.stored, scripts), c.error) << c.why;
}

TEST(ScriptEditing, CandidatesKeepTheStoredIdAndNewOnesGetTheirOwn) {
  const Script stored{"1", "Rewrite", "a"};
  const Script edited = ScriptEditing::candidate(stored, "Renamed", "b");
  EXPECT_EQ(edited, (Script{"1", "Renamed", "b"}));
  const Script fresh = ScriptEditing::candidate(std::nullopt, "", ScriptEditing::newScriptTemplate());
  EXPECT_FALSE(fresh.id.isEmpty());
  // Two new scripts made from the same empty input still differ in id.
  EXPECT_NE(fresh.id, ScriptEditing::candidate(std::nullopt, "", "").id);
  EXPECT_EQ(fresh.content, "const main = (config) => {\n  return config;\n}");
}

TEST(ScriptEditing, ARenameAloneIsAChangeWorthAsking) {
  const QString text = ScriptEditing::newScriptTemplate();
  // The typed title and text come first, then the title and text the editing began with.
  EXPECT_FALSE(ScriptEditing::hasChanges("", text, "", text)) << "a new script closed untouched";
  EXPECT_TRUE(ScriptEditing::hasChanges("Mine", text, "", text)) << "only the title typed";
  EXPECT_TRUE(ScriptEditing::hasChanges("", text + "\n", "", text));
}

}  // namespace
