/*
 * Checks the paths that appPath() derives from the environment and from the executable's folder,
 * and the two guards that keep profile files inside the home folder. The fixture swaps the
 * environment before each test and puts it back afterwards, so the expected paths can be spelled
 * out from home(). Most tests compare strings only; the last one makes real folders and a link,
 * because its answer depends on what is on disk.
 */
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/app_path.h"

namespace {

// Points HOME (and the XDG data folder) at a fresh temporary folder for one test.
class AppPathTest : public ::testing::Test {
 protected:
  // The old values are read before they are overwritten, so that TearDown can put them back.
  // XDG_DATA_HOME has to be unset because home() expects the default .local/share below HOME.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    savedHome_ = qgetenv("HOME");
    savedData_ = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    qputenv("HOME", savedHome_);
    // qgetenv returns an empty array for an unset variable, so an empty saved value is restored by
    // unsetting.
    if (savedData_.isEmpty()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", savedData_);
  }
  QString home() const { return home_.path() + "/.local/share/norvale"; }

  QTemporaryDir home_;
  QByteArray savedHome_;
  QByteArray savedData_;
};

TEST_F(AppPathTest, FilesOfTheHomeDirectory) {
  const auto& paths = appPath();
  EXPECT_EQ(paths.homeDirPath(), home());
  EXPECT_EQ(paths.profilesPath(), home() + "/profiles");
  EXPECT_EQ(paths.getProfilePath("1714557600123"), home() + "/profiles/1714557600123.yaml");
  EXPECT_EQ(paths.getProvidersRootPath(), home() + "/profiles/providers");
  EXPECT_EQ(paths.getProvidersDirPath("1714557600123"), home() + "/profiles/providers/1714557600123");
  EXPECT_EQ(paths.configFilePath(), home() + "/config.yaml");
  EXPECT_EQ(paths.sharedPreferencesPath(), home() + "/shared_preferences.json");
  EXPECT_EQ(paths.lockFilePath(), home() + "/Norvale.lock");
}

TEST_F(AppPathTest, HomeFollowsHomeVariable) {
  QTemporaryDir other;
  // HOME changes in the middle of the test, so a path kept from an earlier read would fail here.
  // TearDown restores the variable.
  qputenv("HOME", other.path().toUtf8());
  EXPECT_EQ(appPath().homeDirPath(), other.path() + "/.local/share/norvale");
}

TEST_F(AppPathTest, ValidateFilePathIsNewOnEveryRead) {
  const auto first = appPath().validateFilePath();
  const auto second = appPath().validateFilePath();
  EXPECT_NE(first, second);
  for (const auto& path : {first, second}) {
    EXPECT_TRUE(path.startsWith(home() + "/temp/validate")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".yaml")) << path.toStdString();
  }
}

TEST_F(AppPathTest, ProgramsLieBesideTheExecutable) {
  const auto dir = QCoreApplication::applicationDirPath();
  EXPECT_EQ(appPath().executableDirPath(), dir);
  EXPECT_EQ(appPath().corePath(), dir + "/lumvikCore");
  EXPECT_EQ(appPath().helperPath(), dir + "/lumvikHelperService");
  EXPECT_EQ(AppPath::executableExtension(), "");
}

TEST_F(AppPathTest, ProfileIdsThatWouldLeaveTheFolderAreRefused) {
  struct Case {
    QString id;
    bool valid;
  };
  // The length limit is pinned from both sides: 64 characters pass, 65 do not.
  const Case cases[] = {
      {"1714557600123", true},
      {"a-B_9", true},
      {QString(64, 'x'), true},
      {QString(65, 'x'), false},  // overlong
      {"", false},
      {"..", false},              // parent folder
      {"../../etc/passwd", false},
      {"a/b", false},
      {"a\\b", false},
      {"abc\n", false},           // a trailing line break must not slip past the anchor
      {"a b", false},
      {QString::fromUtf8("ä"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppPath::isValidProfileId(c.id), c.valid) << c.id.toStdString();
    // A refused id must also throw from both path builders, so no path is ever handed out for it.
    if (!c.valid) {
      EXPECT_THROW((void)appPath().getProfilePath(c.id), InvalidProfileIdError) << c.id.toStdString();
      EXPECT_THROW((void)appPath().getProvidersDirPath(c.id), InvalidProfileIdError) << c.id.toStdString();
    }
  }
}

TEST_F(AppPathTest, InsideHome) {
  ASSERT_TRUE(QDir().mkpath(home() + "/profiles"));
  // The link leads to the temporary folder above home. A path through it begins with home's own
  // text but resolves outside, so comparing prefixes alone would wrongly accept it. The profiles
  // folder must exist before the link can be made in it.
  ASSERT_TRUE(QFile::link(home_.path(), home() + "/profiles/escape"));
  struct Case {
    QString path;
    bool inside;
  };
  const Case cases[] = {
      {home() + "/profiles/1.yaml", true},
      {home() + "/profiles/providers/1", true},  // need not exist
      {home(), false},                           // home itself
      {home() + "/", false},
      {home() + "/profiles/../..", false},
      {home() + "/../norvale-other/x", false},   // a sibling sharing the prefix
      {home() + "x/y", false},
      {home() + "/profiles/escape/x", false},    // a link out of home
      {"relative/x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(appPath().isInsideHome(c.path), c.inside) << c.path.toStdString();
}

}  // namespace
