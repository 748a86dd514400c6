/*
 * Drives one whole set-up through a kernel running as a separate program: it starts the kernel,
 * stores a profile, writes the configuration with setupConfig and then checks both the kernel's
 * own answer and the file on disk. The order matters: the environment is set before paths are
 * asked for, the kernel is initialised before the set-up, and it is shut down at the end. If the
 * program is not there, the test is skipped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "await_task.h"
#include "common/app_path.h"
#include "core/controller.h"
#include "core/fake_kernel.h"
#include "kernel_config/kernel_config.h"
#include "kernel_config_fixtures.h"

// The written configuration against the stand-in kernel program built beside the tests.
namespace {

// mixed-port, mode and the DNS listen address differ from the values expected at the end, so one
// left over from the profile shows up: 7891 here, 7890 in the written file.
const char* kProfile = R"(mixed-port: 7891
mode: global
proxies:
  - {name: a, type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}
  - {name: b, type: ss, server: 192.0.2.2, port: 8388, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: Proxy, type: select, proxies: [a, b]}
dns:
  enable: true
  listen: 0.0.0.0:53
  nameserver: [223.5.5.5]
rules:
  - DOMAIN,ads.test,REJECT
  - MATCH,Proxy
)";

TEST(KernelConfigStandIn, TheKernelLoadsTheWrittenConfiguration) {
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "the stand-in kernel is not built beside the tests";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("HOME", home.path().toUtf8());
  qunsetenv("XDG_DATA_HOME");

  TestBridge bridge(quickTimeouts(), std::size_t{64} << 20, program);
  bridge.helper.admin = false;
  CoreController controller(*bridge.service);
  ASSERT_EQ(awaitTask(controller.preload()), QString());
  ASSERT_TRUE(awaitTask(controller.init(10)));

  // QFile::open does not create missing folders.
  ASSERT_TRUE(QDir().mkpath(appPath().profilesPath()));
  QFile profileFile(appPath().getProfilePath(QStringLiteral("p1")));
  ASSERT_TRUE(profileFile.open(QIODevice::WriteOnly));
  profileFile.write(kProfile);
  // Flushes the text, as another process is about to read the file.
  profileFile.close();

  Config config;
  Profile profile;
  profile.id = QStringLiteral("p1");
  // The second proxy of the group, so finding it selected later shows that the saved choice was
  // applied and not just the first entry.
  profile.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("b")}};
  profile.overwrite.standardOverwrite.addedRules = {Rule{QStringLiteral("r1"), QStringLiteral("DOMAIN,own.test,match")}};
  config.profiles = {profile};
  config.currentProfileId = QStringLiteral("p1");
  config.patchKarvoConfig = testPatch();
  // One text with a comma becomes a list of two addresses in the written file.
  config.patchKarvoConfig.hosts = TextMap{{QStringLiteral("nas.lan"), QStringLiteral("192.168.1.2, 192.168.1.3")}};
  config.patchKarvoConfig.externalController = ExternalControllerStatus::open;
  config.appSetting.testUrl = QStringLiteral("http://check.test/generate_204");

  auto inputs = KernelConfigInputs::fromSettings(config, config.patchKarvoConfig,
                                                 kernelconfig::getSetupState(config, QStringLiteral("p1")));
  // Set on the inputs after they were gathered, so config itself does not hold it.
  inputs.patch.secret = QStringLiteral("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(awaitTask(kernelconfig::setupConfig(controller, inputs)), QString());

  // The kernel runs the written file with the restored selection.
  const auto groups = awaitTask(
      controller.getProxiesGroups(QStringLiteral("http://check.test/generate_204"), {}, {}, ProxiesSortType::none));
  const auto proxy = std::find_if(groups.begin(), groups.end(), [](const Group& g) { return g.name == QStringLiteral("Proxy"); });
  // Has to hold before the iterator is dereferenced below.
  ASSERT_NE(proxy, groups.end());
  EXPECT_EQ(proxy->now, QStringLiteral("b"));

  const Json written = readYamlFile(appPath().configFilePath());
  EXPECT_EQ(written["rules"], Json::parse(R"(["DOMAIN,own.test,Proxy","DOMAIN,ads.test,REJECT","MATCH,Proxy"])"));
  EXPECT_EQ(written["mode"], "rule");
  EXPECT_EQ(written["mixed-port"], 7890);
  EXPECT_EQ(written["dns"]["listen"], "127.0.0.1:53");
  EXPECT_EQ(written["hosts"], Json::parse(R"({"nas.lan":["192.168.1.2","192.168.1.3"]})"));
  EXPECT_EQ(written["secret"], "0123456789abcdef0123456789abcdef");

  awaitTask(bridge.service->destroy());
}

}  // namespace
