/*
 * Runs the whole configuration download against local HTTP servers. Storage addresses are tried in
 * order until one delivers a configuration, then the domains it lists are probed and the chosen
 * one becomes the API base address. Each test sets accelSettings().storageUrls, waits for fetch(),
 * and compares the service's state with the requests the servers recorded. The servers are local
 * objects and must outlive the fetch that uses them.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "accel_support.h"
#include "fake_http_server.h"

namespace {

using namespace std::chrono_literals;

class ConfigDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    accel_test::resetModule();
    accel_test::useKey(key_);
    // Short limits let a test with a silent address end within seconds.
    AppConfigService::setLimits({1000ms, 3000ms, 1000ms, 3000ms});
  }
  void TearDown() override {
    // The limits belong to the service and not to the fixture, so they are put back for the tests
    // that follow.
    AppConfigService::setLimits({});
    accel_test::resetModule();
  }

  static std::optional<AppConfig> fetch() { return awaitTask(AppConfigService::fetchConfig()); }

  accel_test::TestKey key_;
};

// The body reports success whatever the status, so a failing domain in these tests differs from a
// good one by its status code alone.
fake::Response probeAnswer(int status, int delayMs) {
  fake::Response response{status, {}, R"({"status":"success","data":{}})"};
  response.delayMs = delayMs;
  return response;
}

TEST_F(ConfigDownloadTest, StorageAddressesAreTriedInOrderUntilOneDelivers) {
  int probes = 0;
  // Created before the configuration text, because that text has to contain this server's address.
  fake::HttpServer panel([&](const fake::Request&) {
    ++probes;
    return probeAnswer(200, 0);
  });
  const QByteArray config = R"({"domain":[")" + panel.url(QString()).toString().toUtf8() + R"("],"notes":"third"})";
  fake::HttpServer broken([](const fake::Request&) { return fake::text("not a config"); });
  fake::HttpServer created([](const fake::Request&) { return fake::text(R"({"notes":"201"})", 201); });
  fake::HttpServer good([&](const fake::Request&) { return fake::text(config); });
  // Each of the first three fails in its own way: no connection, a 200 whose body is no
  // configuration, and a sound configuration sent with status 201. If 201 were accepted, the notes
  // below would read "201" and the last address would not be reached.
  accelSettings().storageUrls = {QStringLiteral("https://127.0.0.1:1/unreachable.json"),
                                 broken.url(QStringLiteral("/web-config_tg.json")).toString(),
                                 created.url(QStringLiteral("/web-config_tg.json")).toString(),
                                 good.url(QStringLiteral("/web-config_tg.json")).toString()};
  const auto loaded = fetch();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->notes, QStringLiteral("third"));
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(AppConfigService::apiBaseUrl(), panel.url(QString()).toString());
  // One request means the broken address was passed over without a second try.
  ASSERT_EQ(broken.requests().size(), 1u);
  // The storage request carries no session.
  EXPECT_FALSE(good.requests().front().header("authorization").has_value());
}

TEST_F(ConfigDownloadTest, AFailedDownloadKeepsTheEarlierConfiguration) {
  fake::HttpServer storage([](const fake::Request&) { return fake::text(R"({"notes":"first"})"); });
  accelSettings().storageUrls = {storage.url(QStringLiteral("/c.json")).toString()};
  ASSERT_TRUE(fetch().has_value());
  fake::HttpServer down([](const fake::Request&) { return fake::text("", 500); });
  fake::HttpServer hanging([](const fake::Request&) { return fake::Response{200, {}, {}, 0, true}; });
  // The 500 moves the download on to the second address, and with that one failing too the fetch
  // returns nothing. The result describes this download alone, while config() still holds the
  // earlier one.
  accelSettings().storageUrls = {down.url(QStringLiteral("/c.json")).toString(),
                                 hanging.url(QStringLiteral("/c.json")).toString()};
  EXPECT_FALSE(fetch().has_value());
  ASSERT_TRUE(AppConfigService::config().has_value());
  EXPECT_EQ(AppConfigService::config()->notes, QStringLiteral("first"));
}

TEST_F(ConfigDownloadTest, AByteOrderMarkBeforeTheTextIsABlank) {
  const QByteArray bom = "\xEF\xBB\xBF";
  const QByteArray json = R"({"notes":"marked"})";
  // The mark may come first, after other blanks, or ahead of Base64, where its bytes lie outside
  // the alphabet and would spoil the decoding if they were kept.
  const QByteArray bodies[] = {bom + json + "\r\n", " \n" + bom + json, bom + json.toBase64()};
  for (const auto& body : bodies) {
    fake::HttpServer storage([&](const fake::Request&) { return fake::text(body); });
    accelSettings().storageUrls = {storage.url(QStringLiteral("/c.json")).toString()};
    // The configuration of the round before is still installed, but a failed download returns
    // nothing, so it cannot pass for this round's result.
    const auto loaded = fetch();
    ASSERT_TRUE(loaded.has_value()) << body.toStdString();
    EXPECT_EQ(loaded->notes, QStringLiteral("marked"));
  }
}

TEST_F(ConfigDownloadTest, StorageAddressesMustBeHttpsOutsideLoopbackTests) {
  fake::HttpServer storage([](const fake::Request&) { return fake::text(R"({"notes":"x"})"); });
  accelSettings().storageUrls = {storage.url(QStringLiteral("/c.json")).toString()};
  // With the switch off the address is refused before anything is sent, which is why the server
  // must have seen no request at all.
  accelSettings().allowLoopbackHttp = false;
  EXPECT_FALSE(fetch().has_value());
  EXPECT_TRUE(storage.requests().empty());
}

TEST_F(ConfigDownloadTest, DomainProbeTakesTheFirstToAnswerAndFallsBackToTheFirstDomain) {
  // Domain 1 answers 200 late, domain 2 answers 200 early, domain 3 fails.
  fake::HttpServer first([](const fake::Request&) { return probeAnswer(200, 400); });
  fake::HttpServer second([](const fake::Request&) { return probeAnswer(200, 20); });
  // The fastest reply is a failure, so this also shows that speed alone does not win: the 500
  // comes at once, the second domain's 200 after 20 ms and the first domain's after 400 ms.
  fake::HttpServer third([](const fake::Request&) { return probeAnswer(500, 0); });
  // A domain given with a trailing slash is probed without a double slash and stored without it.
  const auto domains = Json::array({first.url(QString()).toString().toStdString(),
                                    second.url(QStringLiteral("/")).toString().toStdString(),
                                    third.url(QString()).toString().toStdString()});
  fake::HttpServer storage([&](const fake::Request&) { return fake::text(QByteArray::fromStdString(Json{{"domain", domains}}.dump())); });
  accelSettings().storageUrls = {storage.url(QStringLiteral("/c.json")).toString()};
  ASSERT_TRUE(fetch().has_value());
  EXPECT_EQ(AppConfigService::validatedBaseUrl(), second.url(QString()).toString());
  EXPECT_EQ(AppConfigService::apiBaseUrl(), second.url(QString()).toString());
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_EQ(second.requests().front().target, QByteArray("/guest/comm/config"));
  // The late answer of the first domain changes nothing.
  QTest::qWait(600);
  EXPECT_EQ(AppConfigService::apiBaseUrl(), second.url(QString()).toString());

  // All three fail: the first domain is used.
  fake::HttpServer a([](const fake::Request&) { return probeAnswer(404, 0); });
  fake::HttpServer b([](const fake::Request&) { return probeAnswer(503, 0); });
  const auto failing = Json::array({a.url(QStringLiteral("/")).toString().toStdString(),
                                    b.url(QString()).toString().toStdString(), "https://127.0.0.1:1"});
  fake::HttpServer storage2([&](const fake::Request&) { return fake::text(QByteArray::fromStdString(Json{{"domain", failing}}.dump())); });
  accelSettings().storageUrls = {storage2.url(QStringLiteral("/c.json")).toString()};
  ASSERT_TRUE(fetch().has_value());
  // The fallback is the first domain in the list even though its own probe failed with 404, and it
  // too loses its trailing slash.
  EXPECT_EQ(AppConfigService::apiBaseUrl(), a.url(QString()).toString());
  EXPECT_EQ(a.requests().front().target, QByteArray("/guest/comm/config"));
}

TEST_F(ConfigDownloadTest, StandInPanelServesEveryForm) {
  // The process id in the name keeps test runs going on at the same time from sharing a key file.
  const QString keyFile = QDir::tempPath() + QStringLiteral("/norvale-accel-test-%1.key").arg(QCoreApplication::applicationPid());
  // A file left by an earlier run must not be taken for the key of the panel started next.
  QFile::remove(keyFile);
  accel_test::PanelProcess panel({QStringLiteral("--key-file"), keyFile});
  if (!panel.running()) GTEST_SKIP() << "the stand-in panel is not built beside the tests";
  QFile file(keyFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file holds a private key, so neither the group nor others may have read permission.
  EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
  // Replaces the key SetUp installed, since the panel enciphers for its own. The reload has to
  // follow the change of the setting.
  accelSettings().configPrivateKey = QString::fromLatin1(file.readAll()).trimmed();
  EccCipher::reloadKey();
  for (const char* form : {"plain", "base64", "encrypted", "base64-encrypted"}) {
    // Without this, a form that failed to load could pass the address checks on what the form
    // before it left behind.
    AppConfigService::resetForTesting();
    accelSettings().storageUrls = {panel.base() + QStringLiteral("/config/%1.json").arg(QString::fromLatin1(form))};
    const auto loaded = fetch();
    ASSERT_TRUE(loaded.has_value()) << form;
    EXPECT_EQ(loaded->notes, QStringLiteral("演示面板")) << form;
    EXPECT_EQ(AppConfigService::apiBaseUrl(), panel.base()) << form;
    EXPECT_EQ(AppConfigService::validatedBaseUrl(), panel.base()) << form;
  }
  QFile::remove(keyFile);
}

}  // namespace
