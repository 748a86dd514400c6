// The preference store's writes on its writer thread: off the caller's
// thread, in order, newer saves carrying older ones, a clear dropping the saves
// queued before it, and nothing lost when the store goes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "../await_task.h"
#include "../write_gate.h"
#include "common/preferences.h"

namespace {

// Everything but the mixed port comes from a fresh install, so the port number alone tells which
// save a file or a reader holds.
Config withPort(int port) {
  Config config = Config::freshInstall();
  config.patchKarvoConfig.mixedPort = port;
  return config;
}

class PreferencesWriterTest : public ::testing::Test {
 protected:
  [[nodiscard]] QString path() const { return dir_.filePath(QStringLiteral("shared_preferences.json")); }
  // Reads through a second store opened on the same path instead of asking the store under test.
  // An empty result means that this second store found no settings.
  [[nodiscard]] std::optional<int> storedPort() const {
    const auto config = Preferences(path()).getConfig();
    if (!config) return std::nullopt;
    return config->patchKarvoConfig.mixedPort;
  }
  // Raw content, with no store in between. A file that cannot be opened gives an empty array, so a
  // check that some text is absent also passes while there is no file yet.
  [[nodiscard]] QByteArray fileBytes() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

using Kind = Preferences::SaveOutcome::Kind;

TEST_F(PreferencesWriterTest, ASaveIsWrittenOnTheWriterThreadWhileTheCallerGoesOn) {
  Preferences prefs(path());
  WriteGate gate;
  prefs.setWriteHook([&gate] { gate.pass(); });

  auto saving = prefs.saveConfigInBackground(withPort(7101));
  // The call came back while the write is held: the caller did not wait for it.
  gate.awaitArrivals(1);
  // The writer is still held in the gate at this point, so the task cannot have ended, and the
  // bytes of 7101 cannot be in the file: the hook runs before they are written.
  EXPECT_FALSE(saving.isReady());
  EXPECT_NE(gate.threads().front(), QThread::currentThread()) << "the write runs away from the caller's thread";
  EXPECT_FALSE(fileBytes().contains("7101"));

  gate.open();
  EXPECT_EQ(awaitTask(saving).kind, Kind::written);
  EXPECT_EQ(storedPort(), 7101);
  // The same settings again: nothing to write.
  EXPECT_EQ(awaitTask(prefs.saveConfigInBackground(withPort(7101))).kind, Kind::unchanged);
}

TEST_F(PreferencesWriterTest, QuickSavesEndWithTheLatestAndTheOnesBetweenAreDropped) {
  Preferences prefs(path());
  WriteGate gate;
  prefs.setWriteHook([&gate] { gate.pass(); });

  auto first = prefs.saveConfigInBackground(withPort(7201));
  // Without this wait the first save might still be queued when the next ones come, and could then
  // be superseded itself instead of ending as written.
  gate.awaitArrivals(1);
  // Asked for while the first is being written.
  auto second = prefs.saveConfigInBackground(withPort(7202));
  auto third = prefs.saveConfigInBackground(withPort(7203));
  gate.open();
  EXPECT_EQ(awaitTask(first).kind, Kind::written);
  EXPECT_EQ(awaitTask(second).kind, Kind::superseded) << "the newer save carries it";
  EXPECT_EQ(awaitTask(third).kind, Kind::written);
  // The gate keeps one entry for each arrival. Saves 7201 and 7203 pass through it, while 7202 is
  // dropped before its write starts.
  EXPECT_EQ(gate.threads().size(), 2U) << "two writes, not three";
  EXPECT_EQ(storedPort(), 7203) << "the file ends with the latest settings";
  EXPECT_EQ(Preferences(path()).loadConfig().config, withPort(7203));
}

TEST_F(PreferencesWriterTest, AClearDropsTheSavesQueuedBeforeItButNotThoseAfter) {
  Preferences prefs(path());
  // Stored before the hook is set, so this write is neither held by the gate nor counted as the
  // arrival awaited below.
  ASSERT_TRUE(prefs.setString(QStringLiteral("token"), QStringLiteral("abc")));
  WriteGate gate;
  prefs.setWriteHook([&gate] { gate.pass(); });

  auto running = prefs.saveConfigInBackground(withPort(7301));
  // Makes sure 7301 is under way, so that the clear meets one running write and one queued save,
  // which must end differently.
  gate.awaitArrivals(1);
  auto queued = prefs.saveConfigInBackground(withPort(7302));
  auto clearing = prefs.clearPreferencesInBackground();
  gate.open();
  EXPECT_EQ(awaitTask(running).kind, Kind::written) << "a write under way ends";
  EXPECT_EQ(awaitTask(queued).kind, Kind::superseded) << "a save queued before the clear is dropped";
  EXPECT_TRUE(awaitTask(clearing));
  // An exact match of the bytes shows that both the token and 7301, which was written just before
  // the clear, are gone.
  EXPECT_EQ(fileBytes(), "{}") << "nothing of the old settings comes back";
  EXPECT_FALSE(prefs.getString(QStringLiteral("token")));

  EXPECT_EQ(awaitTask(prefs.saveConfigInBackground(withPort(7303))).kind, Kind::written);
  EXPECT_EQ(storedPort(), 7303) << "a save after the clear is kept";
}

TEST_F(PreferencesWriterTest, TheStoreWaitsForItsWritesBeforeItGoes) {
  // Held by pointer so that the test picks the moment of destruction with reset().
  auto prefs = std::make_unique<Preferences>(path());
  WriteGate gate;
  prefs->setWriteHook([&gate] { gate.pass(); });
  // Not awaited before the store goes.
  auto saving = prefs->saveConfigInBackground(withPort(7401));
  gate.awaitArrivals(1);
  std::atomic<bool> going{false};
  // Destroying the store blocks this thread until the held write ends, so another thread has to
  // open the gate. Opening it here after reset() would never be reached.
  std::thread opener([&] {
    while (!going) std::this_thread::yield();
    gate.open();
  });
  // Set right before reset(), to keep the write held for as long as possible.
  going = true;
  prefs.reset();
  opener.join();
  // The raw bytes are checked before storedPort(), because opening another store on the file may
  // itself wait for pending writes and would hide a destructor that did not wait.
  EXPECT_TRUE(fileBytes().contains("7401")) << "the write ended before the store went";
  EXPECT_EQ(storedPort(), 7401);
  // Its task still ends, touching nothing of the store that went.
  EXPECT_EQ(awaitTask(saving).kind, Kind::written);
}

TEST_F(PreferencesWriterTest, ANewStoreOnTheFileReadsWhatTheOtherStillHadToWrite) {
  Preferences prefs(path());
  WriteGate gate;
  prefs.setWriteHook([&gate] { gate.pass(); });
  auto saving = prefs.saveConfigInBackground(withPort(7501));
  gate.awaitArrivals(1);
  std::atomic<bool> reading{false};
  std::thread opener([&] {
    while (!reading) std::this_thread::yield();
    gate.open();
  });
  reading = true;
  // This read waits for the other store's held write, so the gate must be opened from the second
  // thread, as in the test above.
  const auto config = Preferences(path()).getConfig();
  opener.join();
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->patchKarvoConfig.mixedPort, 7501);
  EXPECT_EQ(awaitTask(saving).kind, Kind::written);
}

TEST_F(PreferencesWriterTest, APlainKeyIsAnsweredAtOnceAndWrittenAfterTheSavesBeforeIt) {
  Preferences prefs(path());
  // No gate here: setString below waits on this thread for the save, and a closed gate would leave
  // nobody to open it.
  auto saving = prefs.saveConfigInBackground(withPort(7601));
  // Waits for the save before it, then is written after it.
  ASSERT_TRUE(prefs.setString(QStringLiteral("token"), QStringLiteral("abc")));
  EXPECT_EQ(prefs.getString(QStringLiteral("token")), "abc");
  EXPECT_EQ(awaitTask(saving).kind, Kind::written);
  // A fresh store must find both values, which shows that writing the token kept the settings
  // saved before it.
  Preferences reread(path());
  EXPECT_EQ(reread.getString(QStringLiteral("token")), "abc");
  EXPECT_EQ(reread.getConfig()->patchKarvoConfig.mixedPort, 7601);
}

}  // namespace
