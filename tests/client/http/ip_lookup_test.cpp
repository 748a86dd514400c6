#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "common/ip_lookup.h"
#include "common/request.h"
#include "fake_http_server.h"

namespace {

using namespace std::chrono_literals;

fake::Response json(const char* body, int delayMs = 0) { return fake::Response{.body = body, .delayMs = delayMs}; }

class IpLookupTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = request().limits(); }
  void TearDown() override {
    request().setLimits(saved_);
    request().setIpLookupServices({});
  }

  // One fake per reply, each read with the reader of entry 1 ("ip", "country_code").
  void serve(const std::vector<fake::Response>& replies) {
    std::vector<IpLookupService> services;
    for (const auto& reply : replies) {
      servers_.push_back(std::make_unique<fake::HttpServer>([reply](const fake::Request&) { return reply; }));
      services.push_back({servers_.back()->url(QStringLiteral("/json")), &IpInfo::fromIpCountryCodeJson});
    }
    request().setIpLookupServices(services);
  }

  std::vector<std::unique_ptr<fake::HttpServer>> servers_;
  Request::Limits saved_;
};

TEST_F(IpLookupTest, FirstGoodReplyWinsAndTheOthersAreCancelled) {
  serve({json(R"({"ip":"198.51.100.2","country_code":"DE"})", 3000),
         json(R"({"ip":"203.0.113.9","country_code":"JP"})", 50),
         json(R"({"ip":"192.0.2.1","country_code":"US"})", 3000)});
  const auto token = CancelToken::create();
  const auto result = awaitTask(request().checkIp(token));
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(result.data.has_value());
  EXPECT_EQ(*result.data, (IpInfo{QStringLiteral("203.0.113.9"), QStringLiteral("JP")}));
  EXPECT_TRUE(token->isCancelled());
  // The slow services see their connections dropped.
  EXPECT_TRUE(QTest::qWaitFor([&] { return servers_[0]->abandoned() + servers_[2]->abandoned() == 2; }, 2000));
}

TEST_F(IpLookupTest, UnreadableRepliesDoNotEndTheCall) {
  serve({json(R"({"ip":"192.0.2.1"})"),         // reader failure
         json("not json"),                       // no JSON
         json(R"(["ip","cc"])"),                  // no object
         fake::text("", 200),                     // no data
         fake::text(R"({"ip":"1","country_code":"X"})", 503),
         json(R"({"ip":"203.0.113.9","country_code":"JP"})", 150)});
  const auto result = awaitTask(request().checkIp());
  ASSERT_TRUE(result.data.has_value());
  EXPECT_EQ(result.data->ip, QStringLiteral("203.0.113.9"));
}

TEST_F(IpLookupTest, AllFailingGiveSuccessWithoutData) {
  auto limits = request().limits();
  limits.ipLookup = 200ms;
  request().setLimits(limits);
  serve({json("{}"), fake::text("", 404), fake::Response{.hang = true}});
  const auto result = awaitTask(request().checkIp(CancelToken::create()));
  EXPECT_TRUE(result.isSuccess());
  EXPECT_FALSE(result.data.has_value());
}

TEST_F(IpLookupTest, CancellingTheTokenGivesCancelled) {
  serve({fake::Response{.hang = true}, fake::Response{.hang = true}});
  const auto token = CancelToken::create();
  QTimer::singleShot(100, token.get(), [token] { token->cancel(); });
  const auto result = awaitTask(request().checkIp(token));
  EXPECT_TRUE(result.isError());
  EXPECT_EQ(result.message, QStringLiteral("cancelled"));

  const auto already = CancelToken::create();
  already->cancel();
  EXPECT_EQ(awaitTask(request().checkIp(already)).message, QStringLiteral("cancelled"));
}

TEST(IpLookupTable, SevenEntriesWithTheirSchemesPathsAndReaders) {
  const QStringList hosts{"a.test", "b.test", "c.test", "d.test", "e.test", "f.test", "g.test", "h.test"};
  const auto services = ipLookupServices(hosts);
  ASSERT_EQ(services.size(), 7u);
  const char* urls[] = {"https://a.test/", "https://b.test/",      "https://c.test/json", "https://d.test/json",
                        "http://e.test/json", "https://f.test/geoip", "https://g.test/json"};
  const auto readers = std::array{&IpInfo::fromIpCountryCodeJson, &IpInfo::fromIpCcJson, &IpInfo::fromIpCountryCodeJson,
                                  &IpInfo::fromIpCcJson, &IpInfo::fromQueryCountryCodeJson,
                                  &IpInfo::fromIpCountryCodeJson, &IpInfo::fromIpCountryJson};
  for (std::size_t i = 0; i < services.size(); ++i) {
    EXPECT_EQ(services[i].url.toString(), QString::fromLatin1(urls[i]));
    EXPECT_EQ(services[i].read, readers[i]) << i;
  }
  EXPECT_EQ(ipLookupServices({"a.test", "", "c.test"}).size(), 2u);
}

}  // namespace
