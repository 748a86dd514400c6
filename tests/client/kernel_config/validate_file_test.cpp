/*
 * Checks that genValidateFile and genValidateFileFormBytes put exactly the given content at a
 * path, and that a path that cannot be written raises KernelConfigError and leaves the file in the
 * way as it was. Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "await_task.h"
#include "kernel_config/kernel_config.h"

namespace {

// A file that cannot be opened gives an empty array, so the tests compare only with content that
// is not empty.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(GenValidateFile, CreatesTheFoldersAndReplacesAnyContentAsUtf8) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("temp/deeper/validate1.yaml"));
  awaitTask(kernelconfig::genValidateFile(path, QStringLiteral("name: 香港 01\nmode: rule\n")));
  EXPECT_EQ(QString::fromUtf8(contentOf(path)), QStringLiteral("name: 香港 01\nmode: rule\n"));
  // A shorter text leaves nothing of the longer one behind.
  awaitTask(kernelconfig::genValidateFile(path, QStringLiteral("a: 1\n")));
  EXPECT_EQ(contentOf(path), QByteArray("a: 1\n"));
  // The length is given because a plain C string would end at the leading zero byte.
  awaitTask(kernelconfig::genValidateFileFormBytes(path, QByteArray("\x00\x01", 2)));
  EXPECT_EQ(contentOf(path), QByteArray("\x00\x01", 2));
}

TEST(GenValidateFile, RaisesTheErrorTextWhenThePathCannotBeMade) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A plain file stands where a folder would have to be.
  const QString blocker = dir.filePath(QStringLiteral("temp"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("keep");
  file.close();
  try {
    awaitTask(kernelconfig::genValidateFile(blocker + QStringLiteral("/validate.yaml"),
                                            QStringLiteral("a: 1")));
    // Reached only when no error was raised; without it the test would then pass.
    ADD_FAILURE() << "a file under a plain file was reported written";
  } catch (const KernelConfigError& error) {
    EXPECT_TRUE(QString::fromUtf8(error.what()).contains(blocker)) << error.what();
  }
  EXPECT_EQ(contentOf(blocker), QByteArray("keep"));
  // A folder standing at the file's own path.
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.yaml"))));
  // The path exists but is a folder, so it cannot be opened for writing.
  EXPECT_THROW(awaitTask(kernelconfig::genValidateFile(dir.filePath(QStringLiteral("folder.yaml")),
                                                       QStringLiteral("a"))),
               KernelConfigError);
}

}  // namespace
