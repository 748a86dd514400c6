// Operations that need no kernel: hot keys, log export, the update check and
// the settings toggles.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "common/app_path.h"
#include "common/completer.h"
#include "common/debouncer.h"
#include "common/picker.h"
#include "common/preferences.h"
#include "controller/app_controller.h"
#include "controller/hot_keys.h"
#include "controller/local_address.h"
#include "controller/log_export.h"
#include "account/accel_host.h"
#include "controller/operation_hooks.h"
#include "controller/toggles.h"
#include "controller/update_check.h"
#include "controller_ops/ops_fixture.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

namespace {

// Gives each test its own temporary home, default settings, preferences store and controller.
// Every save dialog is answered from `answers`, which the test and the scripted dialogs share, so
// a test can change the next answer after set-up.
class SmallOps : public ::testing::Test {
 protected:
  // The environment comes first, because the preferences path is asked for under it; under the XDG
  // rules an inherited XDG_DATA_HOME would win over HOME. Settings are put back to a fresh install
  // before the controller is built on them.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    globalState().useDefaults();
    globalState().appState = AppState{};
    replaceSettings(Config::freshInstall());
    store_ = std::make_unique<Preferences>(appPath().sharedPreferencesPath());
    AppControllerOptions options;
    // The controller gets a plain pointer and does not own the store, so `store_` has to outlive
    // it; TearDown resets the controller while the store is still there.
    options.preferences = store_.get();
    controller_ = std::make_unique<AppController>(std::move(options));
    picker().setDialogs(std::make_unique<ScriptedPickerDialogs>(answers));
  }
  // The picker and the debouncer are reached through global functions and outlast the fixture. The
  // scripted dialogs are taken out and calls waiting under kOpsTags are cancelled, so nothing left
  // by one test runs in the next.
  void TearDown() override {
    picker().setDialogs(nullptr);
    controller_.reset();
    for (auto tag : kOpsTags) debouncer().cancel(tag);
  }

  // Declared first, so it is destroyed last: the folder is removed after the store whose path lies
  // in it.
  QTemporaryDir home_;
  std::unique_ptr<Preferences> store_;
  std::unique_ptr<AppController> controller_;
  std::shared_ptr<DialogAnswers> answers = std::make_shared<DialogAnswers>();
};

// A key of std::nullopt makes an entry for an action that has no key bound.
HotKeyAction binding(HotAction action, std::optional<std::int64_t> key, std::set<KeyboardModifier> modifiers = {}) {
  return HotKeyAction{action, key, std::move(modifiers)};
}

// The list goes from start:4 to start:4, mode:5, then start:6, mode:5, and ends as start:6 with
// mode unbound. Comparing whole vectors checks the order as well as the entries.
TEST_F(SmallOps, HotKeyBindingsKeepOnePerActionAtTheFirstPosition) {
  hotKeyActionsProvider().set({});
  const auto ctrl = std::set{KeyboardModifier::control};
  updateOrAddHotKeyAction(binding(HotAction::start, 4, ctrl));
  updateOrAddHotKeyAction(binding(HotAction::mode, 5, ctrl));
  updateOrAddHotKeyAction(binding(HotAction::start, 6, ctrl));  // rebinding keeps the position
  updateOrAddHotKeyAction(binding(HotAction::mode, std::nullopt));  // removing keeps an empty entry
  EXPECT_EQ(hotKeyActionsProvider().value(),
            (std::vector{binding(HotAction::start, 6, ctrl), binding(HotAction::mode, std::nullopt)}));
}

// Each registration is held open by a completer until the test finishes it, so later updates
// arrive while one is running. The lists differ in length alone, which is how `registered` tells
// them apart.
TEST_F(SmallOps, OverlappingHotKeyRegistrationsRunOneAtATimeWithTheNewestList) {
  std::vector<Completer<bool>> pending;
  std::vector<std::size_t> registered;
  int running = 0;
  int mostAtOnce = 0;
  HotKeyRegistrar registrar([&](std::vector<HotKeyAction> list) -> QCoro::Task<> {
    ++running;
    mostAtOnce = std::max(mostAtOnce, running);
    registered.push_back(list.size());
    Completer<bool> done;
    // The stored copy and `done` share one state, so completing `pending.back()` resumes the
    // coroutine waiting on the next line.
    pending.push_back(done);
    co_await done.future();
    --running;
  });
  const auto list = [](std::size_t n) { return std::vector<HotKeyAction>(n, binding(HotAction::tun, 1)); };
  registrar.update(list(1));
  registrar.update(list(2));
  registrar.update(list(3));
  // The first update reaches the callback at once, without the event loop. Lists 2 and 3 arrive
  // while it is suspended, and 3 takes the place of 2.
  EXPECT_EQ(registered, std::vector<std::size_t>{1});
  pending.back().complete(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return registered.size() == 2; }, 2000));
  EXPECT_EQ(registered.back(), 3U) << "only the newest waiting list is registered";
  // By now this is the second registration's completer. Without completing it the registrar would
  // stay running and the wait below would time out.
  pending.back().complete(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !registrar.isRunning(); }, 2000));
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_EQ(registered.size(), 2U);
}

// A line break belongs between entries, not after the last. One inside a payload is kept as it is,
// so the two entries of the last case fill three lines of the file.
TEST_F(SmallOps, LogExportWritesOneLinePerEntryWithoutATrailingBreak) {
  const Log first{LogLevel::info, QStringLiteral("started"), QStringLiteral("2024-05-07 10:00:00")};
  const Log second{LogLevel::warning, QStringLiteral("two\nlines"), QStringLiteral("2024-05-07 10:00:01")};
  struct Case {
    std::vector<Log> logs;
    QByteArray expected;
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{first}, "Log(logLevel: LogLevel.info, payload: started, dateTime: 2024-05-07 10:00:00)"},
      {{first, second},
       "Log(logLevel: LogLevel.info, payload: started, dateTime: 2024-05-07 10:00:00)\n"
       "Log(logLevel: LogLevel.warning, payload: two\nlines, dateTime: 2024-05-07 10:00:01)"},
  };
  // Nothing in the test creates the `out` folder, yet the first export has to succeed. All cases
  // use the same target, so each export must replace the earlier text rather than append to it.
  const QString target = home_.filePath(QStringLiteral("out/logs.log"));
  for (const auto& c : cases) {
    logsProvider().set(FixedList<Log>(1000, c.logs));
    answers->save = target;
    EXPECT_TRUE(awaitTask(exportLogs()));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.expected);
  }
  // Cancelled: nothing written, the old file untouched.
  logsProvider().set(FixedList<Log>(1000, {second}));
  // An empty answer stands for a cancelled dialog. The log now holds `second` alone while the file
  // still has both entries, so an unwanted write would show in the comparison.
  answers->save.reset();
  EXPECT_FALSE(awaitTask(exportLogs()));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), cases.back().expected);
}

// The host and path must survive, so the line stays useful, while the user info, query and
// fragment must be gone. Just the exported bytes are checked, so the cut may happen in addLog or
// in the export.
TEST_F(SmallOps, ExportedKernelLinesCarryNoSubscriptionTokens) {
  logsProvider().set(FixedList<Log>(1000));
  logsProvider().addLog(Log{LogLevel::info, QStringLiteral("fetch https://user:pw@sub.example/p?token=abc#x done"),
                            QStringLiteral("2024-05-07 10:00:00")});
  answers->save = home_.filePath(QStringLiteral("cut.log"));
  ASSERT_TRUE(awaitTask(exportLogs()));
  QFile file(*answers->save);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("sub.example/p")) << text.toStdString();
  for (const char* secret : {"token=abc", "user:pw", "#x"}) EXPECT_FALSE(text.contains(secret)) << secret;
}

// Stands in for the update dialogs: it writes down what would be shown and answers at once, so no
// window or user is needed.
class RecordingUpdateDialogs final : public UpdateDialogs {
 public:
  QCoro::Task<std::optional<bool>> showUpdateDialog(bool required, QString latestVersion, QString) override {
    shown.push_back((required ? QStringLiteral("required ") : QStringLiteral("update ")) + latestVersion);
    co_return answer;
  }
  QCoro::Task<> showCheckResultDialog(bool failed) override {
    shown.push_back(failed ? QStringLiteral("failed") : QStringLiteral("latest"));
    co_return;
  }
  // True accepts the download, false cancels it, and std::nullopt is a dialog closed without a
  // choice.
  std::optional<bool> answer;
  std::vector<QString> shown;
};

// Each row pairs a check result and an answer with the dialogs and addresses expected. An address
// is opened when the answer is true and the address is http or https; the file: address still
// shows its dialog but is not opened.
TEST_F(SmallOps, UpdateResultsShowTheRightDialogAndOnlyADownloadOpensItsAddress) {
  const UpdateCheckResult newer{true, false, QStringLiteral("1.3.0"), QStringLiteral("notes"),
                                QStringLiteral("https://example.invalid/get")};
  UpdateCheckResult required = newer;
  required.forced = true;
  UpdateCheckResult unsafe = newer;
  unsafe.downloadUrl = QStringLiteral("file:///tmp/x.exe");
  // A default result means the check worked and found nothing newer. That differs from
  // std::nullopt in the table, which is a check that failed.
  const UpdateCheckResult none{};
  struct Case {
    const char* name;
    std::optional<UpdateCheckResult> result;
    // False is the start-up check, which stays silent when there is no update or the check failed;
    // true tells the user either outcome. A newer version is shown in both cases.
    bool handleError;
    std::optional<bool> answer;
    std::vector<QString> shown;
    std::vector<QString> opened;
  };
  const std::vector<Case> cases{
      {"download", newer, false, true, {QStringLiteral("update 1.3.0")}, {newer.downloadUrl}},
      {"cancel", newer, false, false, {QStringLiteral("update 1.3.0")}, {}},
      {"dismissed", newer, true, std::nullopt, {QStringLiteral("update 1.3.0")}, {}},
      {"required", required, false, true, {QStringLiteral("required 1.3.0")}, {newer.downloadUrl}},
      {"not http", unsafe, false, true, {QStringLiteral("update 1.3.0")}, {}},
      {"latest, start-up", none, false, true, {}, {}},
      {"latest, manual", none, true, true, {QStringLiteral("latest")}, {}},
      {"failed, start-up", std::nullopt, false, true, {}, {}},
      {"failed, manual", std::nullopt, true, true, {QStringLiteral("failed")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialogs = std::make_shared<RecordingUpdateDialogs>();
    dialogs->answer = c.answer;
    std::vector<QString> opened;
    UpdateCheckOperations check(*controller_, {.dialogs = dialogs,
                                               .openUrl = [&](const QString& url) { opened.push_back(url); }});
    awaitTask(check.checkUpdateResultHandle(c.result, c.handleError));
    // Lets work queued by the handler run first, so an address opened late is still counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->shown, c.shown);
    EXPECT_EQ(opened, c.opened);
  }
}

TEST_F(SmallOps, AFailedCheckSaysItFailedNotThatTheVersionIsTheLatest) {
  const auto& texts = AppLocalizations::current();
  EXPECT_EQ(checkResultTexts(true).message, texts.checkUpdateFailed());
  EXPECT_NE(checkResultTexts(true).message, texts.checkUpdateError());
  // Compares with the literal Chinese text, so this line depends on Chinese being the language in
  // force; the test loads none itself.
  EXPECT_EQ(checkResultTexts(false).message, QStringLiteral("已是最新版本"));
}

TEST_F(SmallOps, TheStartUpCheckAsksOnlyWhenTheSettingIsOn) {
  for (const bool enabled : {false, true}) {
    auto settings = appSettingProvider().value();
    settings.autoCheckUpdate = enabled;
    appSettingProvider().set(settings);
    int asked = 0;
    auto dialogs = std::make_shared<RecordingUpdateDialogs>();
    // The injected checker counts its calls and keeps the network out of the test. It reports a
    // newer version, so a check that does run must show exactly one dialog, which the unset answer
    // then dismisses.
    UpdateCheckOperations check(*controller_,
                                {.checker = [&]() -> QCoro::Task<std::optional<UpdateCheckResult>> {
                                   ++asked;
                                   co_return UpdateCheckResult{true, false, QStringLiteral("2.0.0"), {}, {}};
                                 },
                                 .dialogs = dialogs});
    awaitTask(check.autoCheckUpdate());
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, enabled ? 1 : 0);
    EXPECT_EQ(dialogs->shown.size(), enabled ? 1U : 0U);
  }
}

// Three mode changes go once round the cycle and end where they began, so the final comparison
// expects the old mode and just three flipped flags. Comparing the whole Config catches a toggle
// that touches any other setting.
TEST_F(SmallOps, TogglesFlipOneSettingAndTheModeCycles) {
  EXPECT_EQ(nextMode(Mode::rule), Mode::global);
  EXPECT_EQ(nextMode(Mode::global), Mode::direct);
  EXPECT_EQ(nextMode(Mode::direct), Mode::rule);

  const Config before = globalState().config;
  for (int i = 0; i < 3; ++i) updateMode();
  EXPECT_EQ(patchKarvoConfigProvider().value().mode, before.patchKarvoConfig.mode);
  updateTun();
  updateSystemProxy();
  updateAutoLaunch();
  Config expected = before;
  expected.patchKarvoConfig.tun.enable = !before.patchKarvoConfig.tun.enable;
  expected.networkProps.systemProxy = !before.networkProps.systemProxy;
  expected.appSetting.autoLaunch = !before.appSetting.autoLaunch;
  EXPECT_EQ(globalState().config, expected) << "nothing else changes";
}

// The old address is cleared at once, before the wait, so a stale one is not shown meanwhile. The
// lookup is due at 300 ms on the manual clock: at 299 ms the value must still be empty, and one
// more millisecond brings the new address.
TEST_F(SmallOps, TheLocalAddressIsUnknownWhileTheNetworkSettles) {
  ManualTimers clock;
  localIpProvider().set(QStringLiteral("10.0.0.2"));
  auto update = updateLocalIp({.timers = &clock, .lookup = [] { return QStringLiteral("192.168.1.7"); }});
  EXPECT_EQ(localIpProvider().value(), std::nullopt);
  clock.advance(std::chrono::milliseconds(299));
  QCoreApplication::processEvents();
  EXPECT_EQ(localIpProvider().value(), std::nullopt);
  clock.advance(std::chrono::milliseconds(1));
  awaitTask(update);
  EXPECT_EQ(localIpProvider().value(), QStringLiteral("192.168.1.7"));
}

// The order matters: install fills the options before the controller is made from them, and bind
// needs the finished controller. The checks on the options come before they are moved away.
TEST_F(SmallOps, OperationHooksFillTheStartUpHooksAndServeTheAccountHostWhileTheyLive) {
  {
    OperationHooks hooks;
    AppControllerOptions options;
    options.preferences = store_.get();
    hooks.install(options);
    EXPECT_TRUE(options.addProfileFormURL && options.updateProfileWithLatestUrl && options.autoCheckUpdate);
    AppController controller(std::move(options));
    hooks.bind(controller);
    ASSERT_NE(accelHost(), nullptr);
    EXPECT_EQ(accelHost()->profiles(), profilesProvider().value());
  }
  // Leaving the block destroys the controller first and the hooks after it; by then the account
  // host must be withdrawn, or callers would reach an object that is gone.
  EXPECT_EQ(accelHost(), nullptr);
}

}  // namespace
