/*
 * Exercises how install links are recognised, handed to a listener and passed between two
 * processes of the client. The first two tests check plain rules on strings; the fixture then
 * takes the shared link objects through listening, destroying and listening again. The last pair
 * starts this same test program as a second process, whose only test should end inside
 * window().init. Because the link objects outlive a single test, the fixture empties them before
 * each test and detaches them after it.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "await_task.h"
#include "common/app_links.h"
#include "common/link_manager.h"
#include "common/print.h"
#include "common/single_instance.h"
#include "common/window.h"
#include "system/temp_home.h"

namespace {

const QString kSubscription = QStringLiteral("https://sub.example.com/s?token=abc&flag=1");
// The address is encoded as a whole so that its own ? and & are not taken for parts of the outer
// link: "&flag=1" travels as "%26flag%3D1" and stays inside the url parameter.
const QString kLink = QStringLiteral("karvo://install-config?url=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(kSubscription));

TEST(AppLinkRule, InstallConfigTable) {
  struct Case {
    const char* name;
    QString link;
    std::optional<QString> url;
  };
  const Case cases[] = {
      {"karvo link", kLink, kSubscription},
      {"any scheme", QStringLiteral("norvale://install-config?url=https%3A%2F%2Fa.example%2Fx"),
       QStringLiteral("https://a.example/x")},
      {"no url parameter", QStringLiteral("karvo://install-config?name=x"), std::nullopt},
      {"other host", QStringLiteral("karvo://other?url=https%3A%2F%2Fa.example"), std::nullopt},
      {"not a link", QStringLiteral("::"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkManager::installConfigUrl(c.link), c.url) << c.name;
}

TEST(AppLinkRule, LinksAmongTheArguments) {
  EXPECT_EQ(AppLinks::linksFromArguments({QStringLiteral("/opt/norvale"), QStringLiteral("--service"), kLink,
                                          QStringLiteral("https://a.example/"), QStringLiteral("KarvoMeta://x")}),
            (QStringList{kLink, QStringLiteral("KarvoMeta://x")}));
}

class LinkManagerTest : public ::testing::Test {
 protected:
  // Links left waiting by an earlier test are dropped first; otherwise this test's listener would
  // get them and installs_ would count them.
  void SetUp() override {
    (void)appLinks().takePending();
    commonPrint().setSink([this](const QString& line, LogLevel) { lines_ << line; });
  }
  // The listener and the sink both capture this, so both must be gone before the fixture is
  // destroyed.
  void TearDown() override {
    linkManager().destroy();
    commonPrint().setSink({});
  }
  QStringList lines_;
  QStringList installs_;
};

TEST_F(LinkManagerTest, InstallLinksReachTheCallbackOthersOnlyLog) {
  // A link that came before anyone listened waits for the listener.
  appLinks().deliver(kLink);
  // Listening logs its own line before the waiting link is handed over, which is why that line
  // comes first in lines_.
  linkManager().initAppLinksListen([this](const QString& url) { installs_ << url; });
  appLinks().deliver(QStringLiteral("karvo://install-config"));
  appLinks().deliver(QStringLiteral("karvo://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd"));
  EXPECT_EQ(installs_, QStringList{kSubscription});
  // The subscription address and its token never reach the log.
  EXPECT_EQ(lines_.mid(0, 3), (QStringList{QStringLiteral("[APP] initAppLinksListen"),
                                           QStringLiteral("[APP] onAppLink: karvo://install-config"),
                                           QStringLiteral("[APP] onAppLink: karvo://install-config")}));
  for (const auto& line : lines_) EXPECT_FALSE(line.contains(QStringLiteral("token"))) << line.toStdString();

  // With the listener gone the next link waits again, so installs_ stays at 1 until the new
  // listener raises it to 2.
  linkManager().destroy();
  appLinks().deliver(kLink);
  EXPECT_EQ(installs_.size(), 1);
  // A new listener gets what arrived in between.
  linkManager().initAppLinksListen([this](const QString& url) { installs_ << url; });
  EXPECT_EQ(installs_.size(), 2);
}

// A second start, with a link or without, asks the running client for its
// window, hands its link over and ends with code 0.
TEST(SingleInstance, ASecondStartAsksForTheWindowHandsItsLinkOverAndExits) {
  // The lock must be held and listening before the child starts, or the child could take it and
  // run on to its exit code 3.
  ASSERT_TRUE(singleInstanceLock().acquire());
  ASSERT_TRUE(singleInstanceLock().listenForLinks());
  for (const QStringList& links : {QStringList{kLink}, QStringList{}}) {
    SCOPED_TRACE(links.isEmpty() ? "without a link" : "with a link");
    QStringList received;
    int asked = 0;
    const auto receiving = QObject::connect(&singleInstanceLock(), &SingleInstanceLock::linkReceived,
                                            [&](const QString& l) { received << l; });
    const auto asking = QObject::connect(&singleInstanceLock(), &SingleInstanceLock::showAsked, [&] { ++asked; });

    QProcess second;
    // The child runs its one test whatever shard of the program this process is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    second.setProcessEnvironment(environment);
    second.setProgram(QCoreApplication::applicationFilePath());
    // The link follows the test flags as an ordinary argument; in the second round links is empty
    // and nothing is added.
    second.setArguments(QStringList{QStringLiteral("--gtest_also_run_disabled_tests"),
                                    QStringLiteral("--gtest_filter=SecondStart.DISABLED_TakesNoLock")} +
                        links);
    second.start();
    ASSERT_TRUE(second.waitForStarted());
    // This wait keeps handling events, so this process can respond to the child while the child is
    // still running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
    // The child may have ended before its request is handled here, so the count gets a wait of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000)) << "the window was not asked for";
    EXPECT_EQ(received, links);
    // The child never got past the lock.
    EXPECT_FALSE(second.readAllStandardOutput().contains("reached past the lock"));
    EXPECT_TRUE(QFile::exists(appPath().lockFilePath()));
    // The lambdas refer to received and asked, which end with this round, while the lock object
    // lives on.
    QObject::disconnect(receiving);
    QObject::disconnect(asking);
  }
}

// Run only as the child of the test above, in the same home directory.
TEST(SecondStart, DISABLED_TakesNoLock) {
  awaitTask(window().init(WindowProps{}));
  std::puts("reached past the lock");
  // Code 3 differs from the expected 0, and std::exit flushes the line above into the parent's
  // pipe, so the parent sees both signs.
  std::exit(3);
}

}  // namespace
