/*
 * Checks the small conversions behind displayed text: URLs, embedded data, file names, numbers,
 * traffic amounts, ages, key labels and colors. Most tests walk a table of input and expected
 * output and print the input on failure, so a new edge case is usually one more row. Only the date
 * tests need a fixture, since their expected texts come from the localizations, which must be
 * loaded first.
 */
#include <gtest/gtest.h>

#include "base/num_ext.h"
#include "base/string_ext.h"
#include "common/color_ext.h"
#include "common/keyboard_key_ext.h"
#include "enum/enums.h"
#include "l10n/app_localizations.h"
#include "models/date_time_ext.h"
#include "models/traffic.h"

namespace {

TEST(StringExtensionTest, IsUrlAndSvg) {
  const std::pair<QString, bool> urls[] = {{"http://a", true},  {"https://a/b", true}, {"ftp://x", true},
                                           {"HTTP://a", false}, {"file:///x", false},  {" http://a", false}};
  for (const auto& [text, isUrl] : urls) EXPECT_EQ(StringExtension::isUrl(text), isUrl) << text.toStdString();
  EXPECT_TRUE(StringExtension::isSvg("icon.svg"));
  EXPECT_FALSE(StringExtension::isSvg("icon.svg.png"));
}

TEST(StringExtensionTest, GetBase64) {
  // A missing payload, an empty one and an undecodable one all give nullopt, so a caller never
  // receives empty bytes for them.
  const std::pair<QString, std::optional<QByteArray>> cases[] = {
      {"data:image/png;base64,aGVsbG8=", QByteArray("hello")},
      {"base64,aGk=\nrest", QByteArray("hi")},  // the payload ends at its line
      {"data:image/png;base64,", std::nullopt},
      {"data:image/png;base64,@@@", std::nullopt},
      {"no payload", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(StringExtension::getBase64(text), bytes) << text.toStdString();
}

TEST(StringExtensionTest, Md5AndSplit) {
  EXPECT_EQ(StringExtension::toMd5("hello"), "5d41402abc4b2a76b9719d911017c592");
  EXPECT_EQ(StringExtension::toMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  // Commas, semicolons and blanks all separate, and a run of them counts as one, so no empty parts
  // come out.
  EXPECT_EQ(StringExtension::splitByMultipleSeparators("a, b;;c"), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(StringExtension::splitByMultipleSeparators(" ,a;"), QStringList{"a"});
  EXPECT_TRUE(StringExtension::splitByMultipleSeparators(" ;, ").isEmpty());
}

// A server's "content-disposition" name becomes a profile's label and then the
// name a save dialog proposes: it must never steer the dialog to another folder.
TEST(StringExtensionTest, SafeFileNameKeepsANameAndNothingElse) {
  // A device name is recognised even before an extension, so nul.txt gets an underscore while
  // CONSOLE stays. A name made of dots alone ends up empty, which a caller has to expect.
  const std::pair<QString, QString> cases[] = {
      {"My profile.yaml", "My profile.yaml"},     // an ordinary name stays exactly
      {"机场订阅", "机场订阅"},                   // so does a CJK one
      {"../../etc/passwd", "_._etc_passwd"},      // no climbing out of the folder
      {"a\\b/c", "a_b_c"},                        // no separators of either system
      {"C:evil", "C_evil"},                       // no drive or stream prefix
      {"line\nbreak\x01", "line_break_"},          // no control characters
      {QString::fromUtf8("gpj.\u202Eexe"), "gpj._exe"},  // no right-to-left override
      {"  .hidden. ", "hidden"},                  // no leading or trailing dots and blanks
      {"CON", "_CON"},                            // no device names, in any case
      {"nul.txt", "_nul.txt"},
      {"COM1", "_COM1"},
      {"CONSOLE", "CONSOLE"},                     // only the exact device names
      {"..", ""},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(StringExtension::safeFileName(name), safe) << name.toStdString();
}

TEST(NumExtTest, Fixed) {
  // At most one decimal is kept and a trailing zero is dropped. Halves round away from zero here,
  // 1.25 to 1.3, and -0.04 must give 0 without a minus sign.
  const std::pair<double, QString> cases[] = {{1.0, "1"},   {2.50, "2.5"}, {10.0, "10"},   {0.04, "0"},
                                              {12.0, "12"}, {1.25, "1.3"}, {1023, "1023"}, {-0.04, "0"},
                                              {0.96, "1"},  {-1.5, "-1.5"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(NumExt::fixed(value), text) << value;
}

TEST(NumExtTest, Traffic) {
  // The value is divided by 1024 per step and then shown with one decimal: 1536 / 1024 gives 1.5
  // KB, and 3.25 MB shows as 3.3. 1024 to the fifth power stops after four divisions, which leaves
  // 1024 TB.
  const std::pair<double, TrafficShow> cases[] = {
      {0, {"0", "B"}},
      {1023, {"1023", "B"}},
      {1024, {"1", "KB"}},
      {1536, {"1.5", "KB"}},
      {1024.0 * 1024 * 3.25, {"3.3", "MB"}},
      {1024.0 * 1024 * 1024 * 1024 * 1024, {"1024", "TB"}},  // at most four steps
  };
  for (const auto& [bytes, show] : cases) EXPECT_EQ(NumExt::traffic(bytes), show) << bytes;
}

class DateTimeExtensionTest : public ::testing::Test {
 protected:
  // The expected texts are compared in English, so the locale is fixed rather than taken from the
  // system.
  void SetUp() override { AppLocalizations::load(AppLocale{"en", std::nullopt, std::nullopt}); }
  // Takes whole seconds and converts them to microseconds; a negative count gives a time after
  // now.
  static DateTime ago(const DateTime& now, std::int64_t seconds) { return now.addMicroseconds(-seconds * 1'000'000); }
};

TEST_F(DateTimeExtensionTest, ShowForms) {
  const auto time = DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7, 654)));
  EXPECT_EQ(DateTimeExtension::show(time), "2024-05-01");
  EXPECT_EQ(DateTimeExtension::showFull(time), "2024-05-01 09:08:07");
  EXPECT_TRUE(DateTimeExtension::isBeforeNow(time));
  EXPECT_FALSE(DateTimeExtension::isBeforeNow(DateTime::now().addMicroseconds(60'000'000)));
}

TEST_F(DateTimeExtensionTest, LastUpdateTimeDesc) {
  // The same now goes into both the tested time and the comparison, so time passing during the
  // test cannot push a row such as 3599 seconds over its boundary.
  const auto now = DateTime::now();
  const auto l10n = AppLocalizations::current();
  constexpr std::int64_t kDay = 86'400;
  // Units are whole and rounded down, with months of 30 days and years of 365: 364 days are 12
  // months, 45 days are 1 month, and 3599 seconds are 59 minutes. The rows on either side of 365
  // and 30 days pin the switch to the smaller unit.
  const std::pair<std::int64_t, QString> cases[] = {
      {400 * kDay, l10n.yearsAgo(1)},
      {365 * kDay, l10n.yearsAgo(1)},
      {364 * kDay, l10n.monthsAgo(12)},
      {45 * kDay, l10n.monthsAgo(1)},
      {30 * kDay, l10n.monthsAgo(1)},
      {29 * kDay, l10n.daysAgo(29)},
      {kDay, l10n.daysAgo(1)},
      {5 * 3600, l10n.hoursAgo(5)},
      {3599, l10n.minutesAgo(59)},
      {60, l10n.minutesAgo(1)},
      {30, l10n.justNow()},
      {-3600, l10n.justNow()},  // a time in the future
  };
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(DateTimeExtension::lastUpdateTimeDesc(ago(now, seconds), now), text) << seconds;
  EXPECT_NE(l10n.yearsAgo(1), l10n.monthsAgo(1));  // the table tells them apart
}

TEST(KeyboardKeyExtTest, Labels) {
  // A key without a label gives the text Unknown instead of an empty one.
  const std::pair<Qt::Key, QString> keys[] = {
      {Qt::Key_A, "A"},          {Qt::Key_Z, "Z"},         {Qt::Key_1, "1"},          {Qt::Key_0, "0"},
      {Qt::Key_Return, "ENTER"}, {Qt::Key_F12, "F12"},     {Qt::Key_Apostrophe, "\""}, {Qt::Key_Backslash, "\\"},
      {Qt::Key_Right, "→"},      {Qt::Key_Control, "CTRL"}, {Qt::Key_Meta, "WIN"},     {kKeyFn, "FN"},
      {Qt::Key_MediaPlay, "Unknown"},
  };
  for (const auto& [key, label] : keys) EXPECT_EQ(KeyboardKeyExt::label(key), label) << label.toStdString();

  // The whole 32-bit value is looked up, not just its low half: 0x00070004 is A, but 0x00000004 is
  // Unknown.
  const std::pair<std::uint32_t, QString> usages[] = {
      {0x00070004, "A"},    {0x0007001E, "1"},   {0x00070027, "0"},       {0x0007003A, "F1"},
      {0x00070045, "F12"},  {0x000700E4, "CTRL"}, {0x000700E7, "WIN"},    {0x00000012, "FN"},
      {0x00070052, "↑"},    {0x00000004, "Unknown"}, {0x000C00CD, "Unknown"},
  };
  for (const auto& [usage, label] : usages) EXPECT_EQ(KeyboardKeyExt::labelOfUsage(usage), label) << usage;

  // The mapping is not one to one: Shift gives 0x000700E1, yet 0x000700E5 also leads back to
  // Shift.
  EXPECT_EQ(KeyboardKeyExt::usageOf(Qt::Key_Shift), 0x000700E1u);
  EXPECT_EQ(KeyboardKeyExt::keyOfUsage(0x000700E5), Qt::Key_Shift);
  EXPECT_EQ(KeyboardKeyExt::keyOfUsage(0x000C00CD), std::nullopt);
  // Every modifier's first key has a label.
  for (const auto modifier : enumValues<KeyboardModifier>())
    EXPECT_NE(KeyboardKeyExt::label(KeyboardModifierExt::keys(modifier).front()), "Unknown");
}

TEST(ColorExtensionTest, AlphaHexDarkenBlend) {
  const QColor color(0x12, 0xAB, 0xEF);
  // Alpha is on a scale of 255: 0.38 * 255 = 96.9, rounded to 97. For opacity10 the expected 15 is
  // about 6 percent, so its name does not give the fraction.
  EXPECT_EQ(ColorExtension::opacity10(color).alpha(), 15);
  EXPECT_EQ(ColorExtension::opacity38(color).alpha(), 97);
  // QColor::rgb() reports full opacity whatever the alpha, so this compares the color channels
  // alone.
  EXPECT_EQ(ColorExtension::opacity80(color).rgb(), color.rgb());
  EXPECT_EQ(ColorExtension::hex(ColorExtension::opacity50(color)), "#12ABEF");

  EXPECT_EQ(ColorExtension::darken(color, 0), color);
  EXPECT_EQ(ColorExtension::darken(color, 101), QColor(Qt::black));
  // The amount is in percent of HSL lightness: 1.0 - 0.10 = 0.9. Comparing rgb() matters because
  // QColor equality also takes the color model into account.
  EXPECT_EQ(ColorExtension::darken(QColor(Qt::white), 10).rgb(), QColor::fromHslF(0, 0, 0.9f).rgb());
  // The lightness of this gray is about 0.2, so subtracting 1.0 must stop at 0 and give black.
  EXPECT_EQ(ColorExtension::darken(QColor(50, 50, 50), 100).rgb(), QColor(Qt::black).rgb());

  // True blends towards white, 0 + 255 * 0.5 = 127.5, rounded to 128; false blends towards black,
  // so 200 becomes 100.
  EXPECT_EQ(ColorExtension::blendDarken(QColor(0, 0, 0), true, 0.5), QColor(128, 128, 128));
  EXPECT_EQ(ColorExtension::blendDarken(QColor(200, 100, 0), false, 0.5), QColor(100, 50, 0));
}

}  // namespace
