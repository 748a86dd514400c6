/*
 * Checks the texts the utilities build or parse: labels for copies, file names from a response
 * header, locales, durations and random strings. Tables hold the edge cases, with nullopt for
 * absent input or a result that cannot be had. Where the output is random or very long, the tests
 * check bounds and allowed characters, or a shortened form.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "base/outside_text.h"
#include "common/utils.h"

namespace {

TEST(UtilsTest, OverwriteLabel) {
  // Only a number in parentheses at the very end is counted up; otherwise (1) is appended. Leading
  // zeros are lost, 007 to 8, and the twenty nines must carry into a longer number instead of
  // overflowing.
  const std::pair<QString, QString> cases[] = {
      {"Home", "Home(1)"},
      {"Home(1)", "Home(2)"},
      {"Home(9)", "Home(10)"},
      {"Home(99)", "Home(100)"},
      {"Home(100)", "Home(101)"},
      {"(1)", "(2)"},
      {"Home(3)x", "Home(3)x(1)"},              // counter not at the very end
      {"Home(3)\n", "Home(3)\n(1)"},            // a line break is not the end
      {"Home()", "Home()(1)"},
      {"Home(007)", "Home(8)"},
      {"Home(99999999999999999999)", "Home(100000000000000000000)"},  // beyond 64 bits
      {"", "(1)"},
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(Utils::getOverwriteLabel(label), expected) << label.toStdString();
}

TEST(UtilsTest, RepeatedOverwriteLabelsAllDiffer) {
  QString label = "Home";
  QSet<QString> seen{label};
  // Enough rounds to pass from one digit to two and from two to three, at 9 and 99, where a
  // counter could fall back to a label already used.
  for (int i = 0; i < 120; ++i) {
    label = Utils::getOverwriteLabel(label);
    EXPECT_FALSE(seen.contains(label)) << label.toStdString();
    seen.insert(label);
  }
}

TEST(UtilsTest, FileNameForDisposition) {
  // The filename* form wins over the plain one and is percent-decoded, but only if it has its
  // quoted charset part. Parameter names ignore case, and a semicolon inside quotes does not end
  // the name.
  const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
      {"attachment; filename*=UTF-8''my%20profile.yaml; filename=fallback.yaml", "my profile.yaml"},
      {"attachment; filename=a.yaml", "a.yaml"},
      {"attachment; FILENAME=\"quoted name.yaml\"", "quoted name.yaml"},
      {"attachment; filename=\"semi;colon.yaml\"", "semi;colon.yaml"},
      {"attachment; filename*=UTF-8''%E9%85%8D%E7%BD%AE.yaml", QString::fromUtf8("配置.yaml")},
      {"attachment; filename*=no-quotes.yaml; filename=b.yaml", "b.yaml"},  // one part: the plain name
      {"attachment; filename*=no-quotes.yaml", std::nullopt},
      {"attachment", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(Utils::getFileNameForDisposition(value), expected) << value.value_or("<none>").toStdString();
  // A server's name of any length becomes a label of a readable length.
  const QString readable = QString(outside_text::kReadableLength, QLatin1Char('n')) + QChar(0x2026);
  // Both header forms must be cut to the same length plus one ellipsis character, even for ten
  // million characters.
  for (const qsizetype length : {qsizetype{1000}, qsizetype{100000}, qsizetype{10000000}}) {
    const QString name(length, QLatin1Char('n'));
    EXPECT_EQ(Utils::getFileNameForDisposition(QStringLiteral("attachment; filename=") + name), readable) << length;
    EXPECT_EQ(Utils::getFileNameForDisposition(QStringLiteral("attachment; filename*=UTF-8''") + name), readable)
        << length;
  }
}

TEST(UtilsTest, LocaleForString) {
  // Two parts are language and country; three put the script between them. Four parts are refused
  // rather than cut.
  const std::pair<std::optional<QString>, std::optional<AppLocale>> cases[] = {
      {"en", AppLocale{"en", std::nullopt, std::nullopt}},
      {"zh_CN", AppLocale{"zh", std::nullopt, "CN"}},
      {"zh_Hans_CN", AppLocale{"zh", "Hans", "CN"}},
      {"a_b_c_d", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Utils::getLocaleForString(text), expected);
}

TEST(UtilsTest, TimeTexts) {
  // Milliseconds are rounded down to seconds: 3,723,000 is 3600 + 120 + 3 seconds, so 01:02:03.
  // Absent and negative values show as zero, and 100 hours stay at 99:59:59 to keep two digits for
  // the hours.
  const std::pair<std::optional<std::int64_t>, QString> cases[] = {
      {3'723'000, "01:02:03"},
      {std::nullopt, "00:00:00"},
      {0, "00:00:00"},
      {999, "00:00:00"},
      {100LL * 3600 * 1000, "99:59:59"},
      {99LL * 3600 * 1000 + 59 * 60 * 1000 + 59 * 1000 + 999, "99:59:59"},
      {-5000, "00:00:00"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(Utils::getTimeText(ms), text) << ms.value_or(-1);

  const auto now = DateTime::fromMicrosecondsSinceEpoch(1'714'557'600'000'000);
  // 3700 seconds are 3600 + 60 + 40. A start later than now, two lines below, gives zero instead
  // of a negative time.
  EXPECT_EQ(Utils::getTimeDifference(now.addMicroseconds(-3'700'000'000), now), "01:01:40");
  EXPECT_EQ(Utils::getTimeDifference(now, now), "00:00:00");
  EXPECT_EQ(Utils::getTimeDifference(now.addMicroseconds(1'000'000), now), "00:00:00");

  // Short numbers are padded to two digits and longer ones keep their last two, so 123 becomes 23.
  const std::pair<std::int64_t, QString> last2[] = {{7, "07"}, {123, "23"}, {0, "00"}, {10, "10"}};
  for (const auto& [number, text] : last2) EXPECT_EQ(Utils::getDateStringLast2(number), text);
}

TEST(UtilsTest, FixedTexts) {
  const auto noon = DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
  EXPECT_EQ(Utils::logFile(noon), "lumvik_2024-05-01.log");
  EXPECT_EQ(Utils::getTrayIconPath(), "assets/images/icon.ico");
  EXPECT_EQ(Utils::controlSingleActivator(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

TEST(UtilsTest, RandomString) {
  // Each allowed character, the CJK range included, is one UTF-16 unit, so size() below counts
  // characters.
  static const QRegularExpression allowed(QStringLiteral("\\A[a-zA-Z0-9\\x{4E00}-\\x{9FA5}]+\\z"));
  for (int i = 0; i < 50; ++i) {
    const auto text = Utils::generateRandomString();
    EXPECT_GE(text.size(), 20);
    EXPECT_LE(text.size(), 200);
    EXPECT_TRUE(allowed.match(text).hasMatch()) << text.toStdString();
  }
}

TEST(UtilsTest, HandleWatchPassesTheResultOn) {
  EXPECT_EQ(Utils::handleWatch([] { return 5; }), 5);
}

}  // namespace
