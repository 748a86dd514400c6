/*
 * Pins the JSON text exchanged with the kernel and how it is read back: requests, parameter
 * records, results, events, and the delay, provider and proxy data. Written JSON is mostly
 * compared as whole text, so key order and escaping count, while input is checked as decoded
 * values or as a thrown JsonReadError. Several tests loop over a table of cases and print the case
 * on failure. Many values are also written and read again, so that both directions must agree.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/request_line.h"
#include "core/result_line.h"
#include "models/core/action.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/core/params.h"
#include "models/core/proxies_data.h"

namespace {

// Decodes UTF-8, so the bytes C3 A9 in a literal become one character of the QString.
QString q(const char* text) { return QString::fromUtf8(text); }

TEST(Protocol, RequestLinesAreByteExact) {
  struct Case {
    const char* what;
    Action action;
    const char* line;
  };
  // Each action lists method, data and id. In the changeProxy case the record is already text when
  // the line is built, so its quotes are escaped once more. "a\xFF" "b" is split because a hex
  // escape would otherwise take the b as a further digit; the stray FF byte comes out as EF BF BD,
  // the UTF-8 form of U+FFFD.
  const Case cases[] = {
      {"no argument sends null", {ActionMethod::getProxies, nullptr, q("getProxies#1")},
       R"({"method":"getProxies","data":null,"id":"getProxies#1"})"},
      {"a record travels as its JSON text, not a nested object",
       {ActionMethod::changeProxy, kernelwire::text(ChangeProxyParams{q("G"), q("")}.toJson()), q("changeProxy#2")},
       R"({"method":"changeProxy","data":"{\"group-name\":\"G\",\"proxy-name\":\"\"}","id":"changeProxy#2"})"},
      {"the traffic flag is a boolean", {ActionMethod::getTraffic, true, q("getTraffic#3")},
       R"({"method":"getTraffic","data":true,"id":"getTraffic#3"})"},
      {"a path is a plain string", {ActionMethod::deleteFile, "C:\\a \"b\"", q("deleteFile#4")},
       R"({"method":"deleteFile","data":"C:\\a \"b\"","id":"deleteFile#4"})"},
      {"text that is not UTF-8 gets replacement characters", {ActionMethod::validateConfig, "a\xFF" "b", q("validateConfig#5")},
       "{\"method\":\"validateConfig\",\"data\":\"a\xEF\xBF\xBD" "b\",\"id\":\"validateConfig#5\"}"},
      {"an id that needs escaping is escaped", {ActionMethod::getIsInit, nullptr, q("getIsInit#\"\xC3\xA9\n")},
       "{\"method\":\"getIsInit\",\"data\":null,\"id\":\"getIsInit#\\\"\xC3\xA9\\n\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.action.toLine(), c.line) << c.what;
    // The bridge writes the same bytes without building the JSON object.
    EXPECT_EQ(requestLine(c.action.method, c.action.data, c.action.id), c.line) << c.what;
  }
}

TEST(Protocol, ParameterRecordsUseTheKernelKeysInOrder) {
  struct Case {
    Json json;
    std::string text;
  };
  Tun tun;
  // The values are positional, so they depend on the member order. The single false is ipv6, which
  // makes a swap with tcp-concurrent or unified-delay show up in the text.
  UpdateParams update{tun, 7890, true, FindProcessMode::off, Mode::global, LogLevel::warning,
                      false, true, ExternalControllerStatus::open, true};
  // The tun part of the last case is built from tun's own output, so only its place in the record
  // is pinned here, not its keys. That record opens the control API with no secret set, and the
  // expected text has no "secret" key.
  const Case cases[] = {
      {InitParams{q("/home/u/.local/share/norvale"), 10}.toJson(),
       R"({"home-dir":"/home/u/.local/share/norvale","version":10})"},
      {SetupParams{{{q("G"), q("p1")}, {q("H"), q("p2")}}, q("http://t")}.toJson(),
       R"({"selected-map":{"G":"p1","H":"p2"},"test-url":"http://t"})"},
      {ChangeProxyParams{q("G"), q("")}.toJson(), R"({"group-name":"G","proxy-name":""})"},
      {UpdateGeoDataParams{q("MMDB"), q("GEOIP.metadb")}.toJson(),
       R"({"geo-type":"MMDB","geo-name":"GEOIP.metadb"})"},
      {update.toJson(),
       R"({"tun":)" + kernelwire::text(tun.toJson()) +
           R"(,"mixed-port":7890,"allow-lan":true,"find-process-mode":"off","mode":"global","log-level":"warning","ipv6":false,"tcp-concurrent":true,"external-controller":"127.0.0.1:9090","unified-delay":true})"},
  };
  // Compared as text, because the order of the keys is part of what is checked.
  for (const auto& c : cases) EXPECT_EQ(kernelwire::text(c.json), c.text);
  // A closed control API is the empty text.
  EXPECT_NE(kernelwire::text(UpdateParams{}.toJson()).find(R"("external-controller":"")"), std::string::npos);
  // The update that opens the control API carries its secret; a closed one never does.
  UpdateParams opened = update;
  opened.secret = q("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(opened.toJson()["secret"], "0123456789abcdef0123456789abcdef");
  // Only the status changes and the secret stays set in the record, so it is toJson() that must
  // leave it out.
  opened.externalController = ExternalControllerStatus::close;
  EXPECT_FALSE(opened.toJson().contains("secret"));
}

TEST(Protocol, RequestIdsAreTheMethodAndAFreshIdentifier) {
  const QString a = Action::newId(ActionMethod::getTraffic);
  const QString b = Action::newId(ActionMethod::getTraffic);
  EXPECT_NE(a, b);
  // The pattern is anchored at both ends: method name, "#", at least one digit, then exactly eight
  // lowercase letters, as in getTraffic#17abcdefgh.
  EXPECT_TRUE(QRegularExpression(q("^getTraffic#[0-9]+[a-z]{8}$")).match(a).hasMatch()) << a.toStdString();
}

TEST(Protocol, ResultLinesDecodeOrAreRefused) {
  struct Case {
    const char* what;
    const char* line;
    bool ok;
    // Not looked at when ok is false; those cases leave it as {}.
    ActionResult expected;
  };
  // The code is judged by its numeric value: absent, null or 0 means success, -1 or -1.0 means
  // error, and the rest is refused. Cutting off fractions first would turn 0.5 into 0 and -1.5
  // into -1, and so accept both. A missing id becomes nullopt, which is distinct from the empty
  // id.
  const Case cases[] = {
      {"a result without code is a success", R"({"method":"getIsInit","data":true,"id":"getIsInit#1"})", true,
       {ActionMethod::getIsInit, true, q("getIsInit#1"), ResultType::success}},
      {"code -1 is an error", R"({"method":"getConfig","data":"bad","id":"x","code":-1})", true,
       {ActionMethod::getConfig, "bad", q("x"), ResultType::error}},
      {"a null code is a success", R"({"method":"message","data":null,"id":"","code":null})", true,
       {ActionMethod::message, nullptr, q(""), ResultType::success}},
      {"a missing id matches nothing", R"({"method":"message","data":1})", true,
       {ActionMethod::message, 1, std::nullopt, ResultType::success}},
      {"an unknown method is refused", R"({"method":"explode","data":1,"id":"x"})", false, {}},
      {"a missing method is refused", R"({"data":1,"id":"x"})", false, {}},
      {"a code other than 0 or -1 is refused", R"({"method":"message","id":"x","code":3})", false, {}},
      {"a fractional code is refused, not truncated", R"({"method":"message","id":"x","code":0.5})", false, {}},
      {"a fractional error code is refused", R"({"method":"message","id":"x","code":-1.5})", false, {}},
      {"a text code is refused", R"({"method":"message","id":"x","code":"0"})", false, {}},
      {"-1.0 is the error code", R"({"method":"getConfig","data":"bad","id":"x","code":-1.0})", true,
       {ActionMethod::getConfig, "bad", q("x"), ResultType::error}},
      {"a numeric id is refused", R"({"method":"message","id":5})", false, {}},
      {"not an object is refused", R"(["method"])", false, {}},
      {"not JSON is refused", R"(method: message)", false, {}},
  };
  for (const auto& c : cases) {
    if (!c.ok) {
      EXPECT_THROW(decodeResultLine(c.line), JsonReadError) << c.what;
      continue;
    }
    const auto result = decodeResultLine(c.line);
    EXPECT_EQ(result, c.expected) << c.what;
    // Written back and read again, it is the same result.
    EXPECT_EQ(ActionResult::fromJson(result.toJson()), result) << c.what;
  }
  // An error is written as the number -1 in "code", after the id.
  EXPECT_EQ(kernelwire::text(ActionResult{ActionMethod::getConfig, "m", q("i"), ResultType::error}.toJson()),
            R"({"method":"getConfig","data":"m","id":"i","code":-1})");
}

TEST(Protocol, GetConfigResultsBecomeResults) {
  // For an error the data moves into the message and the result's own data stays empty; for a
  // success, below, the config stays in data and the message is empty.
  const auto error = ActionResultExt::toResult({ActionMethod::getConfig, "cannot parse", q("i"), ResultType::error});
  EXPECT_TRUE(error.isError());
  EXPECT_EQ(error.message, q("cannot parse"));
  EXPECT_FALSE(error.data.has_value());

  const Json config = Json::parse(R"({"proxies":[],"rule":[]})");
  const auto success = ActionResultExt::toResult({ActionMethod::getConfig, config, q("i"), ResultType::success});
  EXPECT_TRUE(success.isSuccess());
  EXPECT_EQ(success.message, q(""));
  EXPECT_EQ(success.data, config);
}

TEST(Protocol, EventsDecodeByType) {
  // An event is nested twice: the outer "data" holds an object with the event's type and its own
  // "data", and only that inner object goes to CoreEvent::fromJson.
  const auto result = decodeResultLine(R"({"method":"message","data":{"type":"loaded","data":"provider-a"},"id":""})");
  EXPECT_TRUE(result.isEvent());
  EXPECT_EQ(CoreEvent::fromJson(result.data), (CoreEvent{CoreEventType::loaded, "provider-a"}));
  // An unknown event type is refused rather than mapped to a default.
  EXPECT_THROW(CoreEvent::fromJson(Json::parse(R"({"type":"boom","data":1})")), JsonReadError);
  const CoreEvent crash{CoreEventType::crash, "socket done"};
  EXPECT_EQ(CoreEvent::fromJson(crash.toJson()), crash);
  EXPECT_EQ(crash.toString(), q("CoreEvent(type: CoreEventType.crash, data: socket done)"));
}

TEST(Protocol, DelayReads) {
  struct Case {
    const char* json;
    std::optional<Delay> expected;
  };
  // Fractions are cut off, not rounded, so 120.7 gives 120. A null value becomes nullopt, while -1
  // is kept as a number, so the two stay distinct. Both name and url are required.
  const Case cases[] = {
      {R"({"name":"p","url":"u","value":120.7})", Delay{q("p"), q("u"), 120}},
      {R"({"name":"p","url":"u","value":null})", Delay{q("p"), q("u"), std::nullopt}},
      {R"({"name":"p","url":"u","value":-1})", Delay{q("p"), q("u"), -1}},
      {R"({"url":"u","value":1})", std::nullopt},
      {R"({"name":"p","value":1})", std::nullopt},
  };
  for (const auto& c : cases) {
    // A case without an expected delay means that reading must throw.
    if (!c.expected) {
      EXPECT_THROW(Delay::fromJson(Json::parse(c.json)), JsonReadError) << c.json;
      continue;
    }
    EXPECT_EQ(Delay::fromJson(Json::parse(c.json)), *c.expected) << c.json;
    EXPECT_EQ(Delay::fromJson(c.expected->toJson()), *c.expected);
  }
  EXPECT_EQ(kernelwire::text(Delay{q("p"), q("u"), -1}.toJson()), R"({"name":"p","url":"u","value":-1})");
}

TEST(Protocol, ExternalProviderReads) {
  // The closing brace is left out on purpose: read() appends the extra fields and then "}". The
  // count 3.0 must be read as the integer 3.
  const char* base = R"({"name":"a","type":"Proxy","count":3.0,"vehicle-type":"HTTP","update-at":"2024-05-01T10:00:00.000Z")";
  const auto read = [&](const std::string& extra) {
    return ExternalProvider::fromJson(Json::parse(std::string(base) + extra + "}"));
  };
  const auto plain = read("");
  EXPECT_EQ(plain.count, 3);
  EXPECT_FALSE(plain.isUpdating);
  EXPECT_FALSE(plain.subscriptionInfo.has_value());
  EXPECT_FALSE(plain.path.has_value());
  // Subscription fields that are missing read as 0. The initialiser order is upload, download,
  // total, expire, so a lone Total of 10 gives {0, 0, 10, 0}; below, an Upload of 1.9 is cut to 1.
  EXPECT_EQ(read(R"(,"subscription-info":{"Total":10})").subscriptionInfo, (SubscriptionInfo{0, 0, 10, 0}));
  EXPECT_EQ(read(R"(,"subscription-info":{"Upload":1.9,"Download":2,"Expire":4})").subscriptionInfo,
            (SubscriptionInfo{1, 2, 0, 4}));
  EXPECT_TRUE(read(R"(,"isUpdating":true,"path":"/p")").isUpdating);
  // plain has neither subscription info nor path, so this also checks that absent fields survive
  // writing and reading.
  EXPECT_EQ(ExternalProvider::fromJson(plain.toJson()), plain);

  // In order: no name, an update time that is not a date, and no count. Each one alone must make
  // the read throw.
  const char* broken[] = {
      R"({"type":"Proxy","count":1,"vehicle-type":"HTTP","update-at":"2024-05-01T10:00:00Z"})",
      R"({"name":"a","type":"Proxy","count":1,"vehicle-type":"HTTP","update-at":"yesterday"})",
      R"({"name":"a","type":"Proxy","vehicle-type":"HTTP","update-at":"2024-05-01T10:00:00Z"})",
  };
  for (const char* json : broken) EXPECT_THROW(ExternalProvider::fromJson(Json::parse(json)), JsonReadError) << json;
}

TEST(Protocol, ProxiesDataFromRaw) {
  struct Case {
    const char* json;
    std::vector<QString> all;
  };
  // Unlike the readers above, this one does not throw on a wrong shape: a missing or non-object
  // GLOBAL, a null list or a top-level array gives an empty list. Entries that are not text are
  // converted, so 1 becomes "1".
  const Case cases[] = {
      {R"({})", {}},
      {R"({"GLOBAL":{"all":["a",1]}})", {q("a"), q("1")}},
      {R"({"GLOBAL":"x"})", {}},
      {R"({"GLOBAL":{"all":null}})", {}},
      {R"([1,2])", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProxiesData::fromRaw(Json::parse(c.json)).all, c.all) << c.json;
  EXPECT_TRUE(ProxiesData::fromRaw(Json::parse("{}")).proxies.empty());
}

}  // namespace
