/*
 * Checks which entries the editor's text menu offers for a selection, the whole text and the
 * read-only flag.
 */
#include <gtest/gtest.h>

#include "pages/editor/text_menu.h"

namespace {

using enum TextMenuAction;

TEST(TextMenuEntries, FollowTheSelectionAndTheReadOnlyFlag) {
  const QString text = QStringLiteral("proxies: []");
  struct Case {
    QString selected;
    bool readOnly;
    std::vector<TextMenuAction> entries;
    const char* why;
  };
  // Entries are compared as an ordered list, so copy, paste, cut, select all is also the order
  // shown. Select all goes away once the selected string equals the whole text.
  const Case cases[] = {
      {"", false, {paste}, "editable without a selection: paste only"},
      {"", true, {}, "read-only without a selection: no menu at all"},
      {"proxies", false, {copy, paste, cut, selectAll}, "a part selected"},
      {"proxies", true, {copy, selectAll}, "read-only: nothing that changes the text"},
      {text, false, {copy, paste, cut}, "everything selected already: no select all"},
      {text, true, {copy}, "read-only with everything selected"},
  };
  for (const auto& c : cases) EXPECT_EQ(textMenuEntries(c.selected, text, c.readOnly), c.entries) << c.why;
  EXPECT_EQ(textMenuLabel(selectAll), "Select all");
}

}  // namespace
