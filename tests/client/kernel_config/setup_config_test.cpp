/*
 * Runs kernelconfig::setupConfig against an in-memory kernel with prepared answers and checks its
 * outcomes: the reply or error, the text of config.yaml and the requests the kernel received. The
 * fixture prepares a run that succeeds; a test then changes the settings or the kernel's answers
 * before it calls inputsFor and awaits the set-up. The profile is read first (getConfig), then the
 * file is written, then the kernel loads it (setupConfig), and the failure tests break this path
 * at different steps. The last test needs no kernel and checks how getSetupState gathers its
 * values.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "await_task.h"
#include "common/app_path.h"
#include "core/controller.h"
#include "core/errors.h"
#include "kernel_config/kernel_config.h"
#include "kernel_config_fixtures.h"

namespace {

Rule rule(const char* id, const char* line) { return Rule{QString::fromLatin1(id), QString::fromLatin1(line)}; }

// Settings with one profile "p1": its own added rule, one of the two global
// rules disabled, a selection and a script that it may switch to.
Config testSettings() {
  Config config;
  Profile profile;
  profile.id = QStringLiteral("p1");
  // Microseconds ending in 000, so the milliseconds in SetupState are exact: 1'700'000'000'123'000
  // becomes 1'700'000'000'123.
  profile.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'123'000);
  profile.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("a")}};
  // The target "match" is not final: the written file has DOMAIN,own.test,Proxy, while
  // getSetupState hands the line on as it stands here.
  profile.overwrite.standardOverwrite.addedRules = {rule("own", "DOMAIN,own.test,match")};
  profile.overwrite.standardOverwrite.disabledRuleIds = {QStringLiteral("g2")};
  // Only the id is set; the overwrite type stays standard, so a test that wants the script has to
  // switch the type as well.
  profile.overwrite.scriptOverwrite.scriptId = QStringLiteral("s1");
  config.profiles = {profile};
  config.currentProfileId = QStringLiteral("p1");
  config.rules = {rule("g1", "DOMAIN-SUFFIX,g1.test,DIRECT"), rule("g2", "DOMAIN-SUFFIX,g2.test,DIRECT")};
  // mode and mixed-port differ from what the client's settings give (rule and 7890), so a test can
  // tell whose value won; the script's rules are expected to survive.
  config.scripts = {Script{QStringLiteral("s1"), QStringLiteral("rewrite"),
                           QStringLiteral("function main(c) { return {...c, mode: 'global', 'mixed-port': 1,"
                                          " rules: ['MATCH,Scripted']}; }")}};
  config.patchKarvoConfig = testPatch();
  config.appSetting.testUrl = QStringLiteral("https://check.test/generate_204");
  return config;
}

// The profile as the kernel parses it: its rule list under "rule".
const Json kKernelProfile = Json::parse(R"({"proxies":[{"name":"a","type":"ss","server":"s.test","port":443}],)"
                                        R"("proxy-groups":[{"name":"Proxy","type":"select","proxies":["a"]}],)"
                                        R"("rule":["DOMAIN,ads.test,REJECT","MATCH,Proxy"]})");

// Each test gets a fresh home folder, kernel and controller, so no file or request carries over.
// Within one test the kernel's request list keeps growing over several set-ups.
class SetupConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // home folder.
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    // XDG_DATA_HOME would take precedence over the default below HOME and lead out of the
    // temporary folder.
    qunsetenv("XDG_DATA_HOME");
    kernel_.answer(ActionMethod::getConfig, kKernelProfile);
    kernel_.answer(ActionMethod::setupConfig, "");
  }

  // The state is taken from the config's current profile at this moment, so changes to the config
  // must be made before this call. The file path points into the temporary home, where configText
  // and writeConfig look too.
  KernelConfigInputs inputsFor(const Config& config) {
    auto inputs = KernelConfigInputs::fromSettings(config, config.patchKarvoConfig,
                                                   kernelconfig::getSetupState(config, config.currentProfileId));
    inputs.configFilePath = configPath();
    return inputs;
  }

  QString configPath() const { return QDir(home_.path()).filePath(QStringLiteral("config.yaml")); }

  // The "<missing>" text keeps an absent file apart from an empty one.
  QByteArray configText() const {
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // WriteOnly truncates, so the text replaces any earlier content, and the QFile destructor
  // flushes and closes it. A failed ASSERT_TRUE leaves only this helper, not the calling test.
  void writeConfig(const QByteArray& text) const {
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // Keeps the order of sending and drops the data, so one comparison checks both which requests
  // went out and in what order.
  std::vector<ActionMethod> methods() const {
    std::vector<ActionMethod> sent;
    for (const auto& [method, data] : kernel_.requests) sent.push_back(method);
    return sent;
  }

  QTemporaryDir home_;
  MemoryKernel kernel_;
  // Built on kernel_, so it has to be declared after it; members are destroyed in reverse, so the
  // controller goes before its kernel.
  CoreController core_{kernel_, {}};
};

TEST_F(SetupConfigTest, WritesTheMergedProfileAndLoadsItWithTheSelections) {
  const QString reply = awaitTask(kernelconfig::setupConfig(core_, inputsFor(testSettings())));
  EXPECT_EQ(reply, QString());

  const Json document = readYamlFile(configPath());
  // Added rules first (the profile's own, then the enabled global one), "rules" last.
  EXPECT_EQ(document["rules"], Json::parse(R"(["DOMAIN,own.test,Proxy","DOMAIN-SUFFIX,g1.test,DIRECT",)"
                                           R"("DOMAIN,ads.test,REJECT","MATCH,Proxy"])"));
  EXPECT_EQ(topLevelKeys(document).back(), "rules");
  EXPECT_FALSE(document.contains("rule"));
  EXPECT_EQ(topLevelKeys(document).front(), "proxies");
  EXPECT_EQ(document["profile"], Json::parse(R"({"store-selected":false})"));
  // TUN as sent to the kernel: automatic routing, no route addresses.
  EXPECT_EQ(document["tun"]["auto-route"], true);
  EXPECT_EQ(document["proxy-groups"], kKernelProfile["proxy-groups"]);

  // Fatal on a mismatch, since the next lines index both requests.
  ASSERT_EQ(methods(), (std::vector{ActionMethod::getConfig, ActionMethod::setupConfig}));
  EXPECT_EQ(kernel_.requests[0].second, appPath().getProfilePath(QStringLiteral("p1")).toStdString());
  // The data of this request is JSON text inside a string, hence the extra parse.
  EXPECT_EQ(Json::parse(kernel_.requests[1].second.get<std::string>()),
            Json::parse(R"({"selected-map":{"Proxy":"a"},"test-url":"https://check.test/generate_204"})"));
}

TEST_F(SetupConfigTest, ScriptOverrideTakesNoAddedRulesAndIsStillOverlaid) {
  Config config = testSettings();
  config.profiles[0].overwrite.type = OverwriteType::script;
  ASSERT_EQ(awaitTask(kernelconfig::setupConfig(core_, inputsFor(config))), QString());

  const Json document = readYamlFile(configPath());
  // Neither own.test nor g1.test is put in front, and the profile's two rules are gone, as the
  // script replaced the list.
  EXPECT_EQ(document["rules"], Json::parse(R"(["MATCH,Scripted"])"));
  // The client's settings win over the script's.
  EXPECT_EQ(document["mode"], "rule");
  EXPECT_EQ(document["mixed-port"], 7890);
  EXPECT_EQ(document["dns"]["nameserver"], Json::parse(R"(["https://dns.test/dns-query","system://"])"));
  // The script saw "proxy-providers" even though the profile had none.
  EXPECT_EQ(document["proxy-providers"], Json::object());
}

TEST_F(SetupConfigTest, NoProfileWritesAnEmptyMap) {
  Config config = testSettings();
  config.currentProfileId.reset();
  ASSERT_EQ(awaitTask(kernelconfig::setupConfig(core_, inputsFor(config))), QString());
  EXPECT_EQ(configText(), QByteArray("{}\n"));
  // Without a current profile there is nothing to read, so getConfig is not sent, but the kernel
  // is still told to load the empty map.
  EXPECT_EQ(methods(), (std::vector{ActionMethod::setupConfig}));
}

// Every failure leaves the last config.yaml (and so the kernel's configuration)
// as it was.
struct SetupFailureCase {
  const char* name;
  // Runs after SetUp, so it can replace a prepared answer, and before the inputs are gathered, so
  // a changed setting reaches the set-up.
  std::function<void(Config&, MemoryKernel&)> arrange;
  // A text the error (or the kernel's reply) holds.
  std::string message;
  // Whether the kernel was asked to load a configuration.
  bool setupSent = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the struct's bytes.
void PrintTo(const SetupFailureCase& c, std::ostream* os) { *os << c.name; }

class SetupFailures : public SetupConfigTest, public ::testing::WithParamInterface<SetupFailureCase> {};

TEST_P(SetupFailures, LeaveThePreviousFile) {
  const auto& c = GetParam();
  Config config = testSettings();
  c.arrange(config, kernel_);
  const QByteArray previous("mode: direct\n");
  writeConfig(previous);

  // A failure can arrive as an exception or as the returned text, as a kernel refusal does, so
  // both go into one string for the same check.
  std::string message;
  try {
    message = awaitTask(kernelconfig::setupConfig(core_, inputsFor(config))).toStdString();
  } catch (const std::exception& e) {
    message = e.what();
  }
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  EXPECT_EQ(configText(), previous);
  const auto sent = methods();
  EXPECT_EQ(std::find(sent.begin(), sent.end(), ActionMethod::setupConfig) != sent.end(), c.setupSent);
}

// Cases marked true fail at the load, after the new file was written, so the old text has to be
// put back; the others stop earlier and must not send setupConfig. Erasing a handler leaves the
// request without an answer, and the expected error names the method. The last lambda makes the
// name part of the test's name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupFailures,
    ::testing::Values(
        SetupFailureCase{"ScriptThrows",
                    [](Config& config, MemoryKernel&) {
                      config.profiles[0].overwrite.type = OverwriteType::script;
                      config.scripts[0].content = QStringLiteral("function main() { throw new Error('broken'); }");
                    },
                    "Error: broken"},
        SetupFailureCase{"KernelCannotParseTheProfile",
                    [](Config&, MemoryKernel& kernel) {
                      kernel.answer(ActionMethod::getConfig, "yaml: line 3: bad indentation", ResultType::error);
                    },
                    "bad indentation"},
        SetupFailureCase{"ProfileReadGetsNoAnswer",
                    [](Config&, MemoryKernel& kernel) { kernel.handlers.erase(ActionMethod::getConfig); },
                    "getConfig"},
        SetupFailureCase{"AddedRuleDoesNotParse",
                    [](Config& config, MemoryKernel&) { config.rules.push_back(rule("g3", "DIRECT")); }, ""},
        SetupFailureCase{"KernelRefusesTheConfiguration",
                    [](Config&, MemoryKernel& kernel) { kernel.answer(ActionMethod::setupConfig, "proxy a: bad cipher"); },
                    "bad cipher", true},
        SetupFailureCase{"SetupGetsNoAnswer",
                    [](Config&, MemoryKernel& kernel) { kernel.handlers.erase(ActionMethod::setupConfig); },
                    "setupConfig", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is put back only while it holds what the refused set-up wrote: a
// newer file (or its removal) made while the kernel considered it stays.
TEST_F(SetupConfigTest, ARefusalNeverPutsAnOlderFileOverANewerOne) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed meanwhile" : "rewritten meanwhile");
    // Reset for each round, since the first one leaves "mode: global" behind.
    writeConfig("mode: direct\n");
    // The handler runs while the set-up waits for its answer: after its write, and before it would
    // put the old file back.
    kernel_.handlers[ActionMethod::setupConfig] = [this, removed](const Json&) {
      if (removed) {
        QFile::remove(configPath());
      } else {
        writeConfig("mode: global\n");
      }
      return std::optional<ActionResult>(ActionResult{ActionMethod::setupConfig, "bad", QStringLiteral("id")});
    };
    EXPECT_EQ(awaitTask(kernelconfig::setupConfig(core_, inputsFor(testSettings()))), QStringLiteral("bad"));
    EXPECT_EQ(configText(), removed ? QByteArray("<missing>") : QByteArray("mode: global\n"));
  }
}

// A set-up that a newer one overtakes stops before each of its two effects.
TEST_F(SetupConfigTest, AnOvertakenSetUpWritesAndLoadsNothing) {
  for (const int checksBeforeOvertaken : {0, 1}) {
    SCOPED_TRACE(checksBeforeOvertaken == 0 ? "before the write" : "before the load");
    writeConfig("mode: direct\n");
    kernel_.requests.clear();
    int checks = 0;
    // With 0 the first check gives 0 >= 0, true, and stops the run before the write. With 1 it
    // gives 0 >= 1, false, so the write may go ahead, and the second check, 1 >= 1, stops it
    // before the load.
    const auto overtaken = [&checks, checksBeforeOvertaken] { return checks++ >= checksBeforeOvertaken; };
    EXPECT_THROW(awaitTask(kernelconfig::setupConfig(core_, inputsFor(testSettings()), overtaken)),
                 SetupSupersededError);
    // The old text must stand in both rounds, also when the first check had let the write go
    // ahead.
    EXPECT_EQ(configText(), QByteArray("mode: direct\n"));
    const auto sent = methods();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), ActionMethod::setupConfig), sent.end());
  }
}

TEST_F(SetupConfigTest, RefusedFirstConfigurationLeavesNoFile) {
  kernel_.answer(ActionMethod::setupConfig, "bad");
  EXPECT_EQ(awaitTask(kernelconfig::setupConfig(core_, inputsFor(testSettings()))), QStringLiteral("bad"));
  // With no earlier file to put back, undoing the write means removing it.
  EXPECT_FALSE(QFile::exists(configPath()));
}

TEST_F(SetupConfigTest, UnwritableFileFailsWithItsTextAndLoadsNothing) {
  Config config = testSettings();
  auto inputs = inputsFor(config);
  // A file stands where the folder would have to be.
  QFile blocker(QDir(home_.path()).filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  inputs.configFilePath = QDir(home_.path()).filePath(QStringLiteral("blocker/config.yaml"));
  try {
    awaitTask(kernelconfig::setupConfig(core_, inputs));
    ADD_FAILURE() << "no error";
  } catch (const KernelConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos) << e.what();
  }
  // The profile was read before the write failed, and the load was not asked for.
  EXPECT_EQ(methods(), (std::vector{ActionMethod::getConfig}));
}

TEST(SetupState, GathersTheInputsThatDecideASetup) {
  const Config config = testSettings();
  const SetupState state = kernelconfig::getSetupState(config, QStringLiteral("p1"));
  EXPECT_EQ(state.profileId, QStringLiteral("p1"));
  EXPECT_EQ(state.profileLastUpdateDate, 1'700'000'000'123);
  EXPECT_EQ(state.overwriteType, OverwriteType::standard);
  // The profile's own rule comes before the global one, and g2 is left out because p1 disables it.
  EXPECT_EQ(state.addedRules, (std::vector{rule("own", "DOMAIN,own.test,match"), rule("g1", "DOMAIN-SUFFIX,g1.test,DIRECT")}));
  // The script's text is gathered even though the overwrite type is standard.
  EXPECT_EQ(state.scriptContent, config.scripts[0].content);
  EXPECT_EQ(state.dns, config.patchKarvoConfig.dns);

  // An unknown id: no profile, so standard with every global rule; the id stays.
  const SetupState unknown = kernelconfig::getSetupState(config, QStringLiteral("gone"));
  EXPECT_EQ(unknown.profileId, QStringLiteral("gone"));
  EXPECT_FALSE(unknown.profileLastUpdateDate);
  EXPECT_FALSE(unknown.scriptContent);
  // g2 is in the list again, since the disabled ids belong to p1.
  EXPECT_EQ(unknown.addedRules, config.rules);
}

}  // namespace
