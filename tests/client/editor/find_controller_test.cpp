#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "pages/editor/find_controller.h"

namespace {

std::vector<int> starts(const std::vector<TextMatch>& matches) {
  std::vector<int> result;
  for (const auto& match : matches) result.push_back(match.start);
  return result;
}

// Waits until the search asked for has ended.
void settled(const FindController& find) {
  ASSERT_TRUE(QTest::qWaitFor([&find] { return !find.searching(); }, 20000)) << "the search never ended";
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

// A long text is searched a megabyte of UTF-16 units at a time: a match
// across the border between two is found once, and matches never overlap
// across it either.
TEST(FindMatches, AMatchAcrossTheBorderOfTwoPiecesIsFoundOnce) {
  constexpr int kPiece = 1 << 20;
  struct Case {
    const char* what;
    QString text;
    QString query;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"across", QString(kPiece - 1, QLatin1Char('x')) + QStringLiteral("AB ab"), QStringLiteral("ab"),
       {kPiece - 1, kPiece + 2}},
      {"overlapping", QString(kPiece - 1, QLatin1Char('y')) + QStringLiteral("aaa"), QStringLiteral("aa"), {kPiece - 1}},
      {"at the end", QString(kPiece, QLatin1Char('z')) + QStringLiteral("ab"), QStringLiteral("ab"), {kPiece}},
  };
  for (const auto& c : cases) EXPECT_EQ(starts(findMatches(c.text, c.query, false, false)), c.starts) << c.what;
}

// Where matches lie in the text's UTF-8: after CJK (three bytes each) and an
// emoji (two UTF-16 units, four bytes).
TEST(FindMatches, Utf8RangesCountEachCharactersBytes) {
  const QString text = QStringLiteral("a名🙂é b a名");
  for (const QString& query : {QStringLiteral("名"), QStringLiteral("🙂"), QStringLiteral("é b"), QStringLiteral("a")}) {
    const auto matches = findMatches(text, query, true, false);
    const auto ranges = utf8Ranges(text, matches);
    ASSERT_EQ(ranges.size(), matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
      const auto start = text.left(matches[i].start).toUtf8().size();
      EXPECT_EQ(ranges[i], (Utf8Range{start, start + query.toUtf8().size()})) << query.toStdString();
    }
  }
}

TEST(FindController, CountsFromOneAndWraps) {
  FindController find;
  QSignalSpy moved(&find, &FindController::currentChanged);
  find.setText(QStringLiteral("a b a c a"));
  EXPECT_EQ(find.resultText(), "none");
  find.setQuery(QStringLiteral("a"));
  EXPECT_EQ(find.resultText(), QString()) << "no count until the search has ended";
  EXPECT_FALSE(find.hasResult());
  settled(find);
  EXPECT_EQ(find.resultText(), "1/3");
  find.next();
  EXPECT_EQ(find.resultText(), "2/3");
  EXPECT_EQ(find.currentMatch(), (TextMatch{4, 1}));
  EXPECT_EQ(find.currentUtf8(), (Utf8Range{4, 5}));
  find.next();
  find.next();
  EXPECT_EQ(find.resultText(), "1/3");
  find.previous();
  EXPECT_EQ(find.resultText(), "3/3");
  EXPECT_EQ(moved.count(), 5);

  find.setQuery(QStringLiteral("z"));
  settled(find);
  EXPECT_FALSE(find.hasResult());
  EXPECT_EQ(find.resultText(), "none");
  find.next();  // nothing to move to
  EXPECT_EQ(find.current(), std::nullopt);
}

TEST(FindController, AnEditKeepsTheSearchNearWhereItStood) {
  FindController find;
  find.setText(QStringLiteral("one two one two one"));
  find.setQuery(QStringLiteral("one"));
  settled(find);
  find.next();  // the second "one", at 8
  find.setText(QStringLiteral("X one two one two one"));
  settled(find);
  EXPECT_EQ(find.resultText(), "2/3") << "the match that stood at 8 moved to 10 and is still current";
  find.startAt(0);
  settled(find);
  EXPECT_EQ(find.resultText(), "1/3");
}

// The editor's text is read only when a search needs it: typing while nobody
// searches copies nothing.
TEST(FindController, ReadsTheTextSourceOnlyWhenASearchNeedsIt) {
  FindController find;
  int reads = 0;
  QString text = QStringLiteral("a b a");
  find.setTextSource([&]() -> QCoro::Task<QString> {
    ++reads;
    // A copy: the text goes on.
    QString copy = text;
    co_return copy;
  });
  for (int i = 0; i < 50; ++i) {
    text += QStringLiteral(" a");
    find.textChanged();
  }
  EXPECT_EQ(reads, 0) << "no query, no find mode: nothing read";
  find.setQuery(QStringLiteral("a"));
  settled(find);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(find.matches().size(), 52u);
  text += QStringLiteral(" a");
  find.textChanged();
  EXPECT_EQ(reads, 1) << "find mode is off: the text is read when it opens";
  find.open();
  settled(find);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(find.matches().size(), 53u);
  text += QStringLiteral(" a");
  find.textChanged();
  settled(find);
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
