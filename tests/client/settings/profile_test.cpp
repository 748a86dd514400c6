/*
 * Checks how a profile is written to and read from JSON, how new ids are chosen, what its text
 * form reveals, how a list is searched by id and how a subscription usage header is parsed. One
 * filled profile serves both the round trip and the text form. The reader and header tests run
 * tables in which a row holds an input, the expected outcome and the message shown when the row
 * fails. The daylight-saving test sets its time zone through a scoped object, so the other tests
 * keep the machine's zone.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/app_path.h"
#include "models/profile.h"
#include "models/scoped_time_zone.h"

namespace {

Json profileTestParse(const char* text) { return jsonio::parse(text); }

// Gives the stored fields recognisable values, such as autoUpdate false where the default is true,
// so that a field lost by the writer or the reader makes the round trip unequal. isUpdating is
// left out because it is not stored.
Profile fullProfile() {
  Profile p;
  p.id = QStringLiteral("1714557600123");
  p.label = QStringLiteral("Home");
  p.currentGroupName = QStringLiteral("Proxy");
  p.url = QStringLiteral("https://sub.example.com/s?token=secret");
  p.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(1714557600123456);
  // One hour is 3,600,000,000 microseconds. The extra one is lost by any rounding to milliseconds
  // or seconds, and shows up in the text form as 1:00:00.000001.
  p.autoUpdateDuration = std::chrono::microseconds(3'600'000'001);
  // The order is upload, download, total, expire. Four different numbers expose two swapped
  // fields.
  p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  p.autoUpdate = false;
  p.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("HK")}};
  p.unfoldSet = {QStringLiteral("Proxy")};
  p.overrideData.enable = true;
  p.overrideData.rule.type = OverrideRuleType::override;
  p.overrideData.rule.overrideRules = {Rule{QStringLiteral("r"), QStringLiteral("MATCH,DIRECT")}};
  p.overwrite.type = OverwriteType::script;
  p.overwrite.standardOverwrite.addedRules = {Rule{QStringLiteral("a"), QStringLiteral("DOMAIN,a,DIRECT")}};
  p.overwrite.standardOverwrite.disabledRuleIds = {QStringLiteral("g")};
  p.overwrite.scriptOverwrite.scriptId = QStringLiteral("s");
  p.owner = QStringLiteral("9f86d081884c7d65");
  return p;
}

TEST(Profile, RoundTripsEveryFieldAndMicroseconds) {
  const Profile p = fullProfile();
  const Json json = p.toJson();
  // Date and time down to the second take 19 characters, so the rest is the fraction. An exact
  // match also shows that no Z or offset follows it. The hour is not checked, since it depends on
  // the machine's zone.
  EXPECT_EQ(json["lastUpdateDate"].get<std::string>().substr(19), ".123456");
  EXPECT_EQ(json["autoUpdateDuration"], 3'600'000'001);
  EXPECT_FALSE(json.contains("isUpdating"));
  // Goes through dumped text, so number and string formatting is covered as well as the JSON tree.
  EXPECT_EQ(Profile::fromJson(jsonio::parse(json.dump())), p);

  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // Comparing vectors fixes the order of the keys as well as their names. A new stored field has
  // to be added here in its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "currentGroupName", "url", "lastUpdateDate",
                                            "autoUpdateDuration", "subscriptionInfo", "autoUpdate", "selectedMap",
                                            "unfoldSet", "overrideData", "overwrite", "owner"}));

  // Without an account's mark the form is the one older versions wrote and read.
  Profile unmarked = p;
  unmarked.owner.reset();
  EXPECT_FALSE(unmarked.toJson().contains("owner"));
  EXPECT_EQ(Profile::fromJson(unmarked.toJson()), unmarked);

  Profile updating = p;
  // The flag describes work in progress, so a profile saved in the middle of an update must come
  // back as not updating.
  updating.isUpdating = true;
  EXPECT_EQ(Profile::fromJson(updating.toJson()).isUpdating, false);
}

TEST(Profile, ReaderCases) {
  // When fails is true the reader must throw, and check stays null. Calling an empty std::function
  // would throw too, which is why the loop looks at fails first.
  struct Case {
    const char* json;
    bool fails;
    std::function<bool(const Profile&)> check;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"id":"1"})", true, nullptr, "missing autoUpdateDuration must fail"},
      {R"({"autoUpdateDuration":1})", true, nullptr, "missing id must fail"},
      {R"({"id":"1","autoUpdateDuration":86400000000.7})", false,
       [](const Profile& p) { return p.autoUpdateDuration.count() == 86400000000 && p.autoUpdate; },
       "a real duration drops its fraction; missing autoUpdate is true"},
      {R"({"id":"1","autoUpdateDuration":1,"lastUpdateDate":null,"url":null})", false,
       [](const Profile& p) { return !p.lastUpdateDate && p.url.isEmpty(); }, "nulls read as absent and empty"},
      {R"({"id":"1","autoUpdateDuration":1,"lastUpdateDate":"yesterday"})", true, nullptr,
       "a date that is not ISO-8601 must fail"},
      {R"({"id":"1","autoUpdateDuration":1,"lastUpdateDate":"2024-05-01T10:00:00Z"})", false,
       [](const Profile& p) {
         // 2024-05-01T10:00:00Z is 1714557600 seconds after the epoch. Comparing the instant keeps
         // the row independent of the machine's zone.
         return p.lastUpdateDate->microsecondsSinceEpoch() == 1714557600000000 && !p.lastUpdateDate->isUtc();
       },
       "a zoned date reads as that instant, kept as local time"},
      {R"({"id":"1","autoUpdateDuration":1,"overwrite":{"type":"rules"}})", true, nullptr,
       "an unknown overwrite type must fail"},
      {R"({"id":"1","autoUpdateDuration":1,"overwrite":{}})", false,
       [](const Profile& p) { return p.overwrite == Overwrite{}; }, "an overwrite without type is standard"},
      {R"({"id":"1","autoUpdateDuration":1,"selectedMap":{"g":1}})", true, nullptr,
       "a non-text selection must fail"},
      {R"({"id":"1","autoUpdateDuration":1,"unfoldSet":["a","a","b"]})", false,
       [](const Profile& p) { return p.unfoldSet == std::set{QStringLiteral("a"), QStringLiteral("b")}; },
       "duplicate unfolded groups collapse"},
      {R"({"id":"1","autoUpdateDuration":1,"subscriptionInfo":{"total":5.9}})", false,
       [](const Profile& p) { return p.subscriptionInfo == SubscriptionInfo{0, 0, 5, 0}; },
       "subscription numbers drop fractions, missing ones are 0"},
      {R"({"id":"1","autoUpdateDuration":1,"overrideData":{"rule":{"type":"bad"}}})", true, nullptr,
       "an unknown override rule type must fail"},
      {R"({"id":"1","autoUpdateDuration":1,"url":"https://x.test/s"})", false,
       [](const Profile& p) { return !p.owner; }, "a subscription stored by an older version has no account's mark"},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      // Another exception type does not pass, so a missing key or a wrong type has to surface as
      // JsonReadError and not as an error of the JSON library.
      EXPECT_THROW(Profile::fromJson(profileTestParse(c.json)), JsonReadError) << c.fault;
    } else {
      EXPECT_TRUE(c.check(Profile::fromJson(profileTestParse(c.json)))) << c.fault;
    }
  }
}

// A stored date inside the local zone's daylight-saving gap is a valid text; a
// failure here would make the whole settings document unreadable.
TEST(Profile, ADateInADaylightSavingGapReads) {
  // On this date Berlin's clocks go from 02:00 straight to 03:00, so 02:30 does not exist there.
  // The reader moves it to the end of the gap, 03:00, and not to 03:30. The zone is fixed because
  // the machine's own may have no gap at that time.
  const ScopedTimeZone zone("Europe/Berlin");
  const auto profile =
      Profile::fromJson(profileTestParse(R"({"id":"1","autoUpdateDuration":1,"lastUpdateDate":"2024-03-31T02:30:00.000"})"));
  ASSERT_TRUE(profile.lastUpdateDate);
  EXPECT_EQ(profile.lastUpdateDate->toIso8601(), QStringLiteral("2024-03-31T03:00:00.000"));
  // The moved time is a real one, so writing and reading it again must change nothing more.
  EXPECT_EQ(Profile::fromJson(profile.toJson()), profile);
}

TEST(Profile, NormalIdsAreUniqueAndSafeForPaths) {
  std::set<QString> ids;
  std::vector<Profile> made;
  // The profiles are made back to back, so their ids cannot rely on time passing between two
  // calls.
  for (int i = 0; i < 50; ++i) {
    const Profile p = Profile::normal(QStringLiteral("l"), QStringLiteral("https://x"));
    EXPECT_TRUE(AppPath::isValidProfileId(p.id)) << p.id.toStdString();
    ids.insert(p.id);
    made.push_back(p);
  }
  // The set drops duplicates, so the sizes match only if all ids differ.
  EXPECT_EQ(ids.size(), made.size());

  // An id already in the list is skipped even when this process never issued it.
  const auto next = QString::number(made.back().id.toLongLong() + 1);
  Profile stored;
  stored.id = next;
  // next is the last issued id plus one, which a plain count upwards would give. With that id
  // taken in the list passed in, another must be chosen.
  EXPECT_NE(Profile::normal(std::nullopt, {}, {stored}).id, next);

  const Profile p = Profile::normal();
  EXPECT_FALSE(p.label);
  EXPECT_TRUE(p.url.isEmpty());
  // A profile without a URL counts as a file profile.
  EXPECT_EQ(p.type(), ProfileType::file);
  EXPECT_EQ(p.autoUpdateDuration, std::chrono::hours(24));
  EXPECT_TRUE(p.autoUpdate);
  EXPECT_FALSE(p.lastUpdateDate || p.subscriptionInfo);
}

TEST(Profile, TextFormCutsTheSubscriptionToken) {
  const QString text = fullProfile().toString();
  EXPECT_FALSE(text.contains(QStringLiteral("secret")));
  // The comma right after the path shows that the whole query is cut, from the question mark on,
  // and not just the token's value.
  EXPECT_TRUE(text.contains(QStringLiteral("url: https://sub.example.com/s,")));
  EXPECT_TRUE(text.contains(QStringLiteral("autoUpdateDuration: 1:00:00.000001")));
}

TEST(Profiles, GetProfileByFirstId) {
  Profile a;
  a.id = QStringLiteral("1");
  // Same id as a but another label, so the result tells which of the two was picked.
  Profile b = a;
  b.label = QStringLiteral("second");
  EXPECT_EQ(ProfilesExt::getProfile({a, b}, QStringLiteral("1")), a);
  EXPECT_FALSE(ProfilesExt::getProfile({a}, std::nullopt));
  EXPECT_FALSE(ProfilesExt::getProfile({a}, QStringLiteral("2")));
}

TEST(SubscriptionInfo, ReadsTheHeader) {
  struct Case {
    std::optional<QString> header;
    SubscriptionInfo expected;
    const char* fault;
  };
  // Wraps the text in an optional, so that a row can also stand for a response without the header.
  const auto h = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
  // Expected values are in the order upload, download, total, expire. In "upload =1; download= 2
  // ;total=3" the blank stays part of the first name, which then matches nothing, while blanks
  // around the 2 are ignored, giving {0, 2, 3, 0}.
  const Case cases[] = {
      {std::nullopt, {}, "no header is all zeros"},
      {h("upload=1; download=2; total=3; expire=4"), {1, 2, 3, 4}, "plain integers"},
      {h("Upload=1; download=2"), {0, 2, 0, 0}, "names are case-sensitive"},
      {h("upload =1; download= 2 ;total=3"), {0, 2, 3, 0}, "a blank before = makes the name unknown"},
      {h("total=1; total=7"), {0, 0, 7, 0}, "the later value wins"},
      {h("total=1.5; upload=abc; download="), {0, 0, 0, 0}, "non-integers count 0"},
      {h("total=0x10; expire=-5"), {0, 0, 16, -5}, "hex and signs"},
      {h("total=99999999999999999999"), {0, 0, 0, 0}, "out of range counts 0"},
      {h("upload=1;;download;expire=2;"), {1, 0, 0, 2}, "parts without = name nothing"},
      {h("upload=1=2"), {1, 0, 0, 0}, "pieces after a second = are ignored"},
  };
  for (const auto& c : cases) EXPECT_EQ(SubscriptionInfo::formHString(c.header), c.expected) << c.fault;
}

}  // namespace
