#include <gtest/gtest.h>

#include <QSignalSpy>

#include "pages/editor/find_controller.h"

namespace {

std::vector<int> starts(const std::vector<TextMatch>& matches) {
  std::vector<int> result;
  for (const auto& match : matches) result.push_back(match.start);
  return result;
}

TEST(FindMatches, PlainTextPatternsAndCase) {
  const QString text = QStringLiteral("proxy: a\nProxy-Groups:\n  - PROXY\n# 代理 proxy");
  struct Case {
    QString query;
    bool caseSensitive;
    bool regExp;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"proxy", false, false, {0, 9, 27, 38}},
      {"proxy", true, false, {0, 38}},
      {"^P\\w+", true, true, {9}},            // a pattern; "^" at every line start
      {"^p\\w+", false, true, {0, 9}},
      {"代理", false, false, {35}},           // offsets in UTF-16 units
      {"(", false, true, {}},                // an invalid pattern matches nothing
      {"^", false, true, {}},                // empty matches are not results
      {"", false, false, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(starts(findMatches(text, c.query, c.caseSensitive, c.regExp)), c.starts) << c.query.toStdString();
}

TEST(FindController, CountsFromOneAndWraps) {
  FindController find;
  QSignalSpy moved(&find, &FindController::currentChanged);
  find.setText(QStringLiteral("a b a c a"));
  EXPECT_EQ(find.resultText(), "none");
  find.setQuery(QStringLiteral("a"));
  EXPECT_EQ(find.resultText(), "1/3");
  find.next();
  EXPECT_EQ(find.resultText(), "2/3");
  EXPECT_EQ(find.currentMatch(), (TextMatch{4, 1}));
  find.next();
  find.next();
  EXPECT_EQ(find.resultText(), "1/3");
  find.previous();
  EXPECT_EQ(find.resultText(), "3/3");
  EXPECT_EQ(moved.count(), 5);

  find.setQuery(QStringLiteral("z"));
  EXPECT_FALSE(find.hasResult());
  EXPECT_EQ(find.resultText(), "none");
  find.next();  // nothing to move to
  EXPECT_EQ(find.current(), std::nullopt);
}

TEST(FindController, AnEditKeepsTheSearchNearWhereItStood) {
  FindController find;
  find.setText(QStringLiteral("one two one two one"));
  find.setQuery(QStringLiteral("one"));
  find.next();  // the second "one", at 8
  find.setText(QStringLiteral("X one two one two one"));
  EXPECT_EQ(find.resultText(), "2/3") << "the match that stood at 8 moved to 10 and is still current";
  find.startAt(0);
  EXPECT_EQ(find.resultText(), "1/3");
}

// The editor's text is read only when a search needs it: typing while nobody
// searches copies nothing.
TEST(FindController, ReadsTheTextSourceOnlyWhenASearchNeedsIt) {
  FindController find;
  int reads = 0;
  QString text = QStringLiteral("a b a");
  find.setTextSource([&] {
    ++reads;
    return text;
  });
  for (int i = 0; i < 50; ++i) {
    text += QStringLiteral(" a");
    find.textChanged();
  }
  EXPECT_EQ(reads, 0) << "no query, no find mode: nothing read";
  find.setQuery(QStringLiteral("a"));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(find.matches().size(), 52u);
  text += QStringLiteral(" a");
  find.textChanged();
  EXPECT_EQ(reads, 1) << "find mode is off: the text is read when it opens";
  find.open();
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(find.matches().size(), 53u);
  text += QStringLiteral(" a");
  find.textChanged();
  EXPECT_EQ(reads, 3) << "while searching, every change is searched again";
  EXPECT_EQ(find.matches().size(), 54u);
}

TEST(FindController, FindModeIsOnlyOnOrOff) {
  FindController find;
  QSignalSpy changed(&find, &FindController::changed);
  EXPECT_FALSE(find.isActive());
  find.open();
  find.open();
  EXPECT_TRUE(find.isActive());
  find.close();
  EXPECT_FALSE(find.isActive());
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
