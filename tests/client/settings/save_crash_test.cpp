// The preference store is written whole on every save; a process killed at any
// point of a save must leave a file that holds either the old or the new settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <random>

#include "common/preferences.h"
#include "settings_documents.h"

namespace {

constexpr auto kChildVariable = "NORVALE_SETTINGS_SAVE_CHILD";
constexpr int kProfiles = 200;
constexpr int kKills = 20;

Config documentA() { return settingstest::largeConfig(kProfiles, 20, QStringLiteral("A")); }
Config documentB() { return settingstest::largeConfig(kProfiles, 20, QStringLiteral("B")); }

// The child: saves A and B in turn until it is killed (or its parent is gone).
bool runSaveChildIfAsked() {
  const char* path = std::getenv(kChildVariable);
  if (path == nullptr) return false;
  const Config a = documentA();
  const Config b = documentB();
  Preferences prefs(QString::fromLocal8Bit(path));
  const pid_t parent = ::getppid();
  bool announced = false;
  for (long round = 0; round < 100000 && ::getppid() == parent; ++round) {
    if (!prefs.saveConfig(round % 2 == 0 ? b : a)) ::_exit(3);
    if (!announced) {
      announced = ::write(STDOUT_FILENO, "ready\n", 6) == 6;
    }
  }
  ::_exit(0);
}

// Runs before main, so the child never starts the test runner.
[[maybe_unused]] const bool kChild = runSaveChildIfAsked();

TEST(SettingsReliability, KilledSavesLeaveTheOldOrTheNewDocument) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  const Config a = documentA();
  const Config b = documentB();
  QElapsedTimer saveTime;
  {
    Preferences prefs(path);
    ASSERT_TRUE(prefs.setString(QStringLiteral("token"), QStringLiteral("session")));
    saveTime.start();
    ASSERT_TRUE(prefs.saveConfig(a));
  }
  // Kill points spread over a few saves, so kills land inside saves of either document.
  const auto spanMs = static_cast<int>(4 * saveTime.elapsed() + 5);

  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(0, spanMs);
  int sawA = 0;
  int sawB = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=-*")});
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    while (!child.readAllStandardOutput().contains("ready")) {
      // A guard against a hang: a loaded machine may take long to start the child.
      ASSERT_TRUE(child.waitForReadyRead(180000)) << "child never saved; seed " << seed;
    }
    QThread::msleep(static_cast<unsigned long>(delayMs(random)));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));

    Preferences check(path);
    ASSERT_TRUE(check.isInit()) << "store unreadable after kill " << kill << "; seed " << seed;
    const auto config = check.getConfig();
    ASSERT_TRUE(config) << "settings lost after kill " << kill << "; seed " << seed;
    const bool isA = *config == a;
    const bool isB = *config == b;
    ASSERT_TRUE(isA || isB) << "mixed settings after kill " << kill << "; seed " << seed;
    (isA ? sawA : sawB)++;
    EXPECT_EQ(check.getString(QStringLiteral("token")), "session");
  }
  RecordProperty("documentA", sawA);
  RecordProperty("documentB", sawB);
}

}  // namespace
