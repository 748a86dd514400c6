/*
 * Checks the preview that getConfigMap builds from a stored profile, its settings and its added
 * rules or script. A good profile must give the merged configuration while config.yaml and the
 * number of kernel set-ups stay as they were. A failure must give an empty object plus a notice,
 * which the tests read from a message queue that the fixture registers in the global state for the
 * length of each test.
 */
#include "controller_ops/ops_fixture.h"
#include "language_sight.h"
#include "models/script.h"
#include "state/message_queue.h"

namespace {

class ConfigMapE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    // A skip in the base set-up returns only from that function, so the derived one has to stop by
    // itself.
    if (IsSkipped()) return;
    globalState().setMessageQueue(&queue);
  }
  void TearDown() override {
    // The queue is a member of this fixture, so the global pointer to it is cleared before the
    // base tears down and the queue is destroyed.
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
  // An entry without a name counts as an empty string instead of being left out, so the comparison
  // still sees its position.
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
  // Positions are checked, not just presence: the kernel takes the first rule that matches and
  // MATCH accepts everything, so an added rule placed after it would have no effect.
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
  // The bracket is never closed, so this is not valid YAML.
  file.write("proxies: [a, b\n");
  file.close();
  capturePrint();
  for (const char* id : {"missing", "p2"}) {
    const Json map = awaitTask(controller_->getConfigMap(QString::fromLatin1(id)));
    EXPECT_TRUE(map.is_object() && map.empty()) << id;
    // With one notice on screen at a time, the log line carrying the id is what shows that the
    // second failure was reported too.
    EXPECT_TRUE(
        printedLine(QStringLiteral("getConfigMap ") + QString::fromLatin1(id), LogLevel::warning))
        << id;
  }
  // The first failure is on screen; the second waits behind it.
  ASSERT_EQ(notices().size(), 1U);
  EXPECT_FALSE(notices().front().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p2"))));
}

// A profile whose script fails: the notice is a sentence in the window's
// language that says the preview could not be made, with the script's reason
// as its clause.
TEST_F(ConfigMapE2E, AFailingScriptIsToldAsASentenceInTheWindowsLanguage) {
  start();
  // The script is valid and runs to its end; only the type of its result, a number, is wrong.
  const Script script = Script::create(QStringLiteral("Broken"), QStringLiteral("function main(c) { return 42; }"));
  scriptsProvider().setScript(script);
  const auto stored = ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  ASSERT_TRUE(stored);
  Profile scripted = *stored;
  scripted.overwrite.type = OverwriteType::script;
  scripted.overwrite.scriptOverwrite.scriptId = script.id;
  profilesProvider().setProfile(scripted);
  const struct {
    const char* language;
    const char* opens;
  } cases[] = {
      {"en", "The preview could not be made, so it shows no configuration: the function main must return an object, "
             "but it returned a number."},
      {"ru", "Не удалось построить предпросмотр, поэтому конфигурация не показана: функция main должна вернуть "
             "объект, но вернула число."},
      {"ja", "プレビューを作成できなかったため、構成は表示されません：関数 main はオブジェクトを返す必要がありますが、数値を返しました。"},
      {"zh_CN", "无法生成预览，因此不显示配置：函数 main 必须返回一个对象，但它返回了数字。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is loaded before the preview is asked for, because the notice's text is made
    // when the failure happens.
    for (const auto& language : language_sight::languages())
      if (QLatin1String(language.name) == QLatin1String(c.language)) AppLocalizations::load(language.locale);
    const Json map = awaitTask(controller_->getConfigMap(QStringLiteral("p1")));
    EXPECT_TRUE(map.is_object() && map.empty());
    ASSERT_EQ(notices().size(), 1U);
    EXPECT_EQ(notices().front(), QString::fromUtf8(c.opens));
    const auto shown = queue.shownMessages().value();
    // Without this the next language's notice would wait behind the present one, and front() would
    // still give the former language's text.
    queue.cancelMessage(shown.front().id);
    EXPECT_EQ(queue.queuedCount(), 0U);
  }
  // The loaded language is shared by the whole process, so the loop's last one, Chinese, is not
  // left for later tests.
  AppLocalizations::load(language_sight::languages().front().locale);
}

}  // namespace
