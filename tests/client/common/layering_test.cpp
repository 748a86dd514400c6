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
// never include each other. A subfolder named in the order ranks on its own
// ("pages/editor"); any other file belongs to its top-level folder.
TEST(Layering, IncludesRunDownwardOnly) {
  const QStringList ranks{
      QStringLiteral("base"),       QStringLiteral("enum"),          QStringLiteral("l10n"),
      QStringLiteral("models"),     QStringLiteral("platform"),      QStringLiteral("common"),
      QStringLiteral("core"),       QStringLiteral("cells"),         QStringLiteral("color"),
      QStringLiteral("script"),     QStringLiteral("kernel_config"), QStringLiteral("accel"),
      QStringLiteral("state"),      QStringLiteral("providers"),     QStringLiteral("controller"),
      QStringLiteral("widgets"),    QStringLiteral("pages/editor"),  QStringLiteral("features"),
      QStringLiteral("views"),      QStringLiteral("proxy"),         QStringLiteral("window_ext"),
      QStringLiteral("pages"),      QStringLiteral("manager"),       QStringLiteral("app"),
  };
  const QString root = clientSources();
  if (!QFileInfo(root + QStringLiteral("/base")).isDir()) GTEST_SKIP() << "no sources at " << root.toStdString();
  static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([a-z0-9_]+/[a-z0-9_./]+)")re"),
                                          QRegularExpression::MultilineOption);
  // A new folder takes its place in the order before anything checks it.
  QStringList unranked;
  for (const auto& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!ranks.contains(folder) && folder != QLatin1String("cmake")) unranked << folder;
  }
  EXPECT_TRUE(unranked.isEmpty()) << unranked.join(QLatin1Char(' ')).toStdString();
  // "pages/editor/x.h" belongs to "pages/editor", "pages/home/y.h" to "pages".
  const auto folderOf = [&](const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() > 2 && ranks.contains(parts[0] + QLatin1Char('/') + parts[1]))
      return parts[0] + QLatin1Char('/') + parts[1];
    return parts.front();
  };
  QStringList upward;
  QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString relative = QDir(root).relativeFilePath(path);
    const auto rank = ranks.indexOf(folderOf(relative));
    if (rank < 0) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
    while (matches.hasNext()) {
      const QString target = folderOf(matches.next().captured(1));
      const auto targetRank = ranks.indexOf(target);
      if (targetRank < 0 || targetRank > rank) upward << relative + QStringLiteral(" -> ") + target;
    }
  }
  EXPECT_TRUE(upward.isEmpty()) << upward.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
