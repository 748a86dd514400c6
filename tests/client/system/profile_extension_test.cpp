/*
 * Checks how a profile's configuration gets to disk: the download, the kernel's check, the write,
 * and the label and quota taken from the response headers. Requests go to a local server that
 * chooses its answer by path, and a fake check refuses any content containing "invalid". The
 * profiles built by the fixture share one id and so one file, which the tests read back after each
 * step. The fixture removes the profiles folder before each test, so that file is missing at the
 * start.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "await_task.h"
#include "common/app_path.h"
#include "common/profile_extension.h"
#include "common/request.h"
#include "fake_http_server.h"
#include "system/temp_home.h"

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, a difference the getFile
// test depends on.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The kernel's check: refuses configurations that say so.
QCoro::Task<QString> fakeKernelCheck(QByteArray bytes) {
  // An empty answer means the configuration is accepted; any other text becomes the message of the
  // ProfileValidationError.
  co_return bytes.contains("invalid") ? QStringLiteral("yaml: line 1: did not find expected key") : QString();
}

class ProfileExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The validator belongs to the whole process, so it is set for each test and taken out again
    // in TearDown.
    ProfileExtension::setValidator(fakeKernelCheck);
    QDir(appPath().profilesPath()).removeRecursively();
  }
  void TearDown() override { ProfileExtension::setValidator({}); }

  Profile subscription(const QString& path, std::optional<QString> label = std::nullopt) {
    Profile p;
    p.id = QStringLiteral("1714557600123");
    p.label = std::move(label);
    p.url = host_.url(path).toString();
    // The former quota is non-zero so that the table can tell values replaced by the headers, or
    // by zeros, from values left alone.
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    return p;
  }
  QString file() const { return appPath().getProfilePath(QStringLiteral("1714557600123")); }
  void writeFile(const QByteArray& bytes) const {
    // SetUp removed the folder, and opening a file does not create the folders above it.
    QDir().mkpath(appPath().profilesPath());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // The caller names E, and T follows from the task. Only E is caught, so a call checks the kind
  // of error as well as its text.
  template <class E, class T>
  std::string failure(QCoro::Task<T> task) {
    try {
      (void)awaitTask(std::move(task));
    } catch (const E& e) {
      return e.what();
    }
    return "no error";
  }

  // Paths are matched by their beginning, so "/named" and "/named?token=1" get the same answer.
  // Anything unmatched, such as "/missing", gets a 404.
  fake::HttpServer host_{[](const fake::Request& r) {
    if (r.target.startsWith("/plain")) return fake::text("proxies: []\n");
    if (r.target.startsWith("/named"))
      return fake::Response{200,
                            {{"Content-Disposition", "attachment; filename*=UTF-8''My%20Sub.yaml"},
                             {"subscription-userinfo", "upload=10; download=20; total=30; expire=40"}},
                            "proxies: [a]\n"};
    if (r.target.startsWith("/invalid")) return fake::text("invalid: [");
    return fake::text("gone", 404);
  }};
};

// The label is the profile's own if it has one, then the file name from the header, then the id.
// The quota header "upload=10; download=20; total=30; expire=40" becomes {10, 20, 30, 40}.
TEST_F(ProfileExtensionTest, UpdateTakesLabelAndQuotaFromTheHeaders) {
  struct Case {
    const char* name;
    const char* path;
    std::optional<QString> label;
    QString expectedLabel;
    SubscriptionInfo expectedInfo;
    QByteArray expectedFile;
  };
  const Case cases[] = {
      {"disposition names the profile", "/named?token=1", std::nullopt, QStringLiteral("My Sub.yaml"),
       SubscriptionInfo{10, 20, 30, 40}, "proxies: [a]\n"},
      {"an own label stays", "/named", QStringLiteral("Mine"), QStringLiteral("Mine"), SubscriptionInfo{10, 20, 30, 40},
       "proxies: [a]\n"},
      // Without the header the former quota is replaced by zeros; without any name the id is the label.
      {"no headers", "/plain", std::nullopt, QStringLiteral("1714557600123"), SubscriptionInfo{}, "proxies: []\n"},
  };
  for (const auto& c : cases) {
    // Taken before the update as the lower bound for the new date; the two may be equal when the
    // update is quick.
    const auto before = DateTime::now();
    const auto updated = awaitTask(ProfileExtension::update(subscription(QString::fromLatin1(c.path), c.label)));
    EXPECT_EQ(updated.label, c.expectedLabel) << c.name;
    EXPECT_EQ(updated.subscriptionInfo, c.expectedInfo) << c.name;
    ASSERT_TRUE(updated.lastUpdateDate.has_value());
    EXPECT_GE(*updated.lastUpdateDate, before);
    EXPECT_EQ(readFile(file()), c.expectedFile) << c.name;
  }
}

TEST_F(ProfileExtensionTest, FailuresLeaveTheFormerFileAlone) {
  writeFile("good: config\n");
  // The kernel refuses the configuration: its text is the error.
  EXPECT_EQ(failure<ProfileValidationError>(ProfileExtension::update(subscription(QStringLiteral("/invalid")))),
            "yaml: line 1: did not find expected key");
  EXPECT_EQ(readFile(file()), "good: config\n");
  // The download fails.
  const auto error = failure<RequestError>(ProfileExtension::update(subscription(QStringLiteral("/missing?token=s3"))));
  EXPECT_NE(error.find("404"), std::string::npos) << error;
  EXPECT_EQ(readFile(file()), "good: config\n");
  // Neither failure may leave a partial or temporary file beside the former one.
  EXPECT_EQ(QDir(appPath().profilesPath()).entryList(QDir::Files), QStringList{QStringLiteral("1714557600123.yaml")});
}

TEST_F(ProfileExtensionTest, SaveFileStoresBytesAndGetFileCreatesAnEmptyOne) {
  auto profile = subscription(QStringLiteral("/plain"));
  EXPECT_FALSE(awaitTask(ProfileExtension::check(profile)));
  // The byte 0xff is not valid UTF-8, so content that passed through text on its way to disk would
  // come back changed.
  const auto saved = awaitTask(ProfileExtension::saveFile(profile, QByteArray("a: 1\n\xff", 6)));
  EXPECT_EQ(readFile(file()), QByteArray("a: 1\n\xff", 6));
  EXPECT_TRUE(saved.lastUpdateDate.has_value());
  // Only the date may differ from the profile passed in, so it is copied over and the rest is
  // compared as a whole.
  auto expected = profile;
  expected.lastUpdateDate = saved.lastUpdateDate;
  EXPECT_EQ(saved, expected);
  EXPECT_TRUE(awaitTask(ProfileExtension::check(profile)));

  QFile::remove(file());
  EXPECT_EQ(awaitTask(ProfileExtension::getFile(profile)), file());
  EXPECT_EQ(readFile(file()), QByteArray());
}

TEST_F(ProfileExtensionTest, CheckAndUpdateRestoresOnlyMissingSubscriptionFiles) {
  auto fileProfile = subscription(QStringLiteral("/plain"));
  // Without an address there is nothing to download from, so the missing file stays missing and no
  // error is raised.
  fileProfile.url.clear();
  awaitTask(ProfileExtension::checkAndUpdate(fileProfile));
  EXPECT_FALSE(QFileInfo::exists(file()));

  awaitTask(ProfileExtension::checkAndUpdate(subscription(QStringLiteral("/plain"))));
  EXPECT_EQ(readFile(file()), "proxies: []\n");
  // Counted after the first restore: an unchanged count shows that the second call found the file
  // and sent no request.
  const auto requests = host_.requests().size();
  awaitTask(ProfileExtension::checkAndUpdate(subscription(QStringLiteral("/plain"))));
  EXPECT_EQ(host_.requests().size(), requests);
}

TEST_F(ProfileExtensionTest, AnIdThatIsNoFileNameIsRefused) {
  auto profile = subscription(QStringLiteral("/plain"));
  // Joined to the profiles folder, this id would name a file one level above it, which is where
  // the last check looks.
  profile.id = QStringLiteral("../escape");
  EXPECT_THROW((void)awaitTask(ProfileExtension::saveFile(profile, "a: 1\n")),
               InvalidProfileIdError);
  EXPECT_FALSE(QFileInfo::exists(QDir(appPath().profilesPath()).filePath(QStringLiteral("../escape.yaml"))));
}

}  // namespace
