// Files that hold user data, written on a disk that refuses the new bytes: the
// old file survives byte for byte and the writer is told. The refusal comes
// from a real file system: a small tmpfs over the home directory that is
// filled up (when the test may mount one), or a file-size limit on the
// process. The new content is smaller than a buffered writer's buffer, so a
// writer that finds out only when it closes the file is caught too.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include "await_task.h"
#include "common/app_path.h"
#include "common/picker.h"
#include "common/preferences.h"
#include "common/profile_extension.h"
#include "core/controller.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "kernel_config/kernel_config.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "system/temp_home.h"

namespace {

enum class Refusal { fullTmpfs, fileSizeLimit };

// Below the limit the old files fit; the new content does not.
constexpr rlim_t kFileSizeLimit = 1024;
const QByteArray kNewContent(4096, 'n');

QByteArray fullDiskRead(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void fullDiskPlace(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

struct SaveDialogTo final : PickerDialogs {
  QString path;
  std::optional<QString> openFile(const QString&) override { return std::nullopt; }
  std::optional<QString> saveFile(const QString&, const QString&) override { return path; }
  std::optional<QImage> pickImage(const QString&) override { return std::nullopt; }
};

QCoro::Task<QString> acceptEveryConfiguration(QByteArray) { co_return QString(); }

// One writer of user data.
struct Writer {
  const char* name;
  // The file it replaces.
  std::function<QString()> path;
  // What the file holds before (what the writer's reader accepts).
  QByteArray old;
  // Replaces the file with about kNewContent; what the writer was told, or
  // empty when it was told of success.
  std::function<QString()> write;
  // Puts back what the writes changed outside the file.
  std::function<void()> after = [] {};
};

QString home(const QString& name) { return QDir(appPath().homeDirPath()).filePath(name); }

const Writer kWriters[] = {
    {"TheAtomicWrite", [] { return home(QStringLiteral("plain.txt")); }, "old plain file\n",
     [] { return platform::writeFileAtomically(home(QStringLiteral("plain.txt")), kNewContent).error; }},
    {"PreferenceStore", [] { return appPath().sharedPreferencesPath(); }, R"({"config":"{}","token":"kept"})",
     [] {
       Preferences store(appPath().sharedPreferencesPath());
       if (store.setString(QStringLiteral("big"), QString::fromLatin1(kNewContent))) return QString();
       return store.lastWriteError().isEmpty() ? QStringLiteral("false") : store.lastWriteError();
     }},
    {"Registry", [] { return home(QStringLiteral("registry.json")); }, R"({"software\\a":{}})",
     []() -> QString {
       try {
         platform::registry::setString(QStringLiteral("Software\\A"), QStringLiteral("x"), QString::fromLatin1(kNewContent));
       } catch (const platform::registry::RegistryError& e) {
         return QString::fromUtf8(e.what());
       }
       return {};
     }},
    {"SystemProxyRecord", [] { return home(QStringLiteral("system_proxy.json")); },
     R"({"enabled":false,"port":0,"bypassDomain":[]})",
     []() -> QString {
       return platform::system_proxy::start(7890, {QString::fromLatin1(kNewContent)}) ? QString() : QStringLiteral("false");
     },
     [] { static_cast<void>(platform::system_proxy::stop()); }},
    {"ProfileFile", [] { return appPath().getProfilePath(QStringLiteral("p1")); }, "proxies: []\n",
     []() -> QString {
       ProfileExtension::setValidator(acceptEveryConfiguration);
       Profile profile;
       profile.id = QStringLiteral("p1");
       QString told;
       try {
         awaitTask(ProfileExtension::saveFile(profile, kNewContent));
       } catch (const ProfileFileError& e) {
         told = QString::fromUtf8(e.what());
       }
       ProfileExtension::setValidator({});
       return told;
     }},
    {"KernelConfiguration", [] { return appPath().configFilePath(); }, "mixed-port: 7890\n",
     [] { return kernelconfig::writeConfigText(appPath().configFilePath(), kNewContent.toStdString()).error; }},
    {"ExportedFile", [] { return home(QStringLiteral("export/profile.yaml")); }, "exported before\n",
     []() -> QString {
       auto dialogs = std::make_unique<SaveDialogTo>();
       dialogs->path = home(QStringLiteral("export/profile.yaml"));
       picker().setDialogs(std::move(dialogs));
       QString told;
       try {
         awaitTask(picker().saveFile(QStringLiteral("profile.yaml"), kNewContent));
       } catch (const PickerError& e) {
         told = QString::fromUtf8(e.what());
       }
       picker().setDialogs(nullptr);
       return told;
     }},
};

struct FullDiskCase {
  Refusal refusal;
  Writer writer;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.writer.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {
 protected:
  void SetUp() override {
    home_ = appPath().homeDirPath();
    ASSERT_TRUE(QDir().mkpath(home_));
    if (GetParam().refusal == Refusal::fullTmpfs) {
      if (::mount("tmpfs", QFile::encodeName(home_).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
      mounted_ = true;
    }
  }
  void TearDown() override {
    allow();
    if (mounted_) ::umount2(QFile::encodeName(home_).constData(), MNT_DETACH);
  }

  // From now on the disk refuses new bytes.
  void refuse() {
    if (GetParam().refusal == Refusal::fullTmpfs) {
      QFile filler(QDir(home_).filePath(QStringLiteral("filler")));
      ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
      const QByteArray block(4096, 'f');
      while (filler.write(block) == block.size()) {
      }
      return;
    }
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit_), 0);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previousLimit_;
    limited.rlim_cur = kFileSizeLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    limited_ = true;
  }
  void allow() {
    QFile::remove(QDir(home_).filePath(QStringLiteral("filler")));
    if (!limited_) return;
    ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
    std::signal(SIGXFSZ, previousHandler_);
    limited_ = false;
  }

  QString home_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit previousLimit_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST_P(FullDisk, ARefusedWriteKeepsTheOldFileAndTellsTheWriter) {
  const Writer& writer = GetParam().writer;
  const QString path = writer.path();
  fullDiskPlace(path, writer.old);
  refuse();

  const QString told = writer.write();
  allow();
  EXPECT_FALSE(told.isEmpty()) << "the writer was told the write succeeded";
  EXPECT_EQ(fullDiskRead(path), writer.old) << "the old file was not kept whole";
  QDirIterator leftovers(QFileInfo(path).absolutePath(), {QStringLiteral("*.norvale-tmp-*")}, QDir::Files | QDir::Hidden);
  EXPECT_FALSE(leftovers.hasNext()) << "a temporary file was left: " << leftovers.next().toStdString();

  // Once there is room again, the same write goes through.
  EXPECT_EQ(writer.write(), QString());
  EXPECT_NE(fullDiskRead(path), writer.old);
  writer.after();
}

std::vector<FullDiskCase> fullDiskCases() {
  std::vector<FullDiskCase> cases;
  for (const auto refusal : {Refusal::fullTmpfs, Refusal::fileSizeLimit})
    for (const auto& writer : kWriters) cases.push_back({refusal, writer});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk, ::testing::ValuesIn(fullDiskCases()),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                           return std::string(info.param.refusal == Refusal::fullTmpfs ? "FullTmpfs_" : "FileSizeLimit_") +
                                  info.param.writer.name;
                         });

// An import on a full disk: the kernel's check cannot even write its copy of
// the profile. The user is told of the profile they gave, in the window's
// language, never of the client's own check file (temp/validate<id>.yaml).
class FullDiskCheck : public FullDisk {};

// No kernel answers: the check stops before it would ask one.
class NoKernel final : public CoreHandlerInterface {
 public:
  QCoro::Task<QString> preload() override { co_return QString(); }
  QCoro::Task<bool> shutdown() override { co_return true; }
  QCoro::Task<bool> destroy() override { co_return true; }
  bool isCompleted() const override { return false; }
  const CoreTimeouts& timeouts() const override { return timeouts_; }
  QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod, Json, std::optional<std::chrono::milliseconds>) override {
    co_return std::nullopt;
  }
  QCoro::Task<bool> waitForConnection(std::chrono::milliseconds) override { co_return false; }

 private:
  CoreTimeouts timeouts_;
};

TEST_P(FullDiskCheck, AnImportNamesTheProfileTheUserGaveNotTheCheckFile) {
  // The kernel's check as the client installs it, over no kernel.
  NoKernel kernel;
  CoreController core(kernel);
  ProfileExtension::setValidator([&core](QByteArray bytes) { return core.validateConfigFormBytes(std::move(bytes)); });
  const QString name = QStringLiteral("My subscription.yaml");
  Profile profile = Profile::normal(name);
  profile.id = QStringLiteral("imported");
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    refuse();
    QString told;
    try {
      awaitTask(ProfileExtension::saveFile(profile, kNewContent, {}, name));
    } catch (const ProfileFileError& e) {
      told = QString::fromUtf8(e.what());
    }
    allow();
    EXPECT_TRUE(told.contains(name)) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("validate"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("temp"))) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(profile.id))) << "nothing is stored unchecked";
    if (language.name != std::string("en")) {
      // A file-size limit is the system's own words ("File too large").
      EXPECT_EQ(language_sight::englishWords(told, {name, QString::fromLocal8Bit(std::strerror(EFBIG))}), QStringList())
          << told.toStdString();
    }
  }
  ProfileExtension::setValidator({});
}

INSTANTIATE_TEST_SUITE_P(Refusals, FullDiskCheck,
                         ::testing::Values(FullDiskCase{Refusal::fullTmpfs, kWriters[0]},
                                           FullDiskCase{Refusal::fileSizeLimit, kWriters[0]}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                           return std::string(info.param.refusal == Refusal::fullTmpfs ? "FullTmpfs" : "FileSizeLimit");
                         });

// A written path that is a chain of links: the file at its end gets the bytes,
// every link stays a link.
struct LinkChainCase {
  const char* name;
  // Each link names the one after it; the last names the file (relative
  // targets are written from the link's own folder).
  std::vector<const char*> links;
  bool relative;
};

TEST(AtomicWrite, FollowsEveryLinkOfAChainToTheFileAtItsEnd) {
  const LinkChainCase cases[] = {
      {"one link", {"link.json"}, false},
      {"two links", {"config.yaml", "middle"}, false},
      {"three relative links, one in a subfolder", {"config.yaml", "sub/middle", "last"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = QDir(appPath().homeDirPath()).filePath(QStringLiteral("chain"));
    QDir(dir).removeRecursively();
    const QString target = dir + QStringLiteral("/real/file.yaml");
    fullDiskPlace(target, "old");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      const QString link = dir + QLatin1Char('/') + QLatin1String(c.links[i]);
      const QString next = i + 1 < c.links.size() ? dir + QLatin1Char('/') + QLatin1String(c.links[i + 1]) : target;
      const QString named = c.relative ? QFileInfo(link).dir().relativeFilePath(next) : next;
      ASSERT_EQ(::symlink(QFile::encodeName(named).constData(), QFile::encodeName(link).constData()), 0);
    }
    const QString first = dir + QLatin1Char('/') + QLatin1String(c.links.front());

    ASSERT_TRUE(platform::writeFileAtomically(first, "new").ok());
    EXPECT_EQ(fullDiskRead(target), "new") << "the real file was left stale";
    for (const auto* link : c.links)
      EXPECT_TRUE(QFileInfo(dir + QLatin1Char('/') + QLatin1String(link)).isSymLink()) << link << " was replaced by a file";
  }
}

TEST(AtomicWrite, ALoopOfLinksIsRefusedAndNothingIsWritten) {
  const QString dir = QDir(appPath().homeDirPath()).filePath(QStringLiteral("loop"));
  QDir(dir).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(QFile::link(dir + QStringLiteral("/b"), dir + QStringLiteral("/a")));
  ASSERT_TRUE(QFile::link(dir + QStringLiteral("/a"), dir + QStringLiteral("/b")));

  const auto refused = platform::writeFileAtomically(dir + QStringLiteral("/a"), "x");
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error.contains(dir + QStringLiteral("/a"))) << refused.error.toStdString();
  EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/a")).isSymLink());
  EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/b")).isSymLink());
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// The client's home is a link to a folder elsewhere, and config.yaml there a
// relative link ("../cfg/config.yaml"): the system resolves ".." against the
// real folder the link lives in, so the file it opens, and the one written, is
// outside/cfg/config.yaml, not a new file beside the link's path.
TEST(AtomicWrite, ARelativeLinkInALinkedHomeWritesTheFileTheSystemOpens) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString real = root.filePath(QStringLiteral("outside/realhome"));
  const QString target = root.filePath(QStringLiteral("outside/cfg/config.yaml"));
  const QString home = root.filePath(QStringLiteral("home/.local/share/norvale"));
  ASSERT_TRUE(QDir().mkpath(real));
  fullDiskPlace(target, "old");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(home).absolutePath()));
  ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(home).constData()), 0);
  ASSERT_EQ(::symlink("../cfg/config.yaml", QFile::encodeName(real + QStringLiteral("/config.yaml")).constData()), 0);
  const QString written = home + QStringLiteral("/config.yaml");

  EXPECT_EQ(platform::linkChainTarget(written), QFileInfo(target).canonicalFilePath());
  ASSERT_TRUE(platform::writeFileAtomically(written, "new").ok());
  EXPECT_EQ(fullDiskRead(target), "new") << "the link's real target was left stale";
  EXPECT_EQ(fullDiskRead(written), "new") << "the system opens another file than the one written";
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("home/.local/share/cfg")))) << "a file the link does not name was made";
  EXPECT_TRUE(QFileInfo(real + QStringLiteral("/config.yaml")).isSymLink());
  EXPECT_TRUE(QFileInfo(home).isSymLink());
}

// A chain of links as long as the system follows (40 on Linux) is written
// through; one link more, which the system refuses to open, is refused and
// nothing is written. Each verdict is checked against the system's own open.
TEST(AtomicWrite, AChainAsLongAsTheSystemFollowsIsWrittenOneLinkMoreIsRefused) {
  const struct {
    int links;
    bool followed;
  } cases[] = {{40, true}, {41, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.links);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("file.yaml"));
    fullDiskPlace(target, "old");
    // link1 -> link2 -> ... -> linkN -> file.yaml, each named relatively.
    for (int i = 1; i <= c.links; ++i) {
      const QByteArray next = i == c.links ? QByteArray("file.yaml") : "link" + QByteArray::number(i + 1);
      ASSERT_EQ(::symlink(next.constData(), QFile::encodeName(dir.filePath(QStringLiteral("link%1").arg(i))).constData()), 0);
    }
    const QString first = dir.filePath(QStringLiteral("link1"));
    QFile bySystem(first);
    ASSERT_EQ(bySystem.open(QIODevice::ReadOnly), c.followed) << "the system's own limit differs here";
    bySystem.close();

    const auto written = platform::writeFileAtomically(first, "new");
    EXPECT_EQ(written.ok(), c.followed) << written.error.toStdString();
    EXPECT_EQ(fullDiskRead(target), c.followed ? QByteArray("new") : QByteArray("old"));
    if (!c.followed) {
      EXPECT_TRUE(written.error.contains(first)) << written.error.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), c.links + 1)
        << "a file was made beside the chain";
  }
}

// A link that leads into a folder that does not exist (a link to nothing, a
// drive not mounted, an export onto such a link): the write fails as the
// system's own open fails, and makes no folder. Where a link leads into a
// folder that exists, the file is made as the system would make it, and the
// folders a path names itself, with no link to lead them, are made.
TEST(AtomicWrite, MakesNoFolderThatALinkLeadsInto) {
  // Unique, so that nothing of another run or program is in the way.
  const QString rootFolder = QStringLiteral("/nonexistent-norvale-%1").arg(::getpid());
  struct Case {
    const char* name;
    // Links to make, each (link, target); relative link paths are inside the
    // case's folder, targets are written as given (%R: the case's folder).
    std::vector<std::pair<QString, QString>> links;
    // The path written, inside the case's folder; the file that gets the bytes.
    QString written;
    QString madeFile;
    // A folder that must not be made.
    QString notMade;
    // Whether the system's own open of `written` would create the file.
    bool systemCreates;
  };
  const Case cases[] = {
      {"an export onto a link to nothing", {{QStringLiteral("export.yaml"), QStringLiteral("%R/gone/dir/export.yaml")}},
       QStringLiteral("export.yaml"), {}, QStringLiteral("%R/gone"), false},
      {"a folder that is a link to a drive not mounted",
       {{QStringLiteral("home/temp"), QStringLiteral("%R/media/usb/temp")}}, QStringLiteral("home/temp/validate1.yaml"), {},
       QStringLiteral("%R/media/usb/temp"), false},
      {"a folder that is a link to a missing folder at the root",
       {{QStringLiteral("home/temp"), rootFolder + QStringLiteral("/dir")}}, QStringLiteral("home/temp/validate1.yaml"), {},
       rootFolder, false},
      {"a relative link to a file in a missing folder", {{QStringLiteral("cfg.yaml"), QStringLiteral("sub/cfg.yaml")}},
       QStringLiteral("cfg.yaml"), {}, QStringLiteral("%R/sub"), false},
      {"a link to a new file in a folder that exists", {{QStringLiteral("new.yaml"), QStringLiteral("%R/real/new.yaml")}},
       QStringLiteral("new.yaml"), QStringLiteral("%R/real/new.yaml"), {}, true},
      {"folders the path names itself", {}, QStringLiteral("a/b/c.yaml"), QStringLiteral("%R/a/b/c.yaml"), {}, false},
      {"folders the path names below a linked folder that exists",
       {{QStringLiteral("home"), QStringLiteral("%R/real-home")}}, QStringLiteral("home/profiles/p1.yaml"),
       QStringLiteral("%R/real-home/profiles/p1.yaml"), {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&dir](QString path) { return path.replace(QStringLiteral("%R"), dir.path()); };
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real-home"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("media"))));
    for (const auto& [link, target] : c.links) {
      const QString path = dir.filePath(link);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
      ASSERT_EQ(::symlink(QFile::encodeName(at(target)).constData(), QFile::encodeName(path).constData()), 0);
    }
    const QString written = dir.filePath(c.written);
    // The system's own verdict, with what it made taken away again (no O_EXCL:
    // with it the system refuses every link, whatever it leads to).
    const int fd = ::open(QFile::encodeName(written).constData(), O_WRONLY | O_CREAT, 0600);
    EXPECT_EQ(fd >= 0, c.systemCreates) << "the system's own open differs here";
    if (fd >= 0) {
      ::close(fd);
      ASSERT_EQ(::unlink(QFile::encodeName(platform::linkChainTarget(written).value_or(written)).constData()), 0);
    }

    const auto result = platform::writeFileAtomically(written, "new");
    if (c.madeFile.isEmpty()) {
      EXPECT_FALSE(result.ok()) << "the write made what the system would not open";
      EXPECT_TRUE(result.error.contains(written)) << result.error.toStdString();
      EXPECT_TRUE(result.error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << result.error.toStdString();
    } else {
      EXPECT_TRUE(result.ok()) << result.error.toStdString();
      EXPECT_EQ(fullDiskRead(at(c.madeFile)), "new");
    }
    if (!c.notMade.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(at(c.notMade))) << "a folder a link leads into was made";
      QDir(at(c.notMade)).removeRecursively();
    }
    for (const auto& [link, target] : c.links) EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink()) << "a link was replaced";
  }
}

TEST(AtomicWrite, KeepsTheReplacedFilesPermissions) {
  const QString dir = QDir(appPath().homeDirPath()).filePath(QStringLiteral("atomic"));
  QDir(dir).removeRecursively();
  const QString target = dir + QStringLiteral("/secret.json");
  fullDiskPlace(target, "old");
  ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));

  ASSERT_TRUE(platform::writeFileAtomically(target, "new").ok());
  EXPECT_EQ(fullDiskRead(target), "new");
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);

  // A new file in a folder that does not exist yet.
  ASSERT_TRUE(platform::writeFileAtomically(dir + QStringLiteral("/a/b/new.txt"), "").ok());
  EXPECT_EQ(fullDiskRead(dir + QStringLiteral("/a/b/new.txt")), QByteArray());
  // A folder in the way is an error that names the file.
  const auto refused = platform::writeFileAtomically(dir + QStringLiteral("/a"), "x");
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error.contains(dir + QStringLiteral("/a"))) << refused.error.toStdString();
}

}  // namespace
