// Nothing set is lost to a failed write or a slow exit: every exit clears the
// system proxy and stops the kernel before it waits for the settings; it waits
// for a slow write and gives up on one the disk stopped taking; a quit with
// settings not written asks (headless: standard error and code 1); a failed
// save's notice stays until read or a later save lands; Clear Data lets no
// save of the old settings land after it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <chrono>
#include <map>
#include <optional>

#include "common/one_shot_timers.h"
#include "common/preferences.h"
#include "common/print.h"
#include "controller/scripted_kernel.h"
#include "controller/startup.h"
#include "l10n/app_localizations.h"
#include "models/common_message.h"
#include "write_gate.h"

namespace {

using namespace std::chrono_literals;

void blockWith(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

std::optional<int> storedPort(const QString& path) {
  const auto config = Preferences(path).getConfig();
  if (!config) return std::nullopt;
  return config->patchKarvoConfig.mixedPort;
}

class UnsavedSettings : public ControllerTest {
 protected:
  void TearDown() override {
    // A write a test left held ends before the store goes.
    if (held_) held_->open();
    if (store_) store_->waitForWrites();
    if (store_) store_->setWriteHook({});
    globalState().useDefaults();
    ControllerTest::TearDown();
  }

  [[nodiscard]] QString storePath() const { return home_.filePath(QStringLiteral("shared_preferences.json")); }

  // The settings changed as a setting change would change them.
  static void changePort(int port) {
    Config config = globalState().config;
    config.patchKarvoConfig.mixedPort = port;
    replaceSettings(config);
  }

  // Holds every write of the controller's store from now on.
  void holdWrites() {
    held_ = std::make_unique<WriteGate>();
    store_->setWriteHook([held = held_.get()] { held->pass(); });
  }
  // Runs the event loop until the held writer has taken `count` writes.
  [[nodiscard]] bool writerArrives(std::size_t count = 1) {
    return QTest::qWaitFor([this, count] { return held_->arrivals() >= count; }, 30000);
  }

  std::unique_ptr<WriteGate> held_;
};

// ---- the exit's order and its wait for the settings ----

// Connected, a setting changed, then a quit whose settings write outlasts the
// exit's watchdog: the system proxy is cleared and the kernel shut down before
// the write begins, the watchdog ends nothing, and the process ends only once
// the settings are in the file.
TEST_F(UnsavedSettings, AQuitWhoseWriteOutlastsTheWatchdogStopsTheProxyFirstAndKeepsTheWrite) {
  ManualTimers clock;
  globalState().useClock(clock, [] { return DateTime::now(); });
  auto& ctl = controller();
  running();
  events.clear();
  changePort(7711);
  holdWrites();

  auto exiting = ctl.handleExit();
  ASSERT_TRUE(writerArrives()) << "the settings were never written";
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("proxy off")}) << "the system proxy still pointed at the kernel";
  EXPECT_EQ(kernel_.destroys, 1) << "the kernel still ran while the settings were written";
  // Well past the watchdog: a write under way is not cut short.
  clock.advance(3001ms);
  clock.advance(10s);
  QCoreApplication::processEvents();
  EXPECT_TRUE(exits.empty()) << "the process ended while the settings were being written";

  held_->open();
  awaitTask(exiting);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(storedPort(storePath()), 7711) << "the changed setting was lost";
}

// The exit waits for a write as long as the disk goes on taking it, and gives
// up on one it stopped taking: then the user is asked, and quitting anyway
// ends with code 1 without waiting for the writer.
struct StallCase {
  const char* name;
  // The writer takes a step at each of these times (since the write began).
  std::vector<std::chrono::seconds> steps;
  // How long the test's clock runs before the write is let go.
  std::chrono::seconds waited;
  bool asked;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class ExitWaitForTheWriter : public UnsavedSettings, public ::testing::WithParamInterface<StallCase> {};

TEST_P(ExitWaitForTheWriter, LastsWhileTheDiskTakesPartsAndEndsWhenItTakesNone) {
  const auto& c = GetParam();
  ManualTimers clock;
  globalState().useClock(clock, [] { return DateTime::now(); });
  auto& ctl = controller();
  changePort(7721);
  holdWrites();
  dialogAnswer = false;  // quit anyway

  auto exiting = ctl.handleExit();
  ASSERT_TRUE(writerArrives());
  std::chrono::seconds at{0};
  for (const auto step : c.steps) {
    clock.advance(step - at);
    at = step;
    Preferences::noteWriterStep();
  }
  clock.advance(c.waited - at);
  QCoreApplication::processEvents();
  if (c.asked) {
    ASSERT_EQ(dialogs.size(), 1U) << "a write the disk stopped taking was not told";
    EXPECT_TRUE(dialogs.front().startsWith(AppLocalizations::messageForKey(QStringLiteral("settingsNotSavedTitle"))))
        << dialogs.front().toStdString();
    EXPECT_TRUE(dialogs.front().contains(storePath())) << dialogs.front().toStdString();
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_TRUE(ctl.settingsWriteAbandoned()) << "the process would wait for the writer that hangs";
    held_->open();
    return;
  }
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(exits.empty()) << "a write the disk went on taking was cut short";
  held_->open();
  awaitTask(exiting);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_FALSE(ctl.settingsWriteAbandoned());
  EXPECT_EQ(storedPort(storePath()), 7721);
}

INSTANTIATE_TEST_SUITE_P(
    Exit, ExitWaitForTheWriter,
    ::testing::Values(
        // A slow disk: a part every 20 s, two minutes in all.
        StallCase{"slow", {20s, 40s, 60s, 80s, 100s, 120s}, 140s, false},
        // A disk that took two parts and then nothing for the stall limit.
        StallCase{"hung", {5s, 10s}, 45s, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a store that refuses writes ----

// A file where the store's folder should be: every write of the store fails
// until the file goes.
class RefusedStore : public UnsavedSettings {
 protected:
  void SetUp() override {
    UnsavedSettings::SetUp();
    blocker_ = home_.filePath(QStringLiteral("blocked"));
    blockWith(blocker_, "not a folder");
    refused_ = std::make_unique<Preferences>(blocker_ + QStringLiteral("/shared_preferences.json"));
    configure = [this](AppControllerOptions& options) { options.preferences = refused_.get(); };
  }
  void TearDown() override {
    controller_.reset();
    UnsavedSettings::TearDown();
    refused_.reset();
  }
  [[nodiscard]] QString refusedPath() const { return refused_->filePath(); }
  void makeRoom() { ASSERT_TRUE(QFile::remove(blocker_)); }

  QString blocker_;
  std::unique_ptr<Preferences> refused_;
};

// A save the disk refuses, then a quit: the user is asked (try again or quit
// anyway, safe answer first) rather than losing the change without a word;
// trying again after room was made writes it and ends normally.
TEST_F(RefusedStore, AQuitWithSettingsNotWrittenAsksAndTryingAgainWritesThem) {
  auto& ctl = controller();
  changePort(7731);
  awaitTask(ctl.savePreferences());
  dialogAnswer = true;  // try again
  auto exiting = ctl.handleExit();
  ASSERT_TRUE(QTest::qWaitFor([this] { return dialogs.size() >= 2; }, 30000)) << "the quit did not ask";
  EXPECT_TRUE(exits.empty()) << "the process ended with the settings not written";
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("proxy off")}) << "the question came before the proxy was cleared";
  EXPECT_EQ(kernel_.destroys, 1);
  const QString& question = dialogs.front();
  EXPECT_TRUE(question.startsWith(AppLocalizations::messageForKey(QStringLiteral("settingsNotSavedTitle"))))
      << question.toStdString();
  EXPECT_TRUE(question.contains(refusedPath())) << "the question does not say which file";

  makeRoom();
  awaitTask(exiting);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(storedPort(refusedPath()), 7731);
}

// Settings nobody changed since they were loaded (a new installation's on a
// disk that refuses them) lose nothing: the quit asks nothing and ends as
// usual.
TEST_F(RefusedStore, AQuitWithNothingChangedSinceTheLoadAsksNothing) {
  replaceSettings(refused_->loadConfig().config);
  auto& ctl = controller();
  awaitTask(ctl.handleExit());
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(exits, std::vector<int>{0});
}

// Quitting anyway, with a window or headless (no one to ask): the failure is
// on standard error as an error and the process ends with code 1.
struct QuitCase {
  const char* name;
  bool serviceMode;
  std::size_t questions;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitAnyway : public RefusedStore, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitAnyway, EndsWithCodeOneAndSaysWhy) {
  const auto& c = GetParam();
  auto configured = configure;
  configure = [&c, configured](AppControllerOptions& options) {
    configured(options);
    options.serviceMode = c.serviceMode;
  };
  std::vector<QString> errors;
  commonPrint().setSink([&errors](const QString& line, LogLevel level) {
    if (level == LogLevel::error) errors.push_back(line);
  });
  auto& ctl = controller();
  changePort(7741);
  dialogAnswer = false;
  awaitTask(ctl.handleExit());
  commonPrint().setSink({});
  EXPECT_EQ(dialogs.size(), c.questions);
  EXPECT_EQ(exits, std::vector<int>{1}) << "a quit that lost the settings ended as a success";
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_TRUE(errors.front().contains(refusedPath())) << errors.front().toStdString();
  EXPECT_FALSE(storedPort(refusedPath()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Exit, QuitAnyway,
                         ::testing::Values(QuitCase{"window", false, 1}, QuitCase{"headless", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The notice of a refused save stays until the user closes it (long past a
// brief notice's time), and goes by itself once a later save lands; a refusal
// after it was closed is told again.
TEST_F(RefusedStore, AFailedSaveIsToldUntilReadOrUntilALaterSaveLands) {
  ManualTimers clock;
  MessageQueue shown(clock);
  globalState().setMessageQueue(&shown);
  auto& ctl = controller();
  const auto texts = [&shown] {
    std::vector<QString> out;
    for (const auto& message : shown.shownMessages().value()) out.push_back(message.text);
    return out;
  };
  const QString prefix = AppLocalizations::current().settingsNotSaved(QString()).left(20);

  changePort(7751);
  awaitTask(ctl.savePreferences());
  clock.advance(CommonMessage::kDefaultDuration * 20);
  ASSERT_EQ(texts().size(), 1U) << "the notice of a refused save went before it was read";
  EXPECT_TRUE(texts().front().startsWith(prefix)) << texts().front().toStdString();

  // Closed by the user: the next refusal is told again.
  shown.cancelMessage(shown.shownMessages().value().front().id);
  changePort(7752);
  awaitTask(ctl.savePreferences());
  ASSERT_EQ(texts().size(), 1U) << "a refusal after the notice was read was not told";

  // Room again: the next save lands and the notice goes.
  makeRoom();
  changePort(7753);
  awaitTask(ctl.savePreferences());
  EXPECT_TRUE(texts().empty()) << "the notice still says the settings are not saved";
  EXPECT_EQ(shown.queuedCount(), 0U);
  EXPECT_EQ(storedPort(refusedPath()), 7753);
  globalState().setMessageQueue(&queue_);
}

// ---- Clear Data during a long write ----

// A long settings write under way, a setting changed, Clear Data, and the
// settings save the change asked for coming while the clear waits for the
// write: once everything has ended, the file holds nothing of the old
// settings (a kill then leaves them cleared).
TEST_F(UnsavedSettings, NoSaveOfTheOldSettingsLandsAfterClearData) {
  auto& ctl = controller();
  Config config = globalState().config;
  config.scripts = {Script::create(QStringLiteral("kept"), QStringLiteral("const main = (c) => c;"))};
  replaceSettings(config);
  awaitTask(ctl.savePreferences());
  ASSERT_EQ(Preferences(storePath()).getConfig()->scripts.size(), 1U);

  holdWrites();
  changePort(7761);
  auto writing = ctl.savePreferences();
  ASSERT_TRUE(writerArrives());
  auto clearing = ctl.handleClear();
  // The debounced save of the change, coming while the clear waits.
  changePort(7762);
  auto later = ctl.savePreferences();
  held_->open();
  EXPECT_EQ(awaitTask(clearing), std::nullopt);
  awaitTask(writing);
  awaitTask(later);
  store_->waitForWrites();

  const auto stored = Preferences(storePath()).getConfig();
  if (stored) {
    EXPECT_TRUE(stored->scripts.empty()) << "the cleared script came back";
    EXPECT_TRUE(stored->profiles.empty()) << "the cleared profiles came back";
    EXPECT_NE(stored->patchKarvoConfig.mixedPort, 7762) << "the settings changed before the clear came back";
  }
  EXPECT_EQ(globalState().config, Config::freshInstall());
}

}  // namespace
