#include "kernel.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace lumvik {
namespace {

// Keeps each sent line as parsed JSON, in the order of sending. The line must end with a newline,
// since that is what separates messages on the connection; a line that is not JSON makes the parse
// throw and fails the test.
class FakeOutbox : public Outbox {
 public:
  void send(std::string line) override {
    ASSERT_EQ(line.back(), '\n');
    lines.push_back(Json::parse(line));
  }
  std::vector<Json> lines;
};

// Runs tasks when the test moves the clock on.
class FakeScheduler : public Scheduler {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> task) override {
    // The key is the due time and then a running number, so tasks due at the same moment run in
    // the order they were added.
    tasks_.emplace(std::make_pair(now_ + delay, sequence_++), std::move(task));
  }
  void advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    // The first task is looked up anew on each pass, so a task that schedules another is served
    // within the same call when the new one is also due. With advance(5 s), a task that repeats
    // every second from now on runs five times.
    while (!tasks_.empty() && tasks_.begin()->first.first <= until) {
      // The clock stands at the task's own due time while it runs, so a delay it asks for counts
      // from there and not from the end of the step.
      now_ = tasks_.begin()->first.first;
      // The task is moved out and erased before it runs, because running it may add entries to the
      // same map.
      auto task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
      task();
    }
    now_ = until;
  }

 private:
  std::chrono::milliseconds now_{0};
  std::uint64_t sequence_ = 0;
  std::multimap<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>> tasks_;
};

// The provider's file is not written by setup(), so "subs" starts with no proxies. Only Auto is a
// url-test group, and its own url is the one that appears in the delay events.
const char* const kConfig = R"(
mode: rule
log-level: info
proxies:
  - {name: "HK 01", type: ss, server: hk.example.com, port: 8388}
  - {name: "JP 01", type: vmess, server: jp.example.com, port: 443}
proxy-providers:
  subs: {type: file, path: providers/subs.yaml}
proxy-groups:
  - {name: Proxy, type: select, proxies: [Auto, "HK 01", "JP 01"]}
  - {name: Auto, type: url-test, proxies: ["HK 01", "JP 01"], url: "http://u.example/t"}
rules:
  - MATCH,Proxy
)";

class KernelTest : public ::testing::Test {
 protected:
  // The kernel is built from the outbox and the scheduler, so both must stay declared before it:
  // members are made in the order of declaration and destroyed in reverse.
  KernelTest() : kernel_(outbox_, scheduler_, options()) {}

  static KernelOptions options() {
    KernelOptions options;
    options.silentMethods = {"getMemory"};
    options.delayScale = 1.0;
    return options;
  }

  // Sends a request and returns its id.
  std::string call(const std::string& method, const Json& data = nullptr) {
    // The counter makes ids unique within a test, such as "getTraffic#1" and then "getTraffic#2".
    // result() takes the first line with a matching id, so a repeated id would return an old
    // answer.
    const std::string id = method + "#" + std::to_string(++counter_);
    kernel_.handle({method, data, id});
    return id;
  }
  // The result of a request, failing the test when there is none.
  Json result(const std::string& id) {
    for (const auto& line : outbox_.lines) {
      if (line["id"] == id) return line;
    }
    ADD_FAILURE() << "no result for " << id;
    return Json::object();
  }
  // Unlike result(), this adds no failure, so it can also check that an answer has not come.
  bool answered(const std::string& id) const {
    return std::any_of(outbox_.lines.begin(), outbox_.lines.end(), [&](const Json& line) { return line["id"] == id; });
  }
  std::vector<Json> events(const std::string& type) const {
    std::vector<Json> found;
    for (const auto& line : outbox_.lines) {
      // Events travel in the same stream as answers; their type and payload are nested one level
      // down, inside "data".
      if (line["id"] == "" && line["data"]["type"] == type) found.push_back(line["data"]["data"]);
    }
    return found;
  }
  // Works only for methods that answer within handle(). For a later answer, use call(), advance
  // the scheduler, and then result().
  Json answer(const std::string& method, const Json& data = nullptr) { return result(call(method, data))["data"]; }

  void init() {
    // The parameters go as JSON text inside a string, hence dump(). Passing the object itself is
    // refused.
    ASSERT_EQ(answer("initKarvo", Json{{"home-dir", home_.path().string()}, {"version", 10}}.dump()), true);
  }
  void setup(const Json& selected = Json::object()) {
    // The file must be in place before the request, as setupConfig takes no configuration text and
    // loads this file.
    testing::writeFile(home_.path() / "config.yaml", kConfig);
    ASSERT_EQ(answer("setupConfig", Json{{"selected-map", selected}, {"test-url", "http://t.example/204"}}.dump()), "");
  }

  testing::TempDir home_;
  FakeOutbox outbox_;
  FakeScheduler scheduler_;
  Kernel kernel_;
  int counter_ = 0;
};

TEST_F(KernelTest, FileRequestsWaitForTheHomeDirectory) {
  testing::writeFile(home_.path() / "profiles" / "old.yaml", "x");
  // Sent before init(), so the request is held back and not refused: it has no answer yet, and is
  // carried out once the home directory is known.
  const std::string remove = call("deleteFile", (home_.path() / "profiles" / "old.yaml").string());
  EXPECT_FALSE(answered(remove));
  // A question about the state is answered at once, even while a file request is waiting.
  EXPECT_EQ(answer("getIsInit"), false);
  init();
  EXPECT_EQ(result(remove)["data"], "");
  EXPECT_FALSE(fs::exists(home_.path() / "profiles" / "old.yaml"));
  EXPECT_EQ(answer("getIsInit"), true);
}

// As strict as the protocol, so the stand-in cannot hide a client fault.
TEST_F(KernelTest, RequestsOfTheWrongShapeAreRefused) {
  init();
  struct Case {
    const char* method;
    Json data;
    Json data_expected;
    int code;
  };
  // Many rows pass an object where the method wants JSON text, or text where it wants a real
  // boolean. The code separates two kinds of refusal: 0 with a message or false as the data, and
  // -1 when the data is not of the basic type the method expects.
  const Case cases[] = {
      {"initKarvo", Json{{"home-dir", home_.path().string()}, {"version", 10}}, false, 0},
      {"changeProxy", Json{{"group-name", "Proxy"}, {"proxy-name", "HK 01"}}, "invalid change parameters", 0},
      {"updateConfig", Json{{"mode", "global"}}, "invalid update parameters", 0},
      {"updateConfig", R"({"mode":"global","mixed-prot":7890})", "unknown setting: mixed-prot", 0},
      {"updateConfig", R"({"tun":{"enable":true,"stak":"gvisor"}})", "unknown tun setting: stak", 0},
      {"updateConfig", R"({"tun":{"enable":"yes"}})", "tun.enable must be a boolean", 0},
      {"updateConfig", R"({"ipv6":1})", "ipv6 must be a boolean", 0},
      {"getTraffic", "true", "getTraffic expects a boolean", -1},
      {"getTotalTraffic", nullptr, "getTotalTraffic expects a boolean", -1},
      {"setState", Json{{"onlyStatisticsProxy", true}}, "invalid state parameters", 0},
      {"setState", "not json", "invalid state parameters", 0},
      {"setState", "[1]", "invalid state parameters", 0},
      {"updateDns", Json{{"nameserver", "1.1.1.1"}}, "updateDns expects a text", -1},
  };
  for (const auto& c : cases) {
    const Json line = result(call(c.method, c.data));
    EXPECT_EQ(line["data"], c.data_expected) << c.method << " " << c.data.dump();
    EXPECT_EQ(line["code"], c.code) << c.method << " " << c.data.dump();
  }
  // Nothing of the refused updates was applied; the well-formed ones are taken.
  EXPECT_EQ(answer("updateConfig", R"({"mode":"direct"})"), "");
  EXPECT_EQ(answer("setState", R"({"onlyStatisticsProxy":true})"), "");
  EXPECT_EQ(answer("updateDns", "1.1.1.1"), "");
}

TEST_F(KernelTest, InitialisationNeedsAnAbsoluteHome) {
  EXPECT_EQ(answer("initKarvo", R"({"home-dir":"relative","version":10})"), false);
  EXPECT_EQ(answer("initKarvo", "not json"), false);
  EXPECT_EQ(answer("getIsInit"), false);
}

TEST_F(KernelTest, SetupLoadsTheConfigurationAndPushesProviderAndDelayEvents) {
  init();
  // "Gone" is no group of this configuration; such a leftover selection must not make the setup
  // fail.
  setup({{"Proxy", "JP 01"}, {"Gone", "x"}});
  EXPECT_EQ(events("loaded"), std::vector<Json>{"subs"});

  const Json proxies = answer("getProxies");
  EXPECT_EQ(proxies["Proxy"]["now"], "JP 01");
  // The built-in group lists its own name too, as the last entry.
  EXPECT_EQ(proxies["GLOBAL"]["all"].back(), "GLOBAL");

  EXPECT_TRUE(events("delay").empty()) << "health checks take time";
  // Three seconds is enough for both proxies of Auto to report, which gives the two events
  // expected below.
  scheduler_.advance(std::chrono::seconds(3));
  const auto delays = events("delay");
  ASSERT_EQ(delays.size(), 2u);
  for (const auto& delay : delays) {
    EXPECT_EQ(delay["url"], "http://u.example/t");
    const auto expected = simulatedDelay(delay["name"].get<std::string>());
    // A proxy without a simulated delay is reported as -1, so the test holds for either outcome.
    EXPECT_EQ(delay["value"], expected.value_or(-1));
  }

  EXPECT_EQ(answer("changeProxy", R"({"group-name":"Proxy","proxy-name":"HK 01"})"), "");
  EXPECT_EQ(answer("getProxies")["Proxy"]["now"], "HK 01");
  EXPECT_NE(answer("changeProxy", R"({"group-name":"Proxy","proxy-name":"nobody"})"), "");
  EXPECT_EQ(answer("getCurrentProfileName"), "config");
}

TEST_F(KernelTest, ABrokenConfigurationIsReportedAndTheOldOneKept) {
  init();
  setup();
  // The bracket is never closed, so parsing fails before anything of the new file can replace the
  // loaded configuration.
  testing::writeFile(home_.path() / "config.yaml", "proxies: [\n");
  const Json message = answer("setupConfig", R"({"selected-map":{},"test-url":"http://t"})");
  EXPECT_TRUE(message.is_string());
  EXPECT_NE(message, "");
  EXPECT_TRUE(answer("getProxies").contains("HK 01"));
}

TEST_F(KernelTest, ValidatesAndReadsProfileFiles) {
  init();
  const fs::path good = home_.path() / "profiles" / "good.yaml";
  const fs::path bad = home_.path() / "temp" / "validate1.yaml";
  testing::writeFile(good, "proxies: []\nrules:\n  - MATCH,DIRECT\nrule: stale\ndns: {enable: true}\n");
  // This is well-formed YAML but names a proxy that does not exist, so it shows that validation
  // looks at the content as well as the syntax. The message has to name the culprit.
  testing::writeFile(bad, "proxy-groups: [{name: G, type: select, proxies: [nobody]}]\n");

  EXPECT_EQ(answer("validateConfig", good.string()), "");
  EXPECT_NE(answer("validateConfig", bad.string()).get<std::string>().find("nobody"), std::string::npos);
  EXPECT_NE(answer("validateConfig", "/etc/passwd"), "") << "a file outside the home directory";

  const Json parsed = result(call("getConfig", good.string()));
  EXPECT_EQ(parsed["code"], 0);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed["data"].items()) keys.push_back(key);
  // The file holds proxies, rules, rule and dns, in that order. "rules" becomes "rule" at its own
  // position and its value wins, while the stale "rule" entry disappears, which leaves three keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"proxies", "rule", "dns"})) << "\"rules\" is named \"rule\", in place";
  EXPECT_EQ(parsed["data"]["rule"], Json::array({"MATCH,DIRECT"}));

  testing::writeFile(bad, "a: [\n");
  const Json broken = result(call("getConfig", bad.string()));
  EXPECT_EQ(broken["code"], -1);
  EXPECT_TRUE(broken["data"].is_string());
  EXPECT_EQ(result(call("getConfig", (home_.path() / "none.yaml").string()))["code"], -1);
}

TEST_F(KernelTest, DelayTestsAnswerLater) {
  init();
  setup({{"Proxy", "HK 01"}});
  // Proxy is a group, so the delay is that of its selected member, HK 01, while the answer still
  // carries the name that was asked for.
  const std::string id = call("asyncTestDelay", R"({"proxy-name":"Proxy","timeout":5000,"test-url":"http://t"})");
  EXPECT_FALSE(answered(id));
  scheduler_.advance(std::chrono::seconds(3));
  // The result is JSON text within the "data" string, so it is parsed a second time.
  const Json delay = Json::parse(result(id)["data"].get<std::string>());
  EXPECT_EQ(delay, (Json{{"name", "Proxy"}, {"url", "http://t"}, {"value", simulatedDelay("HK 01").value_or(-1)}}));

  // With a limit of 1 ms the test ends as a failure, and the answer still arrives, with the value
  // -1.
  const std::string tooShort = call("asyncTestDelay", R"({"proxy-name":"HK 01","timeout":1,"test-url":"http://t"})");
  scheduler_.advance(std::chrono::seconds(3));
  EXPECT_EQ(Json::parse(result(tooShort)["data"].get<std::string>())["value"], -1) << "a delay above the time-out";
}

TEST_F(KernelTest, SilentMethodsAreNeverAnswered) {
  const std::string id = call("getMemory");
  scheduler_.advance(std::chrono::seconds(10));
  EXPECT_FALSE(answered(id));
}

TEST_F(KernelTest, ListenerPushesRequestsAndTrafficUntilStopped) {
  init();
  setup();
  // Before the listener starts there is no traffic, and the answer is text, compared here
  // character by character.
  EXPECT_EQ(answer("getTraffic", false), R"({"up":0,"down":0})");
  EXPECT_EQ(answer("startListener"), true);
  scheduler_.advance(std::chrono::seconds(5));
  EXPECT_FALSE(events("request").empty());
  const Json total = Json::parse(answer("getTotalTraffic", true).get<std::string>());
  EXPECT_GT(total["down"].get<std::int64_t>(), 0);
  const Json connections = Json::parse(answer("getConnections").get<std::string>());
  EXPECT_FALSE(connections["connections"].empty());

  EXPECT_EQ(answer("stopListener"), true);
  // The count is taken after the stop, so five more seconds without a new event show that the
  // repeating work has ended.
  const std::size_t requests = events("request").size();
  scheduler_.advance(std::chrono::seconds(5));
  EXPECT_EQ(events("request").size(), requests);
  EXPECT_EQ(answer("getTraffic", false), R"({"up":0,"down":0})");
  EXPECT_TRUE(Json::parse(answer("getConnections").get<std::string>())["connections"].empty());
}

TEST_F(KernelTest, LogsAreSentOnlyWhenAskedForAndAtTheConfiguredLevel) {
  init();
  setup();
  EXPECT_TRUE(events("log").empty()) << "logs before startLog";
  call("startLog");
  call("changeProxy", R"({"group-name":"Proxy","proxy-name":"HK 01"})");
  // The changes made during setup came before startLog and are not sent afterwards, so the proxy
  // change gives the only line.
  ASSERT_EQ(events("log").size(), 1u);
  EXPECT_EQ(events("log")[0]["LogLevel"], "info");

  // Both settings apply in one update, and from then on info lines are below the level. The count
  // therefore stays at 1 through the update and the next proxy change.
  EXPECT_EQ(answer("updateConfig", R"({"log-level":"error","mode":"global"})"), "");
  call("changeProxy", R"({"group-name":"Proxy","proxy-name":"JP 01"})");
  EXPECT_EQ(events("log").size(), 1u) << "an info line at level error";

  call("stopLog");
  // At level debug an info line would pass, so the silence that follows comes from stopLog and not
  // from the level.
  EXPECT_EQ(answer("updateConfig", R"({"log-level":"debug"})"), "");
  call("changeProxy", R"({"group-name":"Proxy","proxy-name":"HK 01"})");
  EXPECT_EQ(events("log").size(), 1u) << "a line after stopLog";
}

TEST_F(KernelTest, UpdateConfigChecksEverySettingBeforeApplyingAny) {
  // The mode is valid and only the level is wrong. If settings were applied one by one, the mode
  // would already be "global" when the error was found.
  EXPECT_NE(answer("updateConfig", R"({"mode":"global","log-level":"loud"})"), "");
  // No configuration was loaded in this test, so "rule" is the kernel's default; updateConfig
  // works without init().
  EXPECT_EQ(kernel_.config().settings["mode"], "rule");
  EXPECT_NE(answer("updateConfig", R"({"mixed-port":70000})"), "");
  EXPECT_NE(answer("updateConfig", "nonsense"), "");
  EXPECT_EQ(answer("updateConfig", R"({"mode":"direct","tun":{"enable":true},"mixed-port":7999})"), "");
  EXPECT_EQ(kernel_.config().settings["mode"], "direct");
  EXPECT_EQ(kernel_.config().settings["tun"]["enable"], true);
  EXPECT_EQ(answer("updateConfig", R"({"mode":"Global"})"), "") << "the mode's case does not matter";
  EXPECT_EQ(kernel_.config().settings["mode"], "global");
  // The update named only tun.enable, so the other tun settings must keep their values: a nested
  // object is merged, not replaced.
  EXPECT_EQ(kernel_.config().settings["tun"]["device"], "lumvik");
  EXPECT_EQ(kernel_.config().settings["mixed-port"], 7999);
}

TEST_F(KernelTest, ProvidersCanBeListedSideLoadedAndUpdated) {
  init();
  setup();
  const Json list = Json::parse(answer("getExternalProviders").get<std::string>());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "subs");
  EXPECT_EQ(list[0]["type"], "Proxy");
  EXPECT_EQ(list[0]["count"], 0);
  EXPECT_EQ(list[0]["vehicle-type"], "File");
  EXPECT_EQ(list[0]["isUpdating"], false);
  EXPECT_TRUE(list[0]["update-at"].is_string());
  EXPECT_FALSE(list[0].contains("subscription-info"));

  const Json content = {{"providerName", "subs"}, {"data", "proxies:\n  - {name: s1, type: ss, server: s, port: 1}\n"}};
  // A successful side-load does three things, checked below: it replaces the provider's proxies,
  // writes the text unchanged to the provider's file, and pushes another "loaded" event, the
  // second after the one from setup.
  EXPECT_EQ(answer("sideLoadExternalProvider", content.dump()), "");
  EXPECT_EQ(Json::parse(answer("getExternalProvider", "subs").get<std::string>())["count"], 1);
  EXPECT_EQ(testing::readFile(home_.path() / "providers" / "subs.yaml"), content["data"]);
  EXPECT_TRUE(answer("getProxies").contains("s1"));
  EXPECT_EQ(events("loaded").size(), 2u);

  // The proxy has a name but no type, server or port, so the content is refused as a whole.
  // Neither the proxies in memory nor the file may change.
  const Json broken = {{"providerName", "subs"}, {"data", "proxies: [{name: s2}]"}};
  EXPECT_NE(answer("sideLoadExternalProvider", broken.dump()), "");
  EXPECT_EQ(Json::parse(answer("getExternalProvider", "subs").get<std::string>())["count"], 1) << "a bad side-load kept";
  EXPECT_EQ(testing::readFile(home_.path() / "providers" / "subs.yaml"), content["data"]) << "and the file too";

  EXPECT_EQ(answer("updateExternalProvider", "subs"), "");
  EXPECT_NE(answer("updateExternalProvider", "nobody"), "");
  EXPECT_EQ(answer("getExternalProvider", "nobody"), "");

  // A provider whose file is gone fails to update and keeps what it held.
  std::filesystem::remove(home_.path() / "providers" / "subs.yaml");
  EXPECT_NE(answer("updateExternalProvider", "subs"), "");
  EXPECT_EQ(Json::parse(answer("getExternalProvider", "subs").get<std::string>())["count"], 1);
}

TEST_F(KernelTest, GeoDataUpdatesOnlyKnownFilesInTheHomeDirectory) {
  init();
  testing::writeFile(home_.path() / "GEOIP.dat", "geo");
  EXPECT_EQ(answer("updateGeoData", R"({"geo-type":"GEOIP","geo-name":"GEOIP.dat"})"), "");
  EXPECT_NE(answer("updateGeoData", R"({"geo-type":"GEOIP","geo-name":"missing.dat"})"), "");
  // The file exists under that base name, but the ".." leads out of the home directory, so the
  // name is refused.
  EXPECT_NE(answer("updateGeoData", R"({"geo-type":"GEOIP","geo-name":"../GEOIP.dat"})"), "");
  EXPECT_NE(answer("updateGeoData", R"({"geo-type":"WORLD","geo-name":"GEOIP.dat"})"), "");
}

TEST_F(KernelTest, CrashAnswersPushesTheEventAndEndsTheProcess) {
  bool ended = false;
  KernelOptions crashing;
  // The callback stands in for ending the process, so the test can go on and look at what was sent
  // before it.
  crashing.crash = [&ended] { ended = true; };
  // A second kernel with its own options writes to the fixture's outbox, so answered() and
  // events() work for it too.
  Kernel kernel(outbox_, scheduler_, crashing);
  kernel.handle({"crash", nullptr, "crash#1"});
  EXPECT_TRUE(answered("crash#1"));
  EXPECT_EQ(events("crash").size(), 1u);
  EXPECT_TRUE(ended);
}

TEST_F(KernelTest, MethodsNamedInTheFaultsFileFailWhileItExists) {
  const fs::path faults = home_.path() / "faults";
  KernelOptions options;
  options.faultsFile = faults;
  Kernel kernel(outbox_, scheduler_, options);
  // Each call needs its own id, because the outbox keeps earlier answers and result() returns the
  // first match.
  auto send = [&](const std::string& id) {
    kernel.handle({"getConnections", nullptr, id});
    return result(id);
  };
  EXPECT_EQ(send("c#1")["code"], kCodeSuccess);
  // The file holds one method per line. The kernel was made before the file existed, so it has to
  // look at the file while it runs, not only at the start.
  testing::writeFile(faults, "getTraffic\ngetConnections\n");
  const Json failed = send("c#2");
  EXPECT_EQ(failed["code"], kCodeError);
  EXPECT_EQ(failed["data"], "stand-in fault: getConnections");
  kernel.handle({"getIsInit", nullptr, "i#1"});
  EXPECT_EQ(result("i#1")["code"], kCodeSuccess) << "methods the file does not name still answer";
  fs::remove(faults);
  EXPECT_EQ(send("c#3")["code"], kCodeSuccess);
}

// "<method>=false" has a method answer a plain false in place of its answer.
TEST_F(KernelTest, AMethodTheFaultsFileGivesAsFalseAnswersFalse) {
  const fs::path faults = home_.path() / "faults";
  KernelOptions options;
  options.faultsFile = faults;
  Kernel kernel(outbox_, scheduler_, options);
  testing::writeFile(faults, "startListener=false\n");
  kernel.handle({"startListener", nullptr, "l#1"});
  const Json refused = result("l#1");
  // The code reports success, so a client can see the refusal only in the data.
  EXPECT_EQ(refused["code"], kCodeSuccess);
  EXPECT_EQ(refused["data"], false);
  kernel.handle({"stopListener", nullptr, "l#2"});
  EXPECT_EQ(result("l#2")["data"], true) << "a method the file does not name answers as ever";
  fs::remove(faults);
  kernel.handle({"startListener", nullptr, "l#3"});
  EXPECT_EQ(result("l#3")["data"], true);
}

TEST_F(KernelTest, EveryMethodIsAnswered) {
  init();
  for (const auto method : kMethods) {
    // "crash" has its own test with a replaced callback, and the fixture's options make getMemory
    // silent.
    if (method == "crash" || method == "getMemory") continue;
    // No data is sent, so many methods answer with a refusal. The test asks only that some answer
    // comes, since a client would otherwise wait for it.
    const std::string id = call(std::string(method));
    // Some answers, such as those of delay tests, come only after the clock has moved.
    scheduler_.advance(std::chrono::seconds(10));
    EXPECT_TRUE(answered(id)) << method;
  }
}

}  // namespace
}  // namespace lumvik
