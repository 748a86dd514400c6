// A press of the power button with a profile whose override script fails: the
// script runs once for the press, and the start ends with its reason, told
// once, whatever set-up was under way when the press came.

#include <QRegularExpression>
#include <algorithm>

#include "common/detached.h"
#include "controller_ops/ops_fixture.h"
#include "l10n/app_localizations.h"
#include "models/script.h"
#include "providers/settings_cells.h"
#include "state/message_queue.h"

namespace {

constexpr int kScriptGuardMs = 30000;

// When the press comes.
enum class PressDuring {
  // The start-up's own set-up of the profile.
  startUpSetUp,
  // Nothing: the start-up's set-up has failed already.
  rest,
  // A set-up of the same profile that another change asked for.
  anotherSetUp,
};

struct ScriptStartCase {
  const char* name;
  PressDuring during;
  // The profile's reads (each followed by a run of its script) from the last
  // one before the press: the press's own, or the one it waited for.
  int reads;
};

void PrintTo(const ScriptStartCase& c, std::ostream* os) { *os << c.name; }

class ScriptStartE2E : public OpsE2E, public ::testing::WithParamInterface<ScriptStartCase> {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    Config config = settings();
    config.appSetting.autoRun = false;
    const Script script =
        Script::create(QStringLiteral("Broken"), QStringLiteral("function main(c) { throw new TypeError('no nodes'); }"));
    config.scripts = {script};
    config.profiles.front().overwrite.type = OverwriteType::script;
    config.profiles.front().overwrite.scriptOverwrite.scriptId = script.id;
    replaceSettings(config);
    globalState().setMessageQueue(&queue_);
    capturePrint();
  }
  void TearDown() override {
    if (recorder_) recorder_->release();
    globalState().setMessageQueue(nullptr);
    OpsE2E::TearDown();
  }

  // Every notice asked for since the test began, shown or waiting.
  [[nodiscard]] QStringList told() const {
    QStringList texts;
    const QString prefix = QStringLiteral("[APP] message: ");
    for (const auto& [line, level] : printed)
      if (line.startsWith(prefix)) texts << line.mid(prefix.size());
    return texts;
  }

  ManualTimers noticeClock_;
  MessageQueue queue_{noticeClock_};
};

TEST_P(ScriptStartE2E, RunsTheScriptOnceAndTellsItsReasonOnce) {
  makeOpsController();
  globalState().setAppController(controller_.get());
  std::optional<QCoro::Task<>> init;
  if (GetParam().during == PressDuring::startUpSetUp) {
    // The start-up's set-up waits in the kernel's read of the profile.
    recorder_->hold(ActionMethod::getConfig);
    init.emplace(controller_->init());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::getConfig) == 1; }, kScriptGuardMs));
  } else {
    awaitTask(controller_->init());
    ASSERT_EQ(told().size(), 1) << "the start-up's set-up tells its failure";
    printed.clear();
  }
  const int reads = recorder_->count(ActionMethod::getConfig);
  if (GetParam().during == PressDuring::anotherSetUp) {
    recorder_->hold(ActionMethod::getConfig);
    runDetached(controller_->applyProfile(true), QStringLiteral("Applying the profile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::getConfig) == reads + 1; }, kScriptGuardMs));
  }

  auto press = controller_->startProxy();
  QCoreApplication::processEvents();
  recorder_->release();
  const AppController::StartResult result = awaitTask(std::move(press));
  if (init) awaitTask(std::move(*init));

  EXPECT_FALSE(result.running);
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.failure->step, StartStep::profile);
  EXPECT_EQ(recorder_->count(ActionMethod::getConfig) - reads, GetParam().reads)
      << "the profile was read and its script run again for the same press";
  const QStringList notices = told();
  ASSERT_EQ(notices.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(notices.front().startsWith(AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted"))))
      << notices.front().toStdString();
  EXPECT_TRUE(notices.front().contains(QStringLiteral("TypeError: no nodes"))) << notices.front().toStdString();
  // One sentence: the script's words a clause inside it, and a full stop at its end.
  static const QRegularExpression nested(QStringLiteral("[(（][^)）]*[(（]"));
  EXPECT_FALSE(notices.front().contains(nested)) << notices.front().toStdString();
  EXPECT_TRUE(notices.front().endsWith(QLatin1Char('.')) && !notices.front().endsWith(QStringLiteral("..")))
      << notices.front().toStdString();
  EXPECT_EQ(controller_->runState(), ProxyRunState::stopped);
}

// The start-up's set-up runs a script that loops for ever; the profile then
// changes (the start-up's import, say), which overtakes it, and the power
// button is pressed. The overtaken run is stopped, not left to its time limit:
// the press runs the profile's script once and ends with its reason.
TEST_F(ScriptStartE2E, StopsTheScriptOfAnOvertakenSetUp) {
  Config config = globalState().config;
  Script& script = config.scripts.front();
  const QString failing = script.content;
  script.content = QStringLiteral("function main(c) { for (;;) {} }");
  replaceSettings(config);
  makeOpsController();
  globalState().setAppController(controller_.get());
  auto init = controller_->init();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::getConfig) == 1; }, kScriptGuardMs));

  config = globalState().config;
  config.scripts.front().content = failing;
  replaceSettings(config);
  runDetached(controller_->applyProfile(true), QStringLiteral("Applying the changed profile"));
  const AppController::StartResult result = awaitTask(controller_->startProxy());
  awaitTask(std::move(init));

  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.failure->step, StartStep::profile);
  EXPECT_TRUE(result.failure->reason().contains(QStringLiteral("TypeError: no nodes"))) << result.failure->reason().toStdString();
  const QString overtaken = QStringLiteral("[APP] an overtaken set-up ended: ");
  const auto ended = std::find_if(printed.begin(), printed.end(),
                                  [&](const auto& line) { return line.first.startsWith(overtaken); });
  ASSERT_NE(ended, printed.end());
  EXPECT_EQ(ended->first.mid(overtaken.size()), AppLocalizations::messageForKey(QStringLiteral("reason_scriptStopped")))
      << "the overtaken run went on to its time limit";
  const QStringList notices = told();
  ASSERT_EQ(notices.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(notices.front().contains(QStringLiteral("TypeError: no nodes"))) << notices.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Presses, ScriptStartE2E,
                         ::testing::Values(ScriptStartCase{"DuringTheStartUpsSetUp", PressDuring::startUpSetUp, 0},
                                           ScriptStartCase{"AtRest", PressDuring::rest, 1},
                                           ScriptStartCase{"DuringAnotherSetUp", PressDuring::anotherSetUp, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
