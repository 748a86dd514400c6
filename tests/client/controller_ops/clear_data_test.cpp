// Clearing the data while the kernel is being set up: the client ends in one
// consistent state, as a new installation stands (settings at their defaults,
// no profile files, config.yaml as the defaults write it and the kernel set up
// with it), and no set-up of the former profile writes or fails afterwards.

#include "controller_ops/ops_fixture.h"

#include "common/detached.h"
#include "controller/clear_data.h"
#include "state/message_queue.h"

namespace {

using namespace std::chrono_literals;

class ClearDataE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    globalState().setMessageQueue(&queue);
    scope.watch(queue.shownMessages(), [this](const std::vector<CommonMessage>& shown) {
      for (const auto& message : shown) told << message.text;
    });
  }
  void TearDown() override {
    globalState().setMessageQueue(nullptr);
    OpsE2E::TearDown();
  }

  static QByteArray configBytes() {
    QFile file(appPath().configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // Clears the data while `running` runs, then checks what the user finds.
  void clearWhile(const std::function<void(AppController&)>& running) {
    start();
    ASSERT_TRUE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p1"))));
    running(*controller_);

    awaitTask(clearAllData(*controller_));
    // What the user finds as soon as the data is cleared.
    const QByteArray cleared = configBytes();
    EXPECT_NE(cleared, "<missing>") << "config.yaml is not what the settings in use write";
    EXPECT_FALSE(cleared.contains("proxies")) << cleared.toStdString();
    ASSERT_TRUE(globalState().appliedSetupState.has_value());
    EXPECT_EQ(globalState().appliedSetupState->profileId, std::nullopt) << "the kernel still runs the former profile";
    EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p1"))));
    EXPECT_EQ(globalState().config, Config::freshInstall());

    // The set-ups that the change asked for run, and change nothing.
    const int setUps = recorder_->count(ActionMethod::setupConfig);
    for (int i = 0; i < 5; ++i) advance(2s);
    ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 20000));
    EXPECT_EQ(configBytes(), cleared);
    EXPECT_EQ(recorder_->count(ActionMethod::setupConfig), setUps);
    EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p1")))) << "a profile file came back";
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
  }

  MessageQueue queue{eventLoopTimers()};
  cells::Scope scope;
  QStringList told;
};

TEST_F(ClearDataE2E, ClearingWhileTheCurrentProfileIsSetUpEndsAsANewInstallation) {
  clearWhile([](AppController& controller) {
    // A refreshed profile: its set-up is a real one.
    Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
    p1.lastUpdateDate = DateTime::now();
    profilesProvider().setProfile(p1);
    runDetached(controller.applyProfile(false), QStringLiteral("apply"));
  });
}

TEST_F(ClearDataE2E, ClearingAtRestEndsAsANewInstallation) {
  clearWhile([](AppController&) {});
}

}  // namespace
