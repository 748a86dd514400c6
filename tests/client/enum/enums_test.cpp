/*
 * Checks the enumeration tables that give each value its name and its JSON name, and the helpers
 * built on the enumerations. Small templates turn reads, writes and whole tables into strings, so
 * the cases can sit in literal tables and be compared as text. A round trip shows that a table
 * agrees with itself, the literal lists pin the names it must hold, and the order checks tie an
 * entry's position to its numeric value. The last tests cover group types, log colors, dashboard
 * cards and modifier keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include "enum/enums.h"
#include "models/text_form.h"

namespace {

// Reads `json` as E and gives its text form, or "error: <message>".
template <class E>
std::string readText(const char* json) {
  // Only a JsonReadError becomes text. Another exception leaves the function and fails the test
  // that called it.
  try {
    return enumText(jsonio::read<E>(jsonio::parse(json)));
  } catch (const JsonReadError& e) {
    return std::string("error: ") + e.what();
  }
}

// Gives the JSON text, not the bare name: a string keeps its quotes, so fakeIp comes out as
// "fake-ip" with them, while a numeric value such as success comes out as 0.
template <class E>
std::string writeText(E value) {
  return jsonio::write(value).dump();
}

// Reads a configuration keyword rather than a JSON name. Errors get the same "error: " prefix as
// in readText, so both kinds of result fit one column of expected strings.
std::string parseGroupType(std::string_view keyword) {
  try {
    return enumText(GroupTypeExt::parseProfileType(keyword));
  } catch (const JsonReadError& e) {
    return std::string("error: ") + e.what();
  }
}

// Spells out single conversions whose result is easy to get wrong, including the exact error
// messages. Those list the supported names in table order, so adding or renaming a value of such
// an enumeration changes the expected text here too.
TEST(Enums, JsonNamesTextFormsAndKeywords) {
  struct Case {
    const char* what;
    // Each conversion is held as a function and runs only in the loop below, where its result is
    // compared and reported under its own label.
    std::function<std::string()> run;
    std::string expected;
  };
  const Case cases[] = {
      // JSON names that differ from value names, both ways.
      {"fake-ip reads", [] { return readText<DnsMode>(R"("fake-ip")"); }, "DnsMode.fakeIp"},
      {"fakeIp writes", [] { return writeText(DnsMode::fakeIp); }, R"("fake-ip")"},
      {"value name is no JSON name", [] { return readText<DnsMode>(R"("fakeIp")"); },
       R"(error: unknown DnsMode value "fakeIp"; supported: "normal", "fake-ip", "redir-host", "hosts")"},
      {"redirHost writes", [] { return writeText(DnsMode::redirHost); }, R"("redir-host")"},
      {"text form uses the value name", [] { return textform::of(DnsMode::fakeIp).toStdString(); },
       "DnsMode.fakeIp"},
      {"close writes empty", [] { return writeText(ExternalControllerStatus::close); }, R"("")"},
      {"open writes address", [] { return writeText(ExternalControllerStatus::open); }, R"("127.0.0.1:9090")"},
      {"empty reads close", [] { return readText<ExternalControllerStatus>(R"("")"); },
       "ExternalControllerStatus.close"},
      {"address reads open", [] { return readText<ExternalControllerStatus>(R"("127.0.0.1:9090")"); },
       "ExternalControllerStatus.open"},
      {"open is no JSON name", [] { return readText<ExternalControllerStatus>(R"("open")"); },
       R"(error: unknown ExternalControllerStatus value "open"; supported: "", "127.0.0.1:9090")"},
      // ResultType is numeric on the wire.
      {"success writes 0", [] { return writeText(ResultType::success); }, "0"},
      {"error writes -1", [] { return writeText(ResultType::error); }, "-1"},
      {"0 reads success", [] { return readText<ResultType>("0"); }, "ResultType.success"},
      {"-1 reads error", [] { return readText<ResultType>("-1"); }, "ResultType.error"},
      {"other codes fail", [] { return readText<ResultType>("1"); },
       "error: unknown ResultType value 1; supported: 0, -1"},
      {"text code fails", [] { return readText<ResultType>(R"("0")"); },
       "error: expected number, got string"},
      // Group type keywords of configuration files.
      {"url-test", [] { return parseGroupType("url-test"); }, "GroupType.URLTest"},
      {"select", [] { return parseGroupType("select"); }, "GroupType.Selector"},
      {"load-balance", [] { return parseGroupType("load-balance"); }, "GroupType.LoadBalance"},
      {"value name is no keyword", [] { return parseGroupType("URLTest"); },
       R"(error: unimplemented group type "URLTest")"},
      {"keywords are case-sensitive", [] { return parseGroupType("Select"); },
       R"(error: unimplemented group type "Select")"},
      // The kernel reports group types by their value names.
      {"group type JSON", [] { return readText<GroupType>(R"("LoadBalance")"); }, "GroupType.LoadBalance"},
      // Rule keywords hyphenate; text forms keep underscores.
      {"rule keyword", [] { return std::string(enumJsonName(RuleAction::DOMAIN_SUFFIX)); },
       "DOMAIN-SUFFIX"},
      {"rule text form", [] { return enumText(RuleAction::DOMAIN_SUFFIX); }, "RuleAction.DOMAIN_SUFFIX"},
      {"rule keyword reads", [] { return readText<RuleAction>(R"("PROCESS-PATH-REGEX")"); },
       "RuleAction.PROCESS_PATH_REGEX"},
      {"chip delete", [] { return enumText(ChipType::delete_); }, "ChipType.delete"},
      {"log level", [] { return readText<LogLevel>(R"("warning")"); }, "LogLevel.warning"},
      {"unknown log level", [] { return readText<LogLevel>(R"("trace")"); },
       R"(error: unknown LogLevel value "trace"; supported: "debug", "info", "warning", "error", "silent")"},
      {"enum from a number", [] { return readText<Mode>("1"); }, "error: expected string, got number"},
  };
  // EXPECT rather than ASSERT, so one wrong conversion does not hide the cases after it.
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

// Walks the table of E once. The insert into a set reports false for a name seen before, which
// catches duplicates: with two equal JSON names a read could not tell the values apart. Value
// names and JSON names are kept in separate sets because the two are often equal, as in "rule" for
// both.
template <class E>
void expectDistinctNamesAndRoundTrip() {
  std::set<std::string_view> names;
  std::set<std::string_view> jsonNames;
  for (const auto& entry : EnumInfo<E>::entries) {
    EXPECT_TRUE(names.insert(entry.name).second) << EnumInfo<E>::typeName << "." << entry.name;
    EXPECT_TRUE(jsonNames.insert(entry.json).second) << EnumInfo<E>::typeName << "." << entry.name;
    // Compares values, not text, so this holds for numeric JSON as well as for strings. If the
    // read throws, the test ends here and the enumerations after this one are not checked.
    EXPECT_EQ(jsonio::read<E>(jsonio::write(entry.value)), entry.value) << EnumInfo<E>::typeName;
  }
}

// The list is kept by hand. A new enumeration is covered only once it gets a line here and a case
// in NamesAreTheLiteralOnes, which goes through the same types.
TEST(Enums, EveryEnumerationRoundTripsThroughJson) {
  expectDistinctNamesAndRoundTrip<Mode>();
  expectDistinctNamesAndRoundTrip<LogLevel>();
  expectDistinctNamesAndRoundTrip<DnsMode>();
  expectDistinctNamesAndRoundTrip<TunStack>();
  expectDistinctNamesAndRoundTrip<GeodataLoader>();
  expectDistinctNamesAndRoundTrip<FindProcessMode>();
  expectDistinctNamesAndRoundTrip<ExternalControllerStatus>();
  expectDistinctNamesAndRoundTrip<RouteMode>();
  expectDistinctNamesAndRoundTrip<GroupType>();
  expectDistinctNamesAndRoundTrip<RuleAction>();
  expectDistinctNamesAndRoundTrip<RuleTarget>();
  expectDistinctNamesAndRoundTrip<OverrideRuleType>();
  expectDistinctNamesAndRoundTrip<OverwriteType>();
  expectDistinctNamesAndRoundTrip<ActionMethod>();
  expectDistinctNamesAndRoundTrip<CoreEventType>();
  expectDistinctNamesAndRoundTrip<ResultType>();
  expectDistinctNamesAndRoundTrip<CoreStatus>();
  expectDistinctNamesAndRoundTrip<AuthorizeCode>();
  expectDistinctNamesAndRoundTrip<WindowsHelperServiceStatus>();
  expectDistinctNamesAndRoundTrip<ProfileType>();
  expectDistinctNamesAndRoundTrip<PageLabel>();
  expectDistinctNamesAndRoundTrip<NavigationItemMode>();
  expectDistinctNamesAndRoundTrip<ViewMode>();
  expectDistinctNamesAndRoundTrip<SupportPlatform>();
  expectDistinctNamesAndRoundTrip<DashboardWidget>();
  expectDistinctNamesAndRoundTrip<ProxiesType>();
  expectDistinctNamesAndRoundTrip<ProxiesLayout>();
  expectDistinctNamesAndRoundTrip<ProxyCardType>();
  expectDistinctNamesAndRoundTrip<ProxiesSortType>();
  expectDistinctNamesAndRoundTrip<ProxiesIconStyle>();
  expectDistinctNamesAndRoundTrip<AccessControlMode>();
  expectDistinctNamesAndRoundTrip<AccessSortType>();
  expectDistinctNamesAndRoundTrip<RecoveryStrategy>();
  expectDistinctNamesAndRoundTrip<HotAction>();
  expectDistinctNamesAndRoundTrip<KeyboardModifier>();
  expectDistinctNamesAndRoundTrip<TrafficUnit>();
  expectDistinctNamesAndRoundTrip<Language>();
  expectDistinctNamesAndRoundTrip<ChipType>();
  expectDistinctNamesAndRoundTrip<CommonCardType>();
  expectDistinctNamesAndRoundTrip<QueryTag>();
  expectDistinctNamesAndRoundTrip<FunctionTag>();
}

// "value=json|..." in declared order, from the code's table.
template <class E>
std::string namesOf() {
  // An entry adds at least its '=', so the text is empty only before the first entry and the
  // separator never leads or trails. An empty JSON name leaves nothing after the sign: close gives
  // "close=".
  std::string text;
  for (const auto& entry : EnumInfo<E>::entries) {
    if (!text.empty()) text += '|';
    text += std::string(entry.name) + '=' + std::string(entry.json);
  }
  return text;
}

// Reads every JSON name of the literal table below and writes the value back:
// "value=json|..." again, so a table whose names and values got out of step shows.
template <class E>
std::function<std::string(const std::string&)> readsBack() {
  // E is fixed when the function is made, the string comes when it is called. This lets readers of
  // different enumerations share one type in the case table.
  return [](const std::string& expected) {
    std::string text;
    std::size_t start = 0;
    while (start <= expected.size()) {
      // The last pair has no '|' after it; find then gives npos, the largest value, and min brings
      // it back to the end of the string.
      const auto end = std::min(expected.find('|', start), expected.size());
      const auto pair = expected.substr(start, end - start);
      // Splits at the first '='. Nothing may follow it, as in "close=", and then the JSON name is
      // the empty string.
      const auto json = pair.substr(pair.find('=') + 1);
      // ResultType is a number in JSON, so its "-1" has to become the number -1 before the read.
      // Both branches compile for every E, but only the chosen one runs, so stoi never meets a
      // name such as "rule".
      const Json wire = std::is_same_v<E, ResultType> ? Json(std::stoi(json)) : Json(json);
      // A JSON name the table does not know throws here and ends the whole test, not just this
      // case.
      const E value = jsonio::read<E>(wire);
      if (!text.empty()) text += '|';
      // The value name comes from the value just read, the JSON name from the input. Were the
      // entries for rule and global to have their values swapped, reading "rule" would give global
      // and the text would start with "global=rule", unlike the expected one.
      text += std::string(enumName(value)) + '=' + (wire.is_string() ? wire.get<std::string>() : wire.dump());
      // The written JSON has to equal the input in type as well, so a number written as a string
      // is marked too. The mark makes the text differ from the expected one, and the caller's
      // comparison reports it.
      if (jsonio::write(value) != wire) text += "(written differently)";
      start = end + 1;
    }
    return text;
  };
}

// Every enumeration's value names and JSON names, written out literally: a name
// changed or reordered in the code's tables fails here, not only in a round trip
// through those same tables.
TEST(Enums, NamesAreTheLiteralOnes) {
  // Type-erased access to one enumeration: names gives the text of its table, reader makes the
  // function that takes the expected text apart and reads it back. The type string only labels
  // failures.
  struct Case {
    const char* type;
    std::function<std::string()> names;
    std::function<std::function<std::string(const std::string&)>()> reader;
    std::string expected;
  };
  // Pairs stand in declared order, joined by '|'. Long lists are split into adjacent literals that
  // the compiler joins, so each continued piece has to begin with its own '|'. The names are those
  // in the tables, not always the C++ identifiers: ChipType::delete_ is listed as "delete", since
  // the bare word is a keyword in C++.
  const Case cases[] = {
      {"Mode", [] { return namesOf<Mode>(); }, [] { return readsBack<Mode>(); },
       "rule=rule|global=global|direct=direct"},
      {"LogLevel", [] { return namesOf<LogLevel>(); }, [] { return readsBack<LogLevel>(); },
       "debug=debug|info=info|warning=warning|error=error|silent=silent"},
      {"DnsMode", [] { return namesOf<DnsMode>(); }, [] { return readsBack<DnsMode>(); },
       "normal=normal|fakeIp=fake-ip|redirHost=redir-host|hosts=hosts"},
      {"TunStack", [] { return namesOf<TunStack>(); }, [] { return readsBack<TunStack>(); },
       "gvisor=gvisor|system=system|mixed=mixed"},
      {"GeodataLoader", [] { return namesOf<GeodataLoader>(); }, [] { return readsBack<GeodataLoader>(); },
       "standard=standard|memconservative=memconservative"},
      {"FindProcessMode", [] { return namesOf<FindProcessMode>(); }, [] { return readsBack<FindProcessMode>(); },
       "always=always|off=off"},
      {"ExternalControllerStatus", [] { return namesOf<ExternalControllerStatus>(); }, [] { return readsBack<ExternalControllerStatus>(); },
       "close=|open=127.0.0.1:9090"},
      {"RouteMode", [] { return namesOf<RouteMode>(); }, [] { return readsBack<RouteMode>(); },
       "bypassPrivate=bypassPrivate|config=config"},
      {"GroupType", [] { return namesOf<GroupType>(); }, [] { return readsBack<GroupType>(); },
       "Selector=Selector|URLTest=URLTest|Fallback=Fallback|LoadBalance=LoadBalance|Relay=Relay"},
      {"RuleAction", [] { return namesOf<RuleAction>(); }, [] { return readsBack<RuleAction>(); },
       "DOMAIN=DOMAIN|DOMAIN_SUFFIX=DOMAIN-SUFFIX|DOMAIN_KEYWORD=DOMAIN-KEYWORD"
       "|DOMAIN_REGEX=DOMAIN-REGEX|GEOSITE=GEOSITE|IP_CIDR=IP-CIDR|IP_CIDR6=IP-CIDR6"
       "|IP_SUFFIX=IP-SUFFIX|IP_ASN=IP-ASN|GEOIP=GEOIP|SRC_GEOIP=SRC-GEOIP|SRC_IP_ASN=SRC-IP-ASN"
       "|SRC_IP_CIDR=SRC-IP-CIDR|SRC_IP_SUFFIX=SRC-IP-SUFFIX|DST_PORT=DST-PORT|SRC_PORT=SRC-PORT"
       "|IN_PORT=IN-PORT|IN_TYPE=IN-TYPE|IN_USER=IN-USER|IN_NAME=IN-NAME"
       "|PROCESS_PATH=PROCESS-PATH|PROCESS_PATH_REGEX=PROCESS-PATH-REGEX"
       "|PROCESS_NAME=PROCESS-NAME|PROCESS_NAME_REGEX=PROCESS-NAME-REGEX|UID=UID|NETWORK=NETWORK"
       "|DSCP=DSCP|RULE_SET=RULE-SET|AND=AND|OR=OR|NOT=NOT|SUB_RULE=SUB-RULE|MATCH=MATCH"},
      {"RuleTarget", [] { return namesOf<RuleTarget>(); }, [] { return readsBack<RuleTarget>(); },
       "DIRECT=DIRECT|REJECT=REJECT|MATCH=MATCH"},
      {"OverrideRuleType", [] { return namesOf<OverrideRuleType>(); }, [] { return readsBack<OverrideRuleType>(); },
       "override=override|added=added"},
      {"OverwriteType", [] { return namesOf<OverwriteType>(); }, [] { return readsBack<OverwriteType>(); },
       "standard=standard|script=script"},
      {"ActionMethod", [] { return namesOf<ActionMethod>(); }, [] { return readsBack<ActionMethod>(); },
       "message=message|initKarvo=initKarvo|getIsInit=getIsInit|forceGc=forceGc"
       "|shutdown=shutdown|validateConfig=validateConfig|updateConfig=updateConfig"
       "|getConfig=getConfig|getProxies=getProxies|changeProxy=changeProxy|getTraffic=getTraffic"
       "|getTotalTraffic=getTotalTraffic|resetTraffic=resetTraffic|asyncTestDelay=asyncTestDelay"
       "|getConnections=getConnections|closeConnections=closeConnections"
       "|resetConnections=resetConnections|closeConnection=closeConnection"
       "|getExternalProviders=getExternalProviders|getExternalProvider=getExternalProvider"
       "|updateGeoData=updateGeoData|updateExternalProvider=updateExternalProvider"
       "|sideLoadExternalProvider=sideLoadExternalProvider|startLog=startLog|stopLog=stopLog"
       "|startListener=startListener|stopListener=stopListener|getCountryCode=getCountryCode"
       "|getMemory=getMemory|crash=crash|setupConfig=setupConfig|deleteFile=deleteFile"
       "|setState=setState|startTun=startTun|stopTun=stopTun|getRunTime=getRunTime"
       "|updateDns=updateDns|getAndroidVpnOptions=getAndroidVpnOptions"
       "|getCurrentProfileName=getCurrentProfileName"},
      {"CoreEventType", [] { return namesOf<CoreEventType>(); }, [] { return readsBack<CoreEventType>(); },
       "log=log|delay=delay|request=request|loaded=loaded|crash=crash"},
      {"ResultType", [] { return namesOf<ResultType>(); }, [] { return readsBack<ResultType>(); },
       "success=0|error=-1"},
      {"CoreStatus", [] { return namesOf<CoreStatus>(); }, [] { return readsBack<CoreStatus>(); },
       "connecting=connecting|connected=connected|disconnected=disconnected"},
      {"AuthorizeCode", [] { return namesOf<AuthorizeCode>(); }, [] { return readsBack<AuthorizeCode>(); },
       "none=none|success=success|error=error"},
      {"WindowsHelperServiceStatus", [] { return namesOf<WindowsHelperServiceStatus>(); }, [] { return readsBack<WindowsHelperServiceStatus>(); },
       "none=none|presence=presence|running=running"},
      {"ProfileType", [] { return namesOf<ProfileType>(); }, [] { return readsBack<ProfileType>(); },
       "file=file|url=url"},
      {"PageLabel", [] { return namesOf<PageLabel>(); }, [] { return readsBack<PageLabel>(); },
       "dashboard=dashboard|proxies=proxies|profiles=profiles|tools=tools|logs=logs"
       "|requests=requests|resources=resources|connections=connections|home=home|plans=plans"
       "|profile=profile"},
      {"NavigationItemMode", [] { return namesOf<NavigationItemMode>(); }, [] { return readsBack<NavigationItemMode>(); },
       "mobile=mobile|desktop=desktop|more=more"},
      {"ViewMode", [] { return namesOf<ViewMode>(); }, [] { return readsBack<ViewMode>(); },
       "mobile=mobile|laptop=laptop|desktop=desktop"},
      {"SupportPlatform", [] { return namesOf<SupportPlatform>(); }, [] { return readsBack<SupportPlatform>(); },
       "Windows=Windows|macOS=macOS|Linux=Linux|Android=Android"},
      {"DashboardWidget", [] { return namesOf<DashboardWidget>(); }, [] { return readsBack<DashboardWidget>(); },
       "outboundModeV2=outboundModeV2|outboundMode=outboundMode|trafficUsage=trafficUsage"
       "|networkDetection=networkDetection|tunButton=tunButton|vpnButton=vpnButton"
       "|systemProxyButton=systemProxyButton"},
      {"ProxiesType", [] { return namesOf<ProxiesType>(); }, [] { return readsBack<ProxiesType>(); },
       "tab=tab|list=list"},
      {"ProxiesLayout", [] { return namesOf<ProxiesLayout>(); }, [] { return readsBack<ProxiesLayout>(); },
       "loose=loose|standard=standard|tight=tight"},
      {"ProxyCardType", [] { return namesOf<ProxyCardType>(); }, [] { return readsBack<ProxyCardType>(); },
       "expand=expand|shrink=shrink|min=min"},
      {"ProxiesSortType", [] { return namesOf<ProxiesSortType>(); }, [] { return readsBack<ProxiesSortType>(); },
       "none=none|delay=delay|name=name"},
      {"ProxiesIconStyle", [] { return namesOf<ProxiesIconStyle>(); }, [] { return readsBack<ProxiesIconStyle>(); },
       "none=none|standard=standard|icon=icon"},
      {"AccessControlMode", [] { return namesOf<AccessControlMode>(); }, [] { return readsBack<AccessControlMode>(); },
       "acceptSelected=acceptSelected|rejectSelected=rejectSelected"},
      {"AccessSortType", [] { return namesOf<AccessSortType>(); }, [] { return readsBack<AccessSortType>(); },
       "none=none|name=name|time=time"},
      {"RecoveryStrategy", [] { return namesOf<RecoveryStrategy>(); }, [] { return readsBack<RecoveryStrategy>(); },
       "compatible=compatible|override=override"},
      {"HotAction", [] { return namesOf<HotAction>(); }, [] { return readsBack<HotAction>(); },
       "start=start|view=view|mode=mode|proxy=proxy|tun=tun"},
      {"KeyboardModifier", [] { return namesOf<KeyboardModifier>(); }, [] { return readsBack<KeyboardModifier>(); },
       "alt=alt|capsLock=capsLock|control=control|fn=fn|meta=meta|shift=shift"},
      {"TrafficUnit", [] { return namesOf<TrafficUnit>(); }, [] { return readsBack<TrafficUnit>(); },
       "B=B|KB=KB|MB=MB|GB=GB|TB=TB"},
      {"Language", [] { return namesOf<Language>(); }, [] { return readsBack<Language>(); },
       "yaml=yaml|javaScript=javaScript|json=json"},
      {"ChipType", [] { return namesOf<ChipType>(); }, [] { return readsBack<ChipType>(); },
       "action=action|delete=delete"},
      {"CommonCardType", [] { return namesOf<CommonCardType>(); }, [] { return readsBack<CommonCardType>(); },
       "plain=plain|filled=filled"},
      {"QueryTag", [] { return namesOf<QueryTag>(); }, [] { return readsBack<QueryTag>(); },
       "proxies=proxies"},
      {"FunctionTag", [] { return namesOf<FunctionTag>(); }, [] { return readsBack<FunctionTag>(); },
       "updateKarvoConfig=updateKarvoConfig|setupKarvoConfig=setupKarvoConfig"
       "|updateStatus=updateStatus|updateGroups=updateGroups|addCheckIpNum=addCheckIpNum"
       "|applyProfile=applyProfile|savePreferences=savePreferences|changeProxy=changeProxy"
       "|checkIp=checkIp|handleWill=handleWill|updateDelay=updateDelay|autoLaunch=autoLaunch"
       "|renderPause=renderPause|logs=logs|requests=requests|loadedProvider=loadedProvider"},
  };
  for (const auto& c : cases) {
    // Catches a name that was changed, added, removed or moved, because the whole table is
    // compared as one string.
    EXPECT_EQ(c.names(), c.expected) << c.type;
    // The first call makes the reader, the second runs it on the literal text. This goes through
    // reading and writing instead of listing the table, so it also shows a name bound to the wrong
    // value.
    EXPECT_EQ(c.reader()(c.expected), c.expected) << c.type;
  }
}

// Entries out of declared order would change the offered choices and the
// traffic unit's power of 1024.
TEST(Enums, EntriesFollowDeclaredOrder) {
  // The parameter has no name because only its type matters: the empty value passed in lets the
  // compiler deduce E.
  const auto checkOrder = []<class E>(E) {
    const auto& entries = EnumInfo<E>::entries;
    // The entry at index i must have the numeric value i, so the enumerators have to count up from
    // 0 without gaps. For TrafficUnit that means B is 0, KB is 1 and MB is 2, which makes MB 1024
    // to the power of 2.
    for (std::size_t i = 0; i < entries.size(); ++i)
      EXPECT_EQ(static_cast<std::size_t>(entries[i].value), i) << EnumInfo<E>::typeName << "." << entries[i].name;
  };
  checkOrder(RuleAction{});
  checkOrder(ActionMethod{});
  checkOrder(FunctionTag{});
  checkOrder(TrafficUnit{});
  checkOrder(PageLabel{});
  checkOrder(DashboardWidget{});
}

// Derives each rule keyword from its value name and compares it with the table, so a new rule has
// to follow the same pattern: SRC_IP_ASN becomes SRC-IP-ASN, while GEOIP has no underscore and
// stays as it is.
TEST(Enums, RuleKeywordsAreTheNamesHyphenated) {
  // The counts in this test are literal, so adding or removing a value means changing them along
  // with the lists in NamesAreTheLiteralOnes. A wrong count here stops the test before the loop.
  ASSERT_EQ(EnumInfo<RuleAction>::entries.size(), 33u);
  for (const auto& entry : EnumInfo<RuleAction>::entries) {
    // The replacement works in place, so it needs a string of its own and leaves the table entry
    // untouched.
    std::string keyword(entry.name);
    std::replace(keyword.begin(), keyword.end(), '_', '-');
    EXPECT_EQ(entry.json, keyword);
  }
  EXPECT_EQ(EnumInfo<ActionMethod>::entries.size(), 39u);
  EXPECT_EQ(enumJsonName(ActionMethod::getCurrentProfileName), "getCurrentProfileName");
  EXPECT_EQ(EnumInfo<FunctionTag>::entries.size(), 16u);
}

// Group types have two sets of names: the value names, as in "URLTest", and the keywords of
// configuration files, as in "url-test". The list of values uses the first, while keyword and
// parseProfileType use the second.
TEST(Enums, GroupTypeOperations) {
  EXPECT_EQ(GroupTypeExt::valueList(),
            (QStringList{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
  // Collects the types that pass, in declared order, instead of asking about two of them. A
  // further type that began to count as computed would make the list longer and fail the
  // comparison.
  std::vector<GroupType> computed;
  for (const auto type : enumValues<GroupType>())
    if (GroupTypeExt::isComputedSelected(type)) computed.push_back(type);
  EXPECT_EQ(computed, (std::vector{GroupType::URLTest, GroupType::Fallback}));

  // The keyword written for a group type is the one read back.
  const std::pair<GroupType, std::string_view> keywords[] = {
      {GroupType::Selector, "select"},        {GroupType::URLTest, "url-test"}, {GroupType::Fallback, "fallback"},
      {GroupType::LoadBalance, "load-balance"}, {GroupType::Relay, "relay"},
  };
  // Checks both directions against the literal keyword. Comparing one function with the other
  // alone would accept a misspelling they share.
  for (const auto& [type, keyword] : keywords) {
    EXPECT_EQ(GroupTypeExt::keyword(type), keyword);
    EXPECT_EQ(GroupTypeExt::parseProfileType(keyword), type) << keyword;
  }
}

// Color gives an optional: info has none, and the caller has to cope with that. Debug, error and
// silent are fixed values and are compared exactly, while warning is computed and gets a
// tolerance.
TEST(Enums, LogLevelColors) {
  EXPECT_EQ(LogLevelExt::color(LogLevel::debug), QColor(0xBD, 0xBD, 0xBD));
  EXPECT_EQ(LogLevelExt::color(LogLevel::info), std::nullopt);
  EXPECT_EQ(LogLevelExt::color(LogLevel::error), QColor(0xFF, 0x52, 0x52));
  EXPECT_EQ(LogLevelExt::color(LogLevel::silent), QColor(0x61, 0x61, 0x61));

  // Orange accent 0xFFAB40 (hue ~33.6°, saturation 1, lightness ~0.6255) darkened
  // by 0.10 lightness: about (255, 148, 13).
  const auto warning = LogLevelExt::color(LogLevel::warning);
  // The lines below dereference the optional, which is undefined when it is empty, so the test has
  // to stop here in that case.
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->red(), 255);
  // Worked through: lightness 0.6255 - 0.10 = 0.5255, which at saturation 1 puts the highest
  // channel at 255 and the lowest at about 13. Green lies 0.56 of the way between them, 33.6 of 60
  // degrees, so 13 + 0.56 * 242 is about 148. The margin of 1 leaves room for rounding.
  EXPECT_NEAR(warning->green(), 148, 1);
  EXPECT_NEAR(warning->blue(), 13, 1);
  EXPECT_EQ(warning->alpha(), 255);
  // Checks the darkening itself: 0.10 is taken off the lightness, not a tenth of it, which would
  // give about 0.563 instead of 0.5255.
  EXPECT_NEAR(warning->lightnessF(), QColor(0xFF, 0xAB, 0x40).lightnessF() - 0.10, 0.005);
}

// A card leads back to its widget by its address, not by its contents. Code that wants to look a
// card up has to pass on the reference it got from card().
TEST(Enums, DashboardCardsAreFoundByIdentity) {
  for (const auto widget : enumValues<DashboardWidget>()) {
    // Has to stay a reference. Held by value, the card would be a copy at another address and the
    // lookup two lines down would throw.
    const DashboardCard& card = DashboardWidgetExt::card(widget);
    // Two calls must give the same object; a card built anew on each call could not be found by
    // address.
    EXPECT_EQ(&card, &DashboardWidgetExt::card(widget));
    EXPECT_EQ(DashboardWidgetExt::getDashboardWidget(card), widget);
  }
  // An equal copy is not the held card.
  const DashboardCard copy = DashboardWidgetExt::card(DashboardWidget::tunButton);
  // A card that is not held is reported by an exception, not by some default widget.
  EXPECT_THROW(DashboardWidgetExt::getDashboardWidget(copy), std::invalid_argument);

  EXPECT_EQ(DashboardWidgetExt::card(DashboardWidget::outboundModeV2).crossAxisCellCount, 8);
  EXPECT_EQ(DashboardWidgetExt::card(DashboardWidget::trafficUsage).crossAxisCellCount, 4);
  // The view string is a name of its own and is not derived from the value name tunButton.
  EXPECT_EQ(DashboardWidgetExt::card(DashboardWidget::tunButton).view, "TUNButton");

  // The expected list below is the one for Windows, so this test holds only where that is the
  // current platform.
  EXPECT_EQ(SupportPlatformExt::currentPlatform(), SupportPlatform::Windows);
  std::vector<DashboardWidget> offered;
  for (const auto widget : enumValues<DashboardWidget>())
    if (DashboardWidgetExt::isSupported(widget)) offered.push_back(widget);
  // Six of the seven widgets are offered, in declared order; vpnButton is the one left out.
  EXPECT_EQ(offered, (std::vector{DashboardWidget::outboundModeV2, DashboardWidget::outboundMode,
                                  DashboardWidget::trafficUsage, DashboardWidget::networkDetection,
                                  DashboardWidget::tunButton, DashboardWidget::systemProxyButton}));
}

// A modifier maps to a list of keys, and the first of them is pinned here. The list must not be
// empty, since front() on an empty one is undefined.
TEST(Enums, ModifierKeysNameTheirModifier) {
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::control).front(), Qt::Key_Control);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::alt).front(), Qt::Key_Alt);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::shift).front(), Qt::Key_Shift);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::meta).front(), Qt::Key_Meta);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::capsLock).front(), Qt::Key_CapsLock);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::fn).front(), kKeyFn);
  // No physical key counts for two modifiers.
  std::set<int> seen;
  // One set is shared by all modifiers, so a key listed twice fails whether it repeats within one
  // modifier or across two. Otherwise a pressed key could not be traced back to a single modifier.
  for (const auto modifier : enumValues<KeyboardModifier>())
    for (const auto key : KeyboardModifierExt::keys(modifier)) EXPECT_TRUE(seen.insert(key).second) << key;
}

}  // namespace
