// What the kernel or a script said, told in a sentence of the user's language
// that says what failed and what became of the change, quoting their words.

#include "controller/profile_operations.h"
#include "controller/toggles.h"
#include "controller_ops/ops_fixture.h"
#include "fake_http_server.h"
#include "l10n/reason_texts.h"
#include "language_sight.h"
#include "models/script.h"
#include "state/message_queue.h"

namespace {

using namespace std::chrono_literals;

constexpr int kToldGuardMs = 30000;

// Where the user's words go, and where they come back from.
class ToldReasonsE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    // The kernel refuses what this file names, while it exists.
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults().toUtf8());
    globalState().setMessageQueue(&queue_);
    capturePrint();
  }
  void TearDown() override {
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    globalState().setMessageQueue(nullptr);
    AppLocalizations::load(language_sight::languages().front().locale);
    OpsE2E::TearDown();
  }

  void speak(const char* name) {
    for (const auto& language : language_sight::languages())
      if (QLatin1String(language.name) == QLatin1String(name)) AppLocalizations::load(language.locale);
    ASSERT_TRUE(AppLocalizations::localeName().startsWith(QLatin1String(name).left(2)));
  }

  [[nodiscard]] QString faults() const { return faultsDir_.filePath(QStringLiteral("faults")); }
  void refuse(const char* line) {
    QFile file(faults());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(line) + "\n");
  }

  // Every notice asked for since the test began, shown or waiting.
  [[nodiscard]] QStringList told() const {
    QStringList texts;
    const QString prefix = QStringLiteral("[APP] message: ");
    for (const auto& [line, level] : printed)
      if (line.startsWith(prefix)) texts << line.mid(prefix.size());
    return texts;
  }
  // Waits for the next notice after the first `from` and gives it.
  QString nextNotice(qsizetype from) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return told().size() > from; }, kToldGuardMs)) << "nothing was told";
    return told().size() > from ? told().at(from) : QString();
  }

  // The text of a table's sentence before its argument.
  static QString lead(const QString& withArgument) { return withArgument.section(QChar(0x01), 0, 0); }

  // The notice is the sentence `lead` opens, in the window's language, and
  // quotes `words` as they were given.
  static void expectSentence(const QString& notice, const QString& lead, const QString& words) {
    EXPECT_TRUE(notice.startsWith(lead)) << notice.toStdString() << "\nexpected to open with " << lead.toStdString();
    EXPECT_TRUE(notice.contains(words)) << notice.toStdString() << "\nexpected to quote " << words.toStdString();
    if (!AppLocalizations::localeName().startsWith(QLatin1String("en"))) {
      EXPECT_EQ(language_sight::englishWords(notice, {words}), QStringList()) << notice.toStdString();
    }
    // Shown by itself, it ends with the language's own full stop, once.
    const bool fullWidth = AppLocalizations::localeName().startsWith(QLatin1String("ja")) ||
                           AppLocalizations::localeName().startsWith(QLatin1String("zh"));
    const QChar stop = fullWidth ? QChar(0x3002) : QLatin1Char('.');
    EXPECT_TRUE(notice.endsWith(stop) && !notice.endsWith(QString(2, stop))) << notice.toStdString();
  }

  QTemporaryDir faultsDir_;
  ManualTimers noticeClock_;
  MessageQueue queue_{noticeClock_};
};

// A live setting the kernel refuses goes back to the one in force, and the
// notice says so.
TEST_F(ToldReasonsE2E, ALiveSettingTheKernelRefusesIsPutBackAndToldSo) {
  speak("ru");
  start();
  ASSERT_EQ(patchKarvoConfigProvider().value().mode, Mode::rule);
  refuse("mode=global");
  const qsizetype before = told().size();
  updateMode();
  ASSERT_EQ(patchKarvoConfigProvider().value().mode, Mode::global);
  advance(600ms);
  const QString notice = nextNotice(before);
  expectSentence(notice, lead(AppLocalizations::current().liveSettingPutBack(QStringLiteral("\x01"))),
                 QStringLiteral("configuration refused: mode global cannot be used"));
  EXPECT_EQ(patchKarvoConfigProvider().value().mode, Mode::rule) << "the page shows the mode in force";
}

// A list edit whose set-up the kernel refuses is dropped, and the notice says so.
TEST_F(ToldReasonsE2E, AListEditWhoseSetUpTheKernelRefusesIsPutBackAndToldSo) {
  speak("ja");
  start();
  const TextMap hosts = patchKarvoConfigProvider().value().hosts;
  refuse("setupConfig");
  const qsizetype before = told().size();
  patchKarvoConfigProvider().updateState([](KarvoConfig config) {
    config.hosts.set(QStringLiteral("edited.test"), QStringLiteral("192.0.2.9"));
    return config;
  });
  advance(600ms);
  const QString notice = nextNotice(before);
  expectSentence(notice, lead(AppLocalizations::current().setupNotAppliedPutBack(QStringLiteral("\x01"))),
                 QStringLiteral("stand-in fault: setupConfig"));
  EXPECT_EQ(patchKarvoConfigProvider().value().hosts, hosts) << "the list shows the entries in force";
}

// A profile whose script fails at start-up: the notice says the profile was
// not applied and what comes next, with the script's words.
TEST_F(ToldReasonsE2E, AStartUpWhoseScriptFailsSaysTheProfileWasNotApplied) {
  speak("zh_CN");
  Config config = settings();
  config.appSetting.autoRun = false;
  const Script script =
      Script::create(QStringLiteral("Broken"), QStringLiteral("function main(c) { throw new TypeError('no nodes'); }"));
  config.scripts = {script};
  config.profiles.front().overwrite.type = OverwriteType::script;
  config.profiles.front().overwrite.scriptOverwrite.scriptId = script.id;
  replaceSettings(config);
  start();
  const QString notice = nextNotice(0);
  expectSentence(notice, lead(AppLocalizations::current().setupNotAppliedYet(QStringLiteral("\x01"))),
                 reason_texts::scriptThrewAtLine(QStringLiteral("TypeError: no nodes"), 1));
}

// A profile's preview that its failing script keeps from being made: the
// notice says so, and the preview shows no configuration.
TEST_F(ToldReasonsE2E, APreviewThatCannotBeMadeSaysSo) {
  speak("ru");
  Config config = settings();
  config.appSetting.autoRun = false;
  const Script script =
      Script::create(QStringLiteral("Broken"), QStringLiteral("function main(c) { throw new TypeError('no nodes'); }"));
  config.scripts = {script};
  config.profiles.front().overwrite.type = OverwriteType::script;
  config.profiles.front().overwrite.scriptOverwrite.scriptId = script.id;
  replaceSettings(config);
  start();
  static_cast<void>(nextNotice(0));
  const qsizetype before = told().size();
  const Json shown = awaitTask(controller_->getConfigMap(config.profiles.front().id));
  EXPECT_EQ(shown, Json::object());
  const QString notice = nextNotice(before);
  expectSentence(notice, lead(AppLocalizations::current().profilePreviewNotMade(QStringLiteral("\x01"))),
                 reason_texts::scriptThrewAtLine(QStringLiteral("TypeError: no nodes"), 1));
}

// A profile from an address that the kernel's check refuses: nothing is
// added, and the notice says so with the kernel's words.
TEST_F(ToldReasonsE2E, ALinkImportTheKernelRefusesAddsNothingAndSaysSo) {
  start();
  ProfileOperations profiles(*controller_);
  fake::HttpServer host([](const fake::Request&) {
    return fake::text("proxies:\n  - {name: a, type: nosuchtype, server: 192.0.2.1, port: 1}\n");
  });
  for (const char* language : {"en", "ru"}) {
    SCOPED_TRACE(language);
    speak(language);
    const auto profilesBefore = profilesProvider().value();
    const qsizetype before = told().size();
    awaitTask(profiles.addProfileFormURL(host.url(QStringLiteral("/sub")).toString()));
    const QString notice = nextNotice(before);
    expectSentence(notice, lead(AppLocalizations::current().profileImportRefused(QStringLiteral("\x01"))),
                   QStringLiteral("proxy 'a': unsupported proxy type: nosuchtype"));
    EXPECT_EQ(profilesProvider().value(), profilesBefore) << "a refused profile was added";
  }
}

}  // namespace
