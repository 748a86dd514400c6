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
  const QString root = clientSources();
  if (!QFileInfo(root + QStringLiteral("/base")).isDir()) GTEST_SKIP() << "no sources at " << root.toStdString();
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"([a-z0-9_]+)/)"),
                                          QRegularExpression::MultilineOption);
  QStringList upward;
  for (qsizetype rank = 0; rank < qsizetype(ranks.size()); ++rank) {
    for (const auto& folder : ranks[rank]) {
      QDirIterator files(root + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                         QDir::Files, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
          const QString target = matches.next().captured(1);
          const auto targetRank = rankOf(target);
          if (targetRank < 0 || targetRank > rank)
            upward << QDir(root).relativeFilePath(path) + QStringLiteral(" -> ") + target;
        }
      }
    }
  }
  EXPECT_TRUE(upward.isEmpty()) << upward.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
