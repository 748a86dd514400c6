/*
 * Tests for the records that describe a running proxy kernel: delays, proxy groups, connections,
 * logs, IP lookups and traffic. Kernel-style JSON is read into records and written back, which
 * checks defaults, number handling and error messages that name the path to the bad key. The
 * connection and log states are filtered by copying a base state with a new query and keywords and
 * then calling list(). Other tests cover sort order, the choice of a group's selected proxy and
 * the sharing of members between copied groups.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>

#include "models/copy_with.h"
#include "models/delay_state.h"
#include "models/group.h"
#include "models/ip_info.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "read_text.h"

namespace {

TEST(RuntimeRecords, DelayOrdering) {
  struct Case {
    int a;
    int b;
    int expected;  // sign of a.compareTo(b)
  };
  // The sign of a delay carries its meaning: above zero is measured, zero is unknown and below
  // zero is failed. Measured values sort first in rising order, then unknown, then failed.
  const Case cases[] = {
      {120, 80, 1},  // faster first
      {80, 120, -1},  {0, 500, 1},    // unknown after measured
      {-1, 0, 1},     // failed after unknown
      {-2, -1, -1},   // more negative first among failed
      {-1, 500, 1},   {7, 7, 0},      {0, 0, 0},
  };
  for (const auto& c : cases) {
    // The two states get different second fields on purpose. The {7, 7} case must still give 0, so
    // that field has no say in the order.
    const int result = DelayState{c.a, false}.compareTo(DelayState{c.b, true});
    // Reduces the result to -1, 0 or 1, because a comparison promises a sign and not a particular
    // size.
    EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " vs " << c.b;
  }
  // Two states have delay 0 and differ only in the second field. They tie, and both must land
  // between the measured and the failed ones.
  std::vector<DelayState> states{{0}, {-1}, {300}, {-2}, {40}, {0, true}};
  std::stable_sort(states.begin(), states.end(), [](const auto& x, const auto& y) { return x.compareTo(y) < 0; });
  std::vector<int> delays;
  for (const auto& s : states) delays.push_back(s.delay);
  EXPECT_EQ(delays, (std::vector{40, 300, 0, 0, -2, -1}));
}

TEST(RuntimeRecords, CurrentSelectedName) {
  struct Case {
    GroupType type;
    std::optional<QString> now;
    QString proposed;
    QString expected;
  };
  // In a URLTest or Fallback group the kernel's own choice (now) wins, and the proposed name is
  // used when now is empty or missing. In a Selector group the proposed name wins and now is the
  // fallback. With now "B" and proposed "A", URLTest gives B and Selector gives A. When both are
  // missing, the result is an empty name.
  const Case cases[] = {
      {GroupType::URLTest, QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")},
      {GroupType::URLTest, QString(), QStringLiteral("A"), QStringLiteral("A")},
      {GroupType::Fallback, std::nullopt, QStringLiteral("A"), QStringLiteral("A")},
      {GroupType::Selector, QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("A")},
      {GroupType::Selector, QStringLiteral("B"), QString(), QStringLiteral("B")},
      {GroupType::Selector, std::nullopt, QString(), QString()},
      {GroupType::LoadBalance, std::nullopt, QStringLiteral("A"), QStringLiteral("A")},
  };
  for (const auto& c : cases) {
    Group group;
    group.type = c.type;
    group.now = c.now;
    EXPECT_EQ(group.getCurrentSelectedName(c.proposed), c.expected)
        << enumText(c.type) << " now=" << c.now.value_or(QStringLiteral("<none>")).toStdString();
  }
}

TEST(RuntimeRecords, GroupJson) {
  // The first proxy has no now key. Reading accepts that and writing puts an explicit null there,
  // so the JSON below differs from this text although the record survives the round trip.
  const char* kernel =
      R"({"type":"URLTest","all":[{"name":"a","type":"Shadowsocks"},{"name":"auto","type":"Fallback","now":"a"}],)"
      R"("now":"a","hidden":false,"testUrl":"https://t.example/204","icon":"","name":"Proxy"})";
  const auto group = Group::fromJson(jsonio::parse(kernel));
  EXPECT_EQ(group.all.size(), 2u);
  EXPECT_EQ(group.all[1].now, QStringLiteral("a"));
  EXPECT_EQ(Group::fromJson(group.toJson()), group);
  EXPECT_EQ(group.toJson().dump(),
            R"({"type":"URLTest","all":[{"name":"a","type":"Shadowsocks","now":null},)"
            R"({"name":"auto","type":"Fallback","now":"a"}],"now":"a","hidden":false,)"
            R"("testUrl":"https://t.example/204","icon":"","name":"Proxy"})");

  struct Case {
    const char* json;
    std::string expected;
  };
  // The type and the name are required. Missing hidden and testUrl stay null, a missing icon
  // becomes empty text and a missing member list becomes an empty one. Type names must match
  // exactly, so "select" is refused. An error inside a member carries its place, as in "all: [0]:
  // type".
  const Case cases[] = {
      {R"({"type":"Selector","name":"G"})",
       "Group(type: GroupType.Selector, all: [], now: null, hidden: null, testUrl: null, icon: , name: G)"},
      {R"({"name":"G"})", "error: type: required key is missing"},
      {R"({"type":"select","name":"G"})",
       R"(error: type: unknown GroupType value "select"; supported: "Selector", "URLTest", "Fallback", "LoadBalance", "Relay")"},
      {R"({"type":"Relay"})", "error: name: required key is missing"},
      {R"({"type":"Relay","name":"G","all":[{"name":"x"}]})", "error: all: [0]: type: required key is missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(readText<Group>(c.json), c.expected) << c.json;

  // Two of the three groups are named Proxy and differ in their icon. Comparing the result with
  // group therefore shows that the lookup returns the first match.
  const std::vector<Group> groups{copyWith(group, [](Group& g) { g.name = QStringLiteral("GLOBAL"); }), group,
                                  copyWith(group, [](Group& g) { g.icon = QStringLiteral("second"); })};
  EXPECT_EQ(GroupsExt::getGroup(groups, QStringLiteral("Proxy")), group);
  EXPECT_EQ(GroupsExt::getGroup(groups, QStringLiteral("None")), std::nullopt);
}

// Builds a connection with just the fields the text and filter tests need; the others keep their
// defaults. Five of the parameters are strings in a row, so a swapped pair would still compile.
TrackerInfo connection(QString network, QString host, QString ip, QString port, QString process = {},
                       std::int64_t uid = 0, std::vector<QString> chains = {}) {
  TrackerInfo info;
  info.metadata.network = std::move(network);
  info.metadata.host = std::move(host);
  info.metadata.destinationIP = std::move(ip);
  info.metadata.destinationPort = std::move(port);
  info.metadata.process = std::move(process);
  info.metadata.uid = uid;
  info.chains = std::move(chains);
  return info;
}

// Groups are copied by every state record, computed cell and view that holds
// them: the copies must share the members, and a change through one copy must
// reach no other.
TEST(RuntimeRecords, GroupCopiesShareTheirMembersUntilOneChanges) {
  Group kernel{.name = QStringLiteral("G")};
  for (int i = 0; i < 3; ++i) kernel.all.push_back({.name = QString::number(i), .type = QStringLiteral("ss")});
  const std::vector<Group> groups{kernel};
  std::vector<Group> copies = groups;
  // Sharing is checked through the list's own answer and then through the address of the first
  // proxy. copies is not const, so the address check also shows that plain indexing does not split
  // the list off.
  EXPECT_TRUE(copies[0].all.sharesWith(groups[0].all)) << "a copied group list copied its proxies";
  EXPECT_EQ(&copies[0].all[0], &groups[0].all[0]);

  // edit() gives this copy its own members before the change is made. The next checks look at both
  // other holders, groups and kernel, since they still share the old members.
  copies[0].all.edit()[0].now = QStringLiteral("x");
  EXPECT_FALSE(copies[0].all.sharesWith(groups[0].all));
  EXPECT_EQ(groups[0].all[0].now, std::nullopt) << "a change through a copy reached the original";
  EXPECT_EQ(kernel.all[0].now, std::nullopt);
  EXPECT_NE(copies[0], groups[0]);

  // A sole owner changes in place; equal members compare equal whether shared or not.
  const Proxy* first = &copies[0].all[0];
  // Clearing now undoes the earlier change. The contents match groups[0] again while the storage
  // stays separate, which is why equality has to compare values and not just storage.
  copies[0].all.edit()[0].now.reset();
  EXPECT_EQ(&copies[0].all[0], first) << "the only holder of the members copied them";
  EXPECT_EQ(copies[0], groups[0]);
  EXPECT_FALSE(copies[0].all.sharesWith(groups[0].all));

  // An empty list holds nothing and equals every other empty list.
  const ProxyList none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none, ProxyList(std::vector<Proxy>{}));
  EXPECT_EQ(none.begin(), none.end());
  ProxyList grown = none;
  // Adding to a list that holds nothing must create storage for grown alone.
  grown.push_back({.name = QStringLiteral("a"), .type = QStringLiteral("ss")});
  EXPECT_TRUE(none.empty()) << "adding to a copy of an empty list changed the original";
  EXPECT_EQ(grown.size(), 1U);
}

TEST(RuntimeRecords, ConnectionTexts) {
  struct Case {
    TrackerInfo info;
    QString progress;
    QString desc;
  };
  // The progress text is the trimmed process name followed by the uid in parentheses. A uid of 0
  // is left out, and without a process name the uid stands alone as (1000). In desc, host and IP
  // are joined by a slash, and the slash disappears when one of them is empty.
  const Case cases[] = {
      {connection("tcp", "h", "10.0.0.2", "443", "app.exe", 1000), "app.exe(1000)", "tcp://h/10.0.0.2:443"},
      {connection("tcp", "", "10.0.0.2", "443"), "", "tcp://10.0.0.2:443"},
      {connection("udp", "h", "", "53", "", 1000), "(1000)", "udp://h:53"},
      {connection("tcp", "h", "1.1.1.1", "80", " app "), "app", "tcp://h/1.1.1.1:80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.info.progressText(), c.progress);
    EXPECT_EQ(c.info.desc(), c.desc);
  }
}

TEST(RuntimeRecords, TrackerInfoJson) {
  // The start has nanoseconds and an offset: 10:00 at +08:00 becomes 02:00Z, and .123456789 is cut
  // to .123456. The upload of 1024.7 is cut to 1024. Keys that are absent, such as the download
  // speed, must not fail the read.
  const char* kernel = R"({"id":"c1","upload":1024.7,"download":20,"start":"2024-05-01T10:00:00.123456789+08:00",)"
                       R"("metadata":{"uid":1000,"network":"tcp","destinationIP":"1.1.1.1","destinationPort":"443",)"
                       R"("dnsMode":"fake-ip","sourceGeoIP":null,"destinationGeoIP":["US"]},)"
                       R"("chains":["DIRECT"],"rule":"Match","rulePayload":""})";
  const auto info = TrackerInfo::fromJson(jsonio::parse(kernel));
  EXPECT_EQ(info.upload, 1024);
  EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
  EXPECT_EQ(info.metadata.destinationGeoIP, std::vector<QString>{QStringLiteral("US")});
  EXPECT_EQ(info.start, DateTime::parse("2024-05-01T02:00:00.123456Z"));
  EXPECT_EQ(info.downloadSpeed, std::nullopt);
  EXPECT_EQ(TrackerInfo::fromJson(info.toJson()), info);
  EXPECT_EQ(info.toJson()["start"], "2024-05-01T02:00:00.123456Z");
  // The mode is written under its JSON spelling, not its C++ name. The table below shows that the
  // reader refuses the C++ name "fakeIp".
  EXPECT_EQ(info.toJson()["metadata"]["dnsMode"], "fake-ip");

  struct Case {
    const char* json;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"id":"c","start":"yesterday","metadata":{},"chains":[],"rule":"","rulePayload":""})",
       R"(error: start: not an ISO-8601 date-time: "yesterday")"},
      {R"({"id":"c","start":"2024-05-01T10:00:00Z","chains":[],"rule":"","rulePayload":""})",
       "error: metadata: required key is missing"},
      {R"({"id":"c","start":"2024-05-01T10:00:00Z","metadata":{"dnsMode":"fakeIp"},"chains":[],"rule":"","rulePayload":""})",
       R"(error: metadata: dnsMode: unknown DnsMode value "fakeIp"; supported: "normal", "fake-ip", "redir-host", "hosts")"},
      {R"({"id":"c","start":"2024-05-01T10:00:00Z","metadata":{},"rule":"","rulePayload":""})",
       "error: chains: required key is missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(readText<TrackerInfo>(c.json), c.expected) << c.json;
}

TEST(RuntimeRecords, ConnectionFilter) {
  // The connections up to byChains carry "10.0" in one field each, so a missing result points at
  // the field that was not searched.
  const auto byNetwork = connection("x10.0x", "", "", "1");
  const auto byHost = connection("tcp", "a10.0b", "", "1");
  const auto byIpWithBlanks = connection("tcp", "", "a 10.0 b", "1");
  // Must not match the query " 10.0 ". The IP is compared with the query as typed, blanks
  // included, and this address has none around 10.0. The other fields are compared with the
  // trimmed query, or byHost would not be found.
  const auto byIpWithoutBlanks = connection("tcp", "", "10.0.0.1", "1");
  const auto byProcess = connection("tcp", "", "", "1", "p10.0");
  const auto byChains = connection("tcp", "", "", "1", "", 0, {"a1", "0.0"});  // joined: "a10.0"
  const auto other = connection("tcp", "", "", "1", "Chrome", 0, {"Proxy", "HK"});
  TrackerInfosState state;
  state.trackerInfos = {byNetwork, byHost, byIpWithBlanks, byIpWithoutBlanks, byProcess, byChains, other};

  struct Case {
    QString query;
    std::vector<QString> keywords;
    std::vector<TrackerInfo> expected;
  };
  // The query ignores case, so CHROME finds Chrome. Keywords are looked up among the process name
  // and the chains, and every one has to be present: Chrome with Proxy finds the last connection,
  // HK with Missing finds nothing. An empty query with no keywords keeps the whole list in its
  // order.
  const Case cases[] = {
      {" 10.0 ", {}, {byNetwork, byHost, byIpWithBlanks, byProcess, byChains}},
      {"", {}, state.trackerInfos},
      {"CHROME", {}, {other}},
      {"", {"HK"}, {other}},
      {"", {"Chrome", "Proxy"}, {other}},
      {"", {"HK", "Missing"}, {}},
  };
  for (const auto& c : cases) {
    // Works on a copy, so one case's query and keywords cannot leak into the next.
    const auto filtered = copyWith(state, [&](TrackerInfosState& s) {
      s.query = c.query;
      s.keywords = c.keywords;
    });
    EXPECT_EQ(filtered.list(), c.expected) << c.query.toStdString();
  }
}

// Gives every log the same date-time text, so in these tests logs differ by level and payload
// alone.
Log line(LogLevel level, const char* payload) { return {level, QString::fromUtf8(payload), QStringLiteral("t")}; }

TEST(RuntimeRecords, LogFilter) {
  const auto info = line(LogLevel::info, "started");
  const auto warning = line(LogLevel::warning, "slow dns");
  const auto error = line(LogLevel::error, "Dial failed");
  const auto debug = line(LogLevel::debug, "warn me later");
  LogsState state;
  state.logs = {info, warning, error, debug};
  EXPECT_TRUE(state.autoScrollToEnd);

  struct Case {
    std::vector<QString> keywords;
    QString query;
    std::vector<Log> expected;
  };
  // A keyword has to be the log's level, and all keywords must hold. A log has a single level, so
  // "error" together with "info" finds nothing. The query ignores case and searches the level name
  // as well as the payload, which is how "warn" finds both a warning and a debug line.
  const Case cases[] = {
      {{}, "", {info, warning, error, debug}},
      {{"error"}, "", {error}},
      {{"error", "info"}, "", {}},
      {{}, "warn", {warning, debug}},  // by level name, and by payload
      {{}, "DIAL", {error}},
      {{}, " dns", {warning}},  // the query keeps its blanks
  };
  for (const auto& c : cases) {
    const auto filtered = copyWith(state, [&](LogsState& s) {
      s.keywords = c.keywords;
      s.query = c.query;
    });
    EXPECT_EQ(filtered.list(), c.expected) << c.query.toStdString();
  }
}

// The query matches what the lower-cased payload contains, in every script:
// ASCII lines are matched without a lower-cased copy and must agree with one
// (a search for "\u017F" must not find an ASCII "s", a Kelvin sign finds "k").
TEST(RuntimeRecords, LogFilterAgreesWithTheLowerCasedPayload) {
  const char* payloads[] = {"Dial TCP 1.2.3.4", "KELVIN", "Stra\u00DFe", "\u0130stanbul", "istanbul",
                            "ascii s", "\u041E\u0448\u0438\u0431\u043A\u0430 \u0441\u0435\u0442\u0438",
                            "\u8282\u70B9 \u8D85\u65F6", ""};
  const char* queries[] = {"dial t", "DIAL X", "\u212A", "STRASSE", "stra\u00DF", "i\u0307stanbul", "\u0130",
                           "\u017F", "S", "\u041E\u0428\u0418\u0411\u041A\u0410", "\u8D85\u65F6", "nf", ""};
  for (const char* payload : payloads) {
    for (const char* query : queries) {
      LogsState state;
      state.logs = {line(LogLevel::info, payload)};
      state.query = QString::fromUtf8(query);
      const QString lowered = state.query.toLower();
      // The plain way to compute the answer: lower-case both sides in full, then search the
      // payload and the level name. list() may take a shortcut, but it has to agree with this for
      // every pair.
      const bool expected = state.logs[0].payload.toLower().contains(lowered) || QStringLiteral("info").contains(lowered);
      EXPECT_EQ(state.list().size(), expected ? 1u : 0u) << payload << " / " << query;
    }
  }
}

TEST(RuntimeRecords, LogLines) {
  static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"));
  struct Case {
    const char* json;
    LogLevel level;
    const char* payload;
  };
  // A missing or null level reads as info, and a null payload as empty text. The second case
  // supplies its own dateTime to prove that the reader does not take it over.
  const Case cases[] = {
      {R"({"Payload":"hello"})", LogLevel::info, "hello"},
      {R"({"LogLevel":"error","Payload":"x","dateTime":"2000-01-01 00:00:00"})", LogLevel::error, "x"},
      {R"({"LogLevel":null,"Payload":null})", LogLevel::info, ""},
  };
  for (const auto& c : cases) {
    const auto log = Log::fromJson(jsonio::parse(c.json));
    EXPECT_EQ(log.logLevel, c.level) << c.json;
    EXPECT_EQ(log.payload, c.payload) << c.json;
    EXPECT_TRUE(stamp.match(log.dateTime).hasMatch()) << log.dateTime.toStdString();
    // The record is stamped when it is read, so the old date from the JSON must not appear.
    EXPECT_NE(log.dateTime, "2000-01-01 00:00:00");
  }
  EXPECT_EQ(readText<Log>(R"({"LogLevel":"trace"})"),
            R"(error: LogLevel: unknown LogLevel value "trace"; supported: "debug", "info", "warning", "error", "silent")");

  // The date-time is written to JSON although the reader ignores it. Reading an exported log back
  // therefore does not restore its original time.
  const Log exported{LogLevel::info, QStringLiteral("started"), QStringLiteral("2024-05-01 10:00:00")};
  EXPECT_EQ(exported.toString(), "Log(logLevel: LogLevel.info, payload: started, dateTime: 2024-05-01 10:00:00)");
  EXPECT_EQ(exported.toJson().dump(), R"({"LogLevel":"info","Payload":"started","dateTime":"2024-05-01 10:00:00"})");

  const auto app = Log::app(QStringLiteral("[APP] hi"));
  EXPECT_EQ(app.logLevel, LogLevel::info);
  EXPECT_TRUE(stamp.match(app.dateTime).hasMatch());
}

TEST(RuntimeRecords, IpLookupReaders) {
  using Reader = IpInfo (*)(const Json&);
  struct Case {
    Reader reader;
    const char* json;
    std::string expected;
  };
  // A null country, a key meant for another reader, a number as the IP and an array instead of an
  // object give the same short message. Unlike the other records, these readers do not name the
  // key.
  const Case cases[] = {
      {IpInfo::fromIpCountryJson, R"({"ip":"1.2.3.4","country":"DE"})", "IpInfo(ip: 1.2.3.4, countryCode: DE)"},
      {IpInfo::fromIpCountryCodeJson, R"({"ip":"1.2.3.4","country_code":"JP","country":"x"})",
       "IpInfo(ip: 1.2.3.4, countryCode: JP)"},
      {IpInfo::fromQueryCountryCodeJson, R"({"query":"5.6.7.8","countryCode":"US","status":"success"})",
       "IpInfo(ip: 5.6.7.8, countryCode: US)"},
      {IpInfo::fromIpCcJson, R"({"ip":"::1","cc":"NL"})", "IpInfo(ip: ::1, countryCode: NL)"},
      {IpInfo::fromIpCountryJson, R"({"ip":"1.2.3.4","country":null})", "error: invalid json"},
      {IpInfo::fromIpCountryCodeJson, R"({"ip":"1.2.3.4","country":"DE"})", "error: invalid json"},
      {IpInfo::fromIpCcJson, R"({"ip":1234,"cc":"NL"})", "error: invalid json"},
      {IpInfo::fromQueryCountryCodeJson, R"(["5.6.7.8"])", "error: invalid json"},
  };
  for (const auto& c : cases) {
    std::string result;
    // readText always goes through a type's fromJson. These readers have other names, so the same
    // folding of result and error is done by hand here.
    try {
      result = c.reader(jsonio::parse(c.json)).toString().toStdString();
    } catch (const JsonReadError& e) {
      result = std::string("error: ") + e.what();
    }
    EXPECT_EQ(result, c.expected) << c.json;
  }
}

TEST(RuntimeRecords, TrafficNumbers) {
  struct Case {
    const char* json;
    Traffic expected;
    const char* written;
  };
  // Whole numbers are written without a fraction, so 1536 does not turn into 1536.0, while 0.5
  // keeps its fraction. A null or missing direction counts as 0, but a number inside a string is
  // an error, as checked after the loop.
  const Case cases[] = {
      {R"({"up":1536,"down":0})", {1536, 0}, R"({"up":1536,"down":0})"},
      {R"({"up":0.5,"down":null})", {0.5, 0}, R"({"up":0.5,"down":0})"},
      {R"({})", {0, 0}, R"({"up":0,"down":0})"},
  };
  for (const auto& c : cases) {
    const auto traffic = Traffic::fromJson(jsonio::parse(c.json));
    EXPECT_EQ(traffic, c.expected) << c.json;
    EXPECT_EQ(traffic.toJson().dump(), c.written) << c.json;
  }
  EXPECT_EQ(readText<Traffic>(R"({"up":"1"})"), "error: up: expected number, got string");
  EXPECT_EQ((Traffic{1536, 0.5}).toString(), "Traffic(up: 1536, down: 0.5)");
  EXPECT_EQ((TrafficShow{QStringLiteral("1.5"), QStringLiteral("KB")}).show(), "1.5KB");

  const double tb = 1024.0 * 1024 * 1024 * 1024;
  struct DescCase {
    Traffic traffic;
    const char* expected;
  };
  // Units change at 1024 and a whole result has no decimals: 1023 stays in bytes and 1024 becomes
  // 1KB. TB is the last unit, so 1024 TB is not raised to a larger one.
  const DescCase descs[] = {
      {{1536, 0}, "1.5KB ↑ 0B ↓"},
      {{1023, 1024}, "1023B ↑ 1KB ↓"},
      {{1024 * tb, 2 * tb}, "1024TB ↑ 2TB ↓"},
  };
  for (const auto& c : descs) EXPECT_EQ(c.traffic.desc(), QString::fromUtf8(c.expected)) << c.expected;
}

}  // namespace
