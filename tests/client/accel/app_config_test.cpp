/*
 * Checks how a configuration text becomes settings: decoding and deciphering it, reading its
 * members by type, dropping unwanted addresses, and the answers then given about updates, delays
 * and customer chat. The reading tests pass text or JSON through the parsing functions directly,
 * while the later ones install a configuration first and then question AppConfigService. That
 * service and accelSettings() are state shared by the tests, so the fixture resets the module on
 * both sides of each one. No download is started here.
 */
#include <gtest/gtest.h>

#include "accel_support.h"

namespace {

using accel_test::TestKey;

class AppConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset runs before the key is set, so that nothing it clears can take this test's key
    // away.
    accel_test::resetModule();
    accel_test::useKey(key_);
  }
  void TearDown() override { accel_test::resetModule(); }

  // The `notes` of the configuration read from `text`, or "<error>".
  static std::string notesOf(const QString& text) {
    // Decoding and member reading share one try block, so "<error>" does not tell which of them
    // failed. {"notes":5}, for example, is sound JSON and fails only in fromJson.
    try {
      return AppConfig::fromJson(AppConfigService::_parseConfig(text)).notes.toStdString();
    } catch (const std::exception&) {
      return "<error>";
    }
  }

  static void install(const Json& json) { AppConfigService::setConfigForTesting(AppConfig::fromJson(json)); }

  TestKey key_;
};

QString b64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

TEST_F(AppConfigTest, TheFourFormsAndTheirFaults) {
  const QByteArray inner = R"({"notes":"inner"})";
  // The cipher text is spliced in as the value of "encrypted", and the last piece closes the
  // string and the object. The same bytes serve two cases: wrapped in Base64 they give "inner", as
  // plain JSON they stay "outer".
  const QByteArray outerEncrypted = R"({"notes":"outer","encrypted":")" + key_.encipher(inner).toLatin1() + "\"}";
  // A second key, never installed, so whatever it enciphers cannot be read with key_.
  TestKey stranger;
  // A text that is neither JSON nor Base64 of a JSON object is treated as cipher text. Base64 of
  // "[1,2,3]" holds only 7 bytes, far below the 97 the shortest cipher text has, so it fails
  // there.
  struct Case {
    const char* name;
    QString text;
    std::string notes;
  } cases[] = {
      {"plain JSON", QStringLiteral(R"({"notes":"plain"})"), "plain"},
      {"Base64 of JSON", b64(R"({"notes":"base64"})"), "base64"},
      {"enciphered", key_.encipher(R"({"notes":"secret"})"), "secret"},
      {"Base64 JSON with encrypted: the member replaces the object", b64(outerEncrypted), "inner"},
      {"plain JSON with encrypted is used as it is", QString::fromLatin1(outerEncrypted), "outer"},
      {"encrypted member with a wrong key keeps the outer object",
       b64(R"({"notes":"outer","encrypted":")" + stranger.encipher(inner).toLatin1() + "\"}"), "outer"},
      {"encrypted member that is no text keeps the outer object", b64(R"({"notes":"outer","encrypted":5})"), "outer"},
      {"Base64 of a non-object is deciphered as a whole and fails", b64("[1,2,3]"), "<error>"},
      {"enciphered with another key", stranger.encipher(R"({"notes":"x"})"), "<error>"},
      {"Base64 of bytes that are not UTF-8", b64("\xff\xfe{"), "<error>"},
      {"broken padding", key_.encipherRaw(QByteArray(15, 'a') + '\x00').text(), "<error>"},
      {"plain JSON with a number for a text member", QStringLiteral(R"({"notes":5})"), "<error>"},
      {"a list for a text member", QStringLiteral(R"({"notes":[]})"), "<error>"},
      {"plain text that is nothing", QStringLiteral("hello"), "<error>"},
  };
  for (const auto& c : cases) EXPECT_EQ(notesOf(c.text), c.notes) << c.name;
}

TEST_F(AppConfigTest, ReadingIsStrictAboutMemberTypes) {
  // Strictness differs by member. "domain" must be a list, though a number inside it is accepted,
  // the version entries must be text, and the two delay members take a number or text. Null counts
  // as absent.
  struct Case {
    const char* json;
    bool reads;
  } cases[] = {
      {R"({})", true},
      {R"({"domain":null,"version":null,"notes":null})", true},
      {R"({"domain":"https://a.test"})", false},
      {R"({"domain":[1,"https://b.test"]})", true},
      {R"({"version":"1.0.0"})", false},
      {R"({"version":{"windows":2}})", false},
      {R"({"version":{"macos":1}})", false},
      {R"({"website":true})", false},
      {R"({"crisp_id":1})", false},
      {R"({"logo":{}})", false},
      {R"({"latencyReductionPct":30,"minLatencyThresholdMs":"100"})", true},
  };
  for (const auto& c : cases) {
    // Only JsonReadError counts as a refusal. Another exception would leave the test body and be
    // reported as a failure.
    bool read = true;
    try {
      (void)AppConfig::fromJson(Json::parse(c.json));
    } catch (const JsonReadError&) {
      read = false;
    }
    EXPECT_EQ(read, c.reads) << c.json;
  }
  // Accepted numbers arrive as text, and an absent version becomes "0.0.0", which keeps it
  // comparable.
  const auto config = AppConfig::fromJson(Json::parse(R"({"domain":[1,"x"],"latencyReductionPct":30})"));
  EXPECT_EQ(config.domain, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("x")}));
  EXPECT_EQ(config.version.windows, QStringLiteral("0.0.0"));
  EXPECT_EQ(config.latencyReductionPct, QStringLiteral("30"));
}

TEST_F(AppConfigTest, OnlyHttpsDomainsAndDownloadsAreKept) {
  // A refused address is removed without failing the whole configuration: one domain of four
  // remains and the download becomes empty.
  accelSettings().allowLoopbackHttp = false;
  auto config = AppConfigService::_sanitized(AppConfig::fromJson(Json::parse(
      R"({"domain":["http://panel.test","https://panel.test","http://127.0.0.1:8080","file:///etc"],"download":"http://dl.test/x.exe"})")));
  EXPECT_EQ(config.domain, std::vector<QString>{QStringLiteral("https://panel.test")});
  EXPECT_TRUE(config.download.isEmpty());

  accelSettings().allowLoopbackHttp = true;
  config = AppConfigService::_sanitized(
      AppConfig::fromJson(Json::parse(R"({"domain":["http://panel.test","http://127.0.0.1:8080"]})")));
  EXPECT_EQ(config.domain, std::vector<QString>{QStringLiteral("http://127.0.0.1:8080")});
}

TEST_F(AppConfigTest, VersionComparison) {
  // The result is the sign of a against b. Parts compare as numbers (10 is above 9), missing or
  // unreadable ones count as 0, and a fourth is ignored. One small "v" is stripped: "vv1.0.0"
  // leaves "v1.0.0", which reads as 0.0.0 and so is below 0.0.1.
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"v1.2", "1.2.0", 0},  {"1.10.0", "1.9.9", 1}, {"1.2.3.9", "1.2.3", 0}, {"1.x.0", "1.0.0", 0},
      {"V2.0.0", "1.0.0", -1}, {"1.0.0", "1.0.1", -1}, {"2", "1.9.9", 1},     {"", "0.0.0", 0},
      {"vv1.0.0", "0.0.1", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppConfigService::_compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.result)
        << c.a << " vs " << c.b;
}

TEST_F(AppConfigTest, UpdateCheck) {
  // With no configuration installed the answer is empty, which differs from an answer saying there
  // is no update.
  EXPECT_FALSE(AppConfigService::checkForUpdate(QStringLiteral("1.0.0")).has_value());
  install(Json::parse(R"({"version":{"windows":"2.1.0"},"minSupportedVersion":"2.0.0","notes":"n","download":"https://d.test"})"));
  // An update is forced only strictly below the lowest supported version: 1.5.0 is below 2.0.0,
  // while 2.0.0 itself is merely offered 2.1.0.
  struct Case {
    const char* running;
    bool hasUpdate;
    bool forced;
  } cases[] = {{"1.5.0", true, true}, {"2.0.0", true, false}, {"2.1.0", false, false}, {"3.0.0", false, false}};
  for (const auto& c : cases) {
    const auto result = AppConfigService::checkForUpdate(QString::fromLatin1(c.running));
    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->hasUpdate, c.hasUpdate) << c.running;
    EXPECT_EQ(result->forced, c.forced) << c.running;
    EXPECT_EQ(result->version, QStringLiteral("2.1.0"));
    EXPECT_EQ(result->notes, QStringLiteral("n"));
    EXPECT_EQ(result->downloadUrl, QStringLiteral("https://d.test"));
  }
  // Without a lowest version nothing is forced.
  install(Json::parse(R"({"version":{"windows":"2.1.0"}})"));
  EXPECT_FALSE(AppConfigService::checkForUpdate(QStringLiteral("0.1.0"))->forced);
}

TEST_F(AppConfigTest, DelaySettings) {
  EXPECT_FALSE(AppConfigService::latencyReductionPct().has_value());
  // A percentage is a whole number from 0 to 100, given as a number or as text with blanks around
  // it. Anything else gives no value instead of an error, so a bad entry does not stop the
  // configuration from being read.
  struct Case {
    Json pct;
    std::optional<int> expected;
  } cases[] = {
      {" 30 ", 30}, {30, 30}, {0, 0}, {100, 100}, {101, std::nullopt}, {-1, std::nullopt}, {30.5, std::nullopt},
      {"30.5", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt}, {true, std::nullopt}, {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    install(Json{{"latencyReductionPct", c.pct}, {"minLatencyThresholdMs", c.pct}});
    EXPECT_EQ(AppConfigService::latencyReductionPct(), c.expected) << c.pct.dump();
  }
  install(Json{{"minLatencyThresholdMs", 0}});
  EXPECT_EQ(AppConfigService::minLatencyThresholdMs(), 0);
  // The threshold is not bound by the percentage's upper limit of 100, but a negative value is
  // refused as well.
  install(Json{{"minLatencyThresholdMs", 5000}});
  EXPECT_EQ(AppConfigService::minLatencyThresholdMs(), 5000);
  install(Json{{"minLatencyThresholdMs", -3}});
  EXPECT_FALSE(AppConfigService::minLatencyThresholdMs().has_value());
}

TEST_F(AppConfigTest, CustomerServiceAddress) {
  accelSettings().chatwootHost = QStringLiteral("https://chat.test");
  // This host ends in a slash and the other does not; both must give an address with a single
  // slash before the path.
  accelSettings().crispHost = QStringLiteral("https://crisp.test/");
  // The type is matched without regard to case. The token is percent-encoded, so the "&" in "t
  // k&x" becomes %26 and cannot start another query parameter.
  struct Case {
    const char* type;
    const char* token;
    std::optional<QString> url;
  } cases[] = {
      {"CRISP", "abc", QStringLiteral("https://crisp.test/chat/embed/?website_id=abc")},
      {"chatwoot", "t k&x", QStringLiteral("https://chat.test/widget?website_token=t%20k%26x")},
      {"crisp", "", std::nullopt},
      {"", "abc", std::nullopt},
      {"zendesk", "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    install(Json{{"customerServiceType", c.type}, {"customerServiceToken", c.token}});
    EXPECT_EQ(AppConfigService::customerServiceUrl(), c.url) << c.type;
  }
  // Without a configured host there is no chat.
  accelSettings().crispHost.clear();
  install(Json{{"customerServiceType", "crisp"}, {"customerServiceToken", "abc"}});
  EXPECT_FALSE(AppConfigService::customerServiceUrl().has_value());
  // This looks at the configuration and not at the host, so it can be true while there is no
  // address to open.
  EXPECT_TRUE(AppConfigService::hasCustomerService());
  accelSettings().chatwootHost.clear();
}

}  // namespace
