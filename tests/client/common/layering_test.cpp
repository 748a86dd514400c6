#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

namespace {

// The client's source folder, found from this file's own path (the build gives
// it relative to the build folder, which holds the test programs' bin/).
QString clientSources() {
  QString self = QString::fromUtf8(__FILE__);
  if (QFileInfo(self).isRelative()) self = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(self);
  return QDir::cleanPath(QFileInfo(self).absolutePath() + QStringLiteral("/../../../src/client"));
}

// One folder per rank: each folder includes only itself and the folders before
// it, so helpers of records never reach up into the kernel bridge, the platform
// stand-ins never into common/, global state never into the cells built on it,
// and nothing below the controller reaches into it or the widgets. Two folders
// never include each other. A folder may be named with its sub-folder
// ("pages/editor") to rank apart from its parent: the longest
// name that matches decides.
TEST(Layering, IncludesRunDownwardOnly) {
  const QStringList ranks{
      QStringLiteral("base"),          QStringLiteral("enum"),        QStringLiteral("l10n"),
      QStringLiteral("models"),        QStringLiteral("platform"),    QStringLiteral("common"),
      QStringLiteral("core"),          QStringLiteral("cells"),       QStringLiteral("color"),
      QStringLiteral("script"),        QStringLiteral("kernel_config"), QStringLiteral("account"),
      QStringLiteral("state"),         QStringLiteral("providers"),   QStringLiteral("controller"),
      QStringLiteral("widgets"),       QStringLiteral("pages/editor"), QStringLiteral("features"),
      QStringLiteral("views"),         QStringLiteral("account_widgets"), QStringLiteral("account_views"),
      QStringLiteral("proxy"),         QStringLiteral("window_ext"),  QStringLiteral("pages"),
      QStringLiteral("manager"),       QStringLiteral("app"),
  };
  // The rank of a path relative to the client's folder; -1 when no folder names it.
  const auto rankOf = [&](const QString& path) -> qsizetype {
    qsizetype found = -1;
    qsizetype longest = 0;
    for (qsizetype rank = 0; rank < ranks.size(); ++rank) {
      const QString& folder = ranks[rank];
      if (folder.size() > longest && path.startsWith(folder + QLatin1Char('/'))) {
        found = rank;
        longest = folder.size();
      }
    }
    return found;
  };
  const QString root = clientSources();
  if (!QFileInfo(root + QStringLiteral("/base")).isDir()) GTEST_SKIP() << "no sources at " << root.toStdString();
  static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([a-z0-9_/]+\.h)")re"),
                                          QRegularExpression::MultilineOption);
  // A new folder takes its place in the order before anything checks it.
  QStringList unranked;
  for (const auto& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!ranks.contains(folder) && folder != QLatin1String("cmake")) unranked << folder;
  }
  EXPECT_TRUE(unranked.isEmpty()) << unranked.join(QLatin1Char(' ')).toStdString();
  QStringList upward;
  QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString relative = QDir(root).relativeFilePath(path);
    const auto rank = rankOf(relative);
    if (rank < 0) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
    while (matches.hasNext()) {
      const QString target = matches.next().captured(1);
      if (!target.contains(QLatin1Char('/'))) continue;
      const auto targetRank = rankOf(target);
      if (targetRank < 0 || targetRank > rank) upward << relative + QStringLiteral(" -> ") + target;
    }
  }
  EXPECT_TRUE(upward.isEmpty()) << upward.join(QLatin1Char('\n')).toStdString();
}

// The screens reach the kernel only through the application controller, which
// owns the kernel's presence (it brings one up for what needs it, or says why
// none came up): no screen includes the kernel bridge.
TEST(Layering, TheScreensReachTheKernelOnlyThroughTheController) {
  const QString root = clientSources();
  if (!QFileInfo(root + QStringLiteral("/base")).isDir()) GTEST_SKIP() << "no sources at " << root.toStdString();
  static const QRegularExpression bridge(QStringLiteral(R"re(^\s*#\s*include\s+"core/[a-z0-9_/]+\.h")re"),
                                         QRegularExpression::MultilineOption);
  QStringList reaching;
  for (const char* screens : {"widgets", "pages", "features", "views", "account_widgets", "account_views", "manager"}) {
    QDirIterator files(QDir(root).filePath(QString::fromLatin1(screens)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      if (bridge.match(QString::fromUtf8(file.readAll())).hasMatch()) reaching << QDir(root).relativeFilePath(path);
    }
  }
  EXPECT_TRUE(reaching.isEmpty()) << reaching.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
