/*
 * Tests for the JSON reading and writing helpers, the text form of records and the DateTime type.
 * A sample record, Swatch, with its enum Shade, passes through the helpers in both directions, so
 * that defaults, error messages and key order can be checked without a real model. The parser is
 * compared with the JSON library's own parser. The DateTime tests set the process time zone
 * through ScopedTimeZone before they parse, because a text without an offset is read as local
 * time, and they take their expected values from fixed texts or from Qt.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "base/date_time.h"
#include "base/json_io.h"
#include "models/text_form.h"
#include "scoped_time_zone.h"

namespace {

// The enum sits in an unnamed namespace that closes right after it, because the EnumInfo
// specialization below has to be declared outside that namespace. The namespace is opened again
// for the tests.
enum class Shade { light, darkGrey };

}  // namespace

template <>
struct EnumInfo<Shade> {
  static constexpr std::string_view typeName = "Shade";
  // An entry's second argument is its name in the text form, and the optional third is its JSON
  // spelling. So darkGrey prints as Shade.darkGrey but is read and written as "dark-grey", while
  // light uses one name for both.
  static constexpr std::array entries{EnumEntry{Shade::light, "light"},
                                      EnumEntry{Shade::darkGrey, "darkGrey", "dark-grey"}};
};

namespace {

// Has one field for each way of reading: a required one, one with a default, an optional one and a
// list.
struct Swatch {
  QString name;
  int weight = 3;
  std::optional<Shade> shade;
  std::vector<int> steps;

  bool operator==(const Swatch&) const = default;

  static Swatch fromJson(const Json& json) {
    // A value that is not an object is refused here, and the given type name opens the error
    // message. The braces below are evaluated from left to right, so a problem with name is
    // reported before one with weight.
    const auto& o = jsonio::object(json, "Swatch");
    return {jsonio::required<QString>(o, "name"), jsonio::field<int>(o, "weight", 3),
            jsonio::optional<Shade>(o, "shade"), jsonio::field<std::vector<int>>(o, "steps")};
  }
  Json toJson() const {
    return {{"name", jsonio::write(name)},
            {"weight", weight},
            {"shade", jsonio::write(shade)},
            {"steps", jsonio::write(steps)}};
  }
  QString toString() const {
    return TextForm(QStringLiteral("Swatch"))
        .add("name", name)
        .add("weight", weight)
        .add("shade", shade)
        .add("steps", steps)
        .str();
  }
};

TEST(JsonIo, ReadsDefaultsAndTruncatesReals) {
  // Covers three fallbacks at once: 4.9 is cut to 4, a null shade becomes std::nullopt and the
  // missing steps become an empty list.
  const auto s = Swatch::fromJson(jsonio::parse(R"({"name":"a","weight":4.9,"shade":null})"));
  EXPECT_EQ(s, (Swatch{QStringLiteral("a"), 4, std::nullopt, {}}));
  EXPECT_EQ(Swatch::fromJson(Swatch{QStringLiteral("b"), 1, Shade::darkGrey, {1, 2}}.toJson()),
            (Swatch{QStringLiteral("b"), 1, Shade::darkGrey, {1, 2}}));
}

TEST(JsonIo, ErrorsNameTheKeyAndTheSupportedValues) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Errors start with the key, and nested ones add the index: "steps: [1]:" points at the second
  // element. The text-form name "darkGrey" is refused as input, because JSON knows that value as
  // "dark-grey".
  const Case cases[] = {
      {R"({"weight":1})", "name: required key is missing"},
      {R"({"name":1})", "name: expected string, got number"},
      {R"({"name":"a","weight":"1"})", "weight: expected number, got string"},
      {R"({"name":"a","shade":"darkGrey"})",
       "shade: unknown Shade value \"darkGrey\"; supported: \"light\", \"dark-grey\""},
      {R"({"name":"a","steps":[1,"x"]})", "steps: [1]: expected number, got string"},
      {R"([])", "Swatch: expected object, got array"},
  };
  for (const auto& c : cases) {
    try {
      Swatch::fromJson(jsonio::parse(c.json));
      // Reached only when the read did not throw. It records the failure without ending the test,
      // so the remaining cases still run.
      ADD_FAILURE() << c.json;
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.json;
    }
  }
  // Broken syntax must arrive as the same exception type as a wrong value, so a caller needs one
  // catch for both.
  EXPECT_THROW(jsonio::parse("{"), JsonReadError);
}

TEST(JsonIo, SyntaxErrorsNameThePlaceWithoutQuotingTheText) {
  // The first text ends inside a string that is never closed, the second has a stray x after a
  // finished one. In both, the parser has already passed the token when it fails, so quoting the
  // nearby text would reveal it.
  for (const char* text : {R"({"url":"https://host/sub?token=secret)", R"({"url":"https://host/sub?token=secret" x})"}) {
    try {
      jsonio::parse(text);
      ADD_FAILURE() << text;
    } catch (const JsonReadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("invalid JSON at byte"), std::string::npos) << message;
      EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
  }
}

// The reader gathers an object's members before it builds the object; the value
// must still equal the ordered parser's, large members and repeated keys included.
TEST(JsonIo, ParsesAsTheOrderedParserDoes) {
  Json big = Json::object();
  for (int i = 0; i < 300; ++i) {
    std::string key(1, 'k');
    key += std::to_string(i);  // GCC 12 misreads "k" + std::to_string(i) at -O3 (-Wstringop-overflow)
    big[key] = {{"name", i}, {"members", Json::array({i, "x", Json::object()})}};
  }
  std::string text = big.dump();
  // An object holds a key once, so dump() cannot produce duplicates. They are spliced into the
  // text just before the closing brace: k7 appears a second time at the top level, and a repeats
  // inside tail.
  text.insert(text.size() - 1, R"(,"k7":{"again":true},"tail":[{"a":1,"a":2}])");
  // 600 nested arrays check that deep nesting gives the same value as the library's parser.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  for (const std::string& c : {text, deep, std::string(R"({"a":1,"b":{"c":2},"a":{"d":3}})")})
    EXPECT_EQ(jsonio::parse(c), Json::parse(c)) << c.substr(0, 80);
}

TEST(JsonIo, KeepsDeclaredKeyOrder) {
  // Keys follow the order in which toJson lists them. Sorted output would put shade and steps
  // before weight.
  EXPECT_EQ(Swatch{QStringLiteral("x")}.toJson().dump(),
            R"({"name":"x","weight":3,"shade":null,"steps":[]})");
}

TEST(TextForm, WritesRecordsEnumsAndCollections) {
  const Swatch s{QStringLiteral("x"), 2, Shade::darkGrey, {1, 2}};
  EXPECT_EQ(s.toString(), QStringLiteral("Swatch(name: x, weight: 2, shade: Shade.darkGrey, steps: [1, 2])"));
  EXPECT_EQ(Swatch{}.toString(), QStringLiteral("Swatch(name: , weight: 3, shade: null, steps: [])"));
  EXPECT_EQ(textform::of(1.0), QStringLiteral("1.0"));
  EXPECT_EQ(textform::of(0.25), QStringLiteral("0.25"));
  // Pins where the notation changes: 1e-6 is still written out but 1.5e-7 takes an exponent, and
  // so does 1e21. Whole values keep a ".0", as -3.0 shows.
  const std::pair<double, const char*> numbers[] = {
      {0.0001, "0.0001"}, {1e-6, "0.000001"}, {1.5e-7, "1.5e-7"}, {-2.5e-10, "-2.5e-10"},
      {1e21, "1e+21"},    {1.5e300, "1.5e+300"}, {123456789012.5, "123456789012.5"}, {-3.0, "-3.0"},
  };
  for (const auto& [value, text] : numbers) EXPECT_EQ(textform::of(value), QString::fromLatin1(text)) << text;
}

TEST(DateTime, Iso8601RoundTripsMicroseconds) {
  // Fixes the zone so that texts without an offset give the same result on every machine.
  const ScopedTimeZone zone("UTC");
  struct Case {
    const char* in;
    const char* iso;
  };
  // Output has three fraction digits, or six when there are microseconds below the millisecond. A
  // text with an offset is turned into UTC, so 12:00 at +02:00 becomes 10:00Z, while one without
  // stays local and gets no Z. Hour 24 means midnight of the next day.
  const Case cases[] = {
      {"2024-05-01T10:00:00.000", "2024-05-01T10:00:00.000"},
      {"2024-05-01T10:00:00.123456", "2024-05-01T10:00:00.123456"},
      {"2024-05-01T10:00:00.123", "2024-05-01T10:00:00.123"},
      {"2024-05-01 10:00:00Z", "2024-05-01T10:00:00.000Z"},
      {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00.000Z"},
      {"2024-05-01", "2024-05-01T00:00:00.000"},
      {"2024-05-01T24:00:00", "2024-05-02T00:00:00.000"},
  };
  for (const auto& c : cases) {
    const auto value = DateTime::parse(c.in);
    // Stops the test on failure, because the next lines dereference the value.
    ASSERT_TRUE(value) << c.in;
    EXPECT_EQ(value->toIso8601(), QString::fromLatin1(c.iso)) << c.in;
    EXPECT_EQ(DateTime::fromJson(value->toJson()), *value) << c.in;
  }
  // Hour 24 is accepted only as exact midnight, so 24:30 and a fraction after 24:00:00 are both
  // refused.
  for (const char* bad : {"", "yesterday", "2024-13-01", "2024-05-01T25:00:00", "2024-05-01T24:30:00",
                          "2024-05-01T24:00:00.5"})
    EXPECT_FALSE(DateTime::parse(bad)) << bad;
}

// Every form the reader takes, and texts that are close to one but are none.
TEST(DateTime, Iso8601FormsAndNearMisses) {
  const ScopedTimeZone zone("UTC");
  struct Case {
    const char* in;
    const char* iso;  // nullptr: not a date-time
  };
  // The offset is subtracted to reach UTC: 10:00 at -0530 is 15:30Z, and 10:00 at +14:00 falls on
  // the previous day. In the last row the literal is split in two because a hex escape takes in
  // every hex digit that follows, so \x8D would otherwise swallow the 05.
  const Case cases[] = {
      {"20240501T100000", "2024-05-01T10:00:00.000"},           // basic form
      {"2024-0501T10", "2024-05-01T10:00:00.000"},              // mixed separators, hour only
      {"+002024-05-01T10:00", "2024-05-01T10:00:00.000"},       // six-digit year with a sign
      {"2024-05-01T10:00:00,5Z", "2024-05-01T10:00:00.500Z"},   // comma before the fraction
      {"2024-05-01T10:00:00.1234567891z", "2024-05-01T10:00:00.123456Z"},  // digits past the sixth dropped
      {"2024-05-01T10:00:00 +02", "2024-05-01T08:00:00.000Z"},  // blank before an hour offset
      {"2024-05-01T10:00:00-0530", "2024-05-01T15:30:00.000Z"},
      {"2024-05-01T10:00:00+14:00", "2024-04-30T20:00:00.000Z"},  // the largest offset
      {"2024-05-01T10:00:00Z\n", "2024-05-01T10:00:00.000Z"},     // one final line end
      {"2024-05-01T10:00:00\t", "2024-05-01T10:00:00.000"},
      {"2024-05-01T10:00:00+14:01", nullptr},  // past every zone's offset
      {"2024-05-01T10:00:00Z\n\n", nullptr},
      {"2024-05-01T10:0", nullptr},
      {"2024-05-01T", nullptr},
      {"2024-05-01 ", nullptr},
      {"2024-05-01T10:00:00+2", nullptr},
      {"2024-05-01T10:00:00.", nullptr},
      {"0000-01-01", nullptr},  // no year 0
      {"2024-05-01Z", nullptr},  // a zone needs a time
      {"2024-05-01T10:00:00Z ", nullptr},
      {"2024\xEF\xBC\x8D" "05-01", nullptr},  // a full-width hyphen
  };
  for (const auto& c : cases) {
    const auto value = DateTime::parse(c.in);
    if (!c.iso) {
      EXPECT_FALSE(value) << c.in;
      continue;
    }
    ASSERT_TRUE(value) << c.in;
    EXPECT_EQ(value->toIso8601(), QString::fromLatin1(c.iso)) << c.in;
  }
}

// Local times read one after another (as a list of records is read) agree with
// Qt's local time on every side of the zone's changes.
TEST(DateTime, LocalTimesReadInSequenceAgreeWithQtLocalTime) {
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "America/St_Johns"}) {
    const ScopedTimeZone zone(name);
    // The walk runs on a UTC clock, which has no changes, so its steps stay even. Only the date
    // and time fields are then taken over as local time.
    const QDateTime first(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc());
    // The step is 18,433 seconds. Since it does not divide a day, the walk drifts through the
    // hours and lands at different distances from the zone changes. Two years give about 3,400
    // readings per zone.
    constexpr qint64 kStepSecs = 5 * 3600 + 7 * 60 + 13;
    for (qint64 step = 0; step * kStepSecs < 2LL * 366 * 24 * 3600; ++step) {
      const QDateTime wall = first.addSecs(step * kStepSecs);
      const QString text = wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
      const QDateTime local(wall.date(), wall.time());
      // A wall time the zone skips (its instant shows another time) is the next test's case.
      if (QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch()).time() != wall.time()) continue;
      const auto value = DateTime::parse(text.toStdString());
      ASSERT_TRUE(value) << name << " " << text.toStdString();
      EXPECT_EQ(value->millisecondsSinceEpoch(), local.toMSecsSinceEpoch()) << name << " " << text.toStdString();
    }
  }
}

// A local time that the zone skips is still a valid text: it reads as the first
// moment after the gap, never as a failure (which would drop whole documents).
TEST(DateTime, LocalTimesInsideADaylightSavingGapRead) {
  struct Case {
    const char* zone;
    const char* in;
    const char* local;
  };
  // In a gap the fraction is dropped with the rest, so 02:59:59.999999 gives exactly 03:00. Times
  // just outside it keep theirs: 01:59:59.5 and 03:00:00.250 stay as written. Lord Howe moves by
  // 30 minutes, so its 02:10 becomes 02:30.
  const Case cases[] = {
      {"Europe/Berlin", "2024-03-31T02:30:00.000", "2024-03-31T03:00:00.000"},
      {"Europe/Berlin", "2024-03-31T02:00:00", "2024-03-31T03:00:00.000"},
      {"Europe/Berlin", "2024-03-31T02:59:59.999999", "2024-03-31T03:00:00.000"},
      {"Europe/Berlin", "2024-03-31T03:00:00.250", "2024-03-31T03:00:00.250"},
      {"Europe/Berlin", "2024-03-31T01:59:59.5", "2024-03-31T01:59:59.500"},
      // The autumn overlap stays readable too.
      {"Europe/Berlin", "2024-10-27T02:30:00.000", "2024-10-27T02:30:00.000"},
      {"America/New_York", "2024-03-10T02:15:00.000", "2024-03-10T03:00:00.000"},
      // A half-hour shift.
      {"Australia/Lord_Howe", "2024-10-06T02:10:00.000", "2024-10-06T02:30:00.000"},
  };
  for (const auto& c : cases) {
    // The zone is set before the parse and stays in place through the round trip, because both the
    // reading and the writing of a local time depend on it.
    const ScopedTimeZone zone(c.zone);
    const auto value = DateTime::parse(c.in);
    ASSERT_TRUE(value) << c.zone << " " << c.in;
    // The moved time must remain a local value. Otherwise the text would be written in UTC with a
    // Z and the expected wall time would not match.
    EXPECT_FALSE(value->isUtc()) << c.in;
    EXPECT_EQ(value->toIso8601(), QString::fromLatin1(c.local)) << c.zone << " " << c.in;
    EXPECT_EQ(DateTime::fromJson(value->toJson()), *value) << c.in;
  }
  // The instant of the Berlin gap's end: 01:00 UTC.
  const ScopedTimeZone zone("Europe/Berlin");
  EXPECT_EQ(DateTime::parse("2024-03-31T02:30:00")->toUtc().toIso8601(), QStringLiteral("2024-03-31T01:00:00.000Z"));
}

// Local times read and written through the kept zone agree with Qt's local
// time, including the hour an autumn overlap repeats and dates far from now.
TEST(DateTime, LocalTimesAgreeWithQtLocalTime) {
  const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "UTC"};
  // Three of these fall in a repeated hour: 27 October 02:30 in Berlin, 3 November 01:30 in New
  // York and 7 April 01:45 on Lord Howe. The last one checks that hour 24 on a leap day rolls over
  // to 1 March.
  const char* times[] = {"2024-01-15T08:00:00", "2024-07-15T23:59:59", "2024-10-27T02:30:00",
                         "2024-11-03T01:30:00", "2024-04-07T01:45:00", "1970-01-01T00:00:00",
                         "1950-06-01T12:00:00", "2100-07-01T12:00:00", "2024-02-29T24:00:00"};
  for (const char* name : zones) {
    const ScopedTimeZone zone(name);
    for (const char* text : times) {
      const auto value = DateTime::parse(text);
      ASSERT_TRUE(value) << name << " " << text;
      // Hour 24 is rewritten to 00 for Qt and a day is added afterwards, so the expected value
      // does not rely on how Qt reads hour 24.
      QDateTime local = QDateTime::fromString(QString::fromLatin1(text).replace(QStringLiteral("T24:"), QStringLiteral("T00:")),
                                              Qt::ISODate);
      if (QString::fromLatin1(text).contains(QStringLiteral("T24:"))) local = local.addDays(1);
      EXPECT_EQ(value->millisecondsSinceEpoch(), local.toMSecsSinceEpoch()) << name << " " << text;
      // toString must show the local wall time of the same instant, with a blank instead of the T
      // and with milliseconds.
      EXPECT_EQ(value->toString(), QDateTime::fromMSecsSinceEpoch(value->millisecondsSinceEpoch())
                                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
          << name << " " << text;
    }
  }
}

}  // namespace
