#include "controller_ops/ops_fixture.h"
#include "state/message_queue.h"

namespace {

class ConfigMapE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    globalState().setMessageQueue(&queue);
  }
  void TearDown() override {
    globalState().setMessageQueue(nullptr);
    OpsE2E::TearDown();
  }
  [[nodiscard]] std::vector<QString> notices() {
    std::vector<QString> texts;
    for (const auto& message : queue.shownMessages().value()) texts.push_back(message.text);
    return texts;
  }

  MessageQueue queue{eventLoopTimers()};
};

std::vector<std::string> namesOf(const Json& list) {
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item.value("name", ""));
  return names;
}

TEST_F(ConfigMapE2E, GivesTheProfileAsTheKernelWouldRunItWithoutTouchingConfigYaml) {
  start();
  const QByteArray before = [] {
    QFile file(appPath().configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  const int setups = recorder_->count(ActionMethod::setupConfig);
  const Json map = awaitTask(controller_->getConfigMap(QStringLiteral("p1")));
  EXPECT_EQ(namesOf(map["proxies"]), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(map["mixed-port"], 7899) << "the settings patch is laid over the profile";
  ASSERT_TRUE(map["rules"].is_array());
  EXPECT_EQ(map["rules"].front(), "DOMAIN-SUFFIX,ads.test,REJECT") << "the added rules come first";
  EXPECT_EQ(map["rules"][1], "DOMAIN,mine.test,Proxy")
      << "\"match\" aims at the profile's match target";
  EXPECT_EQ(map["rules"].back(), "MATCH,Proxy");
  EXPECT_TRUE(notices().empty());
  // A preview neither sets the kernel up nor rewrites its file.
  EXPECT_EQ(recorder_->count(ActionMethod::setupConfig), setups);
  QFile after(appPath().configFilePath());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

TEST_F(ConfigMapE2E, AFailureIsShownAsANoticeAndGivesAnEmptyMap) {
  start();
  // A profile whose file the kernel cannot read, and one it cannot parse.
  Profile broken = Profile::normal(QStringLiteral("Broken"));
  broken.id = QStringLiteral("p2");
  profilesProvider().setProfile(broken);
  QFile file(appPath().getProfilePath(QStringLiteral("p2")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("proxies: [a, b\n");
  file.close();
  capturePrint();
  for (const char* id : {"missing", "p2"}) {
    const Json map = awaitTask(controller_->getConfigMap(QString::fromLatin1(id)));
    EXPECT_TRUE(map.is_object() && map.empty()) << id;
    EXPECT_TRUE(
        printedLine(QStringLiteral("getConfigMap ") + QString::fromLatin1(id), LogLevel::warning))
        << id;
  }
  // The first failure is on screen; the second waits behind it.
  ASSERT_EQ(notices().size(), 1U);
  EXPECT_FALSE(notices().front().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p2"))));
}

}  // namespace
