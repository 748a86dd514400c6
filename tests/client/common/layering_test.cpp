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

// Each folder includes only folders of its own rank or before it, so helpers of
// records never reach up into the kernel bridge, the platform stand-ins never
// into common/, and nothing below the controller reaches into it or the widgets.
// A folder is a top-level folder, or one of its subfolders where a rank names it.
TEST(Layering, IncludesRunDownwardOnly) {
  const std::vector<QStringList> ranks{
      {QStringLiteral("base")},
      {QStringLiteral("enum")},
      {QStringLiteral("l10n")},
      {QStringLiteral("models")},
      {QStringLiteral("platform")},
      {QStringLiteral("common")},
      {QStringLiteral("core")},
      {QStringLiteral("color"), QStringLiteral("cells"), QStringLiteral("script")},
      {QStringLiteral("kernel_config")},
      {QStringLiteral("accel")},
      {QStringLiteral("providers"), QStringLiteral("state")},
      {QStringLiteral("controller")},
      {QStringLiteral("widgets")},
      {QStringLiteral("pages/editor")},
      {QStringLiteral("features")},
      {QStringLiteral("views")},
      {QStringLiteral("app"), QStringLiteral("manager"), QStringLiteral("pages"), QStringLiteral("proxy"),
       QStringLiteral("window_ext")},
  };
  const auto rankOf = [&](const QString& folder) -> qsizetype {
    for (qsizetype rank = 0; rank < qsizetype(ranks.size()); ++rank) {
      if (ranks[rank].contains(folder)) return rank;
    }
    return -1;
  };
  // "pages/editor/x.h" belongs to "pages/editor", "pages/home/y.h" to "pages".
  const auto folderOf = [&](const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() > 2 && rankOf(parts[0] + QLatin1Char('/') + parts[1]) >= 0)
      return parts[0] + QLatin1Char('/') + parts[1];
    return parts.front();
  };
  const QString root = clientSources();
  if (!QFileInfo(root + QStringLiteral("/base")).isDir()) GTEST_SKIP() << "no sources at " << root.toStdString();
  static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([a-z0-9_]+/[a-z0-9_./]+)")re"),
                                          QRegularExpression::MultilineOption);
  QStringList upward;
  QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString relative = QDir(root).relativeFilePath(path);
    const auto rank = rankOf(folderOf(relative));
    if (rank < 0) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
    while (matches.hasNext()) {
      const QString target = folderOf(matches.next().captured(1));
      const auto targetRank = rankOf(target);
      if (targetRank < 0 || targetRank > rank) upward << relative + QStringLiteral(" -> ") + target;
    }
  }
  EXPECT_TRUE(upward.isEmpty()) << upward.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
