/*
 * Starts a helper program that lies beside the client's executable with raised rights, once the
 * SHA-256 of its file equals a digest stored earlier in the process. One function-local static
 * holds that digest; setExpectedDigest writes it and expectedDigest reads it, so it has to be set
 * before run() is called. run() checks in a fixed order, first that the file exists, then its
 * digest, then the elevated start, and each way out has its own Outcome.
 */
#include "views/tools/loopback_tool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include <qcoro/qcorofuture.h>

#include "common/print.h"
#include "common/windows.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"

namespace loopback_tool {
namespace {

QString& digestSetting() {
  static QString digest;
  return digest;
}

// The SHA-256 of the file in lower-case hex, or none when it cannot be read.
std::optional<QString> fileDigest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

// Trimmed and lowered because run() compares the strings exactly and fileDigest yields lower-case
// hex: " AB12" is stored as "ab12".
void setExpectedDigest(const QString& sha256) { digestSetting() = sha256.trimmed().toLower(); }

QString expectedDigest() { return digestSetting(); }

QString programPath(const QString& directory) {
#ifdef _WIN32
  const QString name = QStringLiteral("EnableLoopback.exe");
#else
  const QString name = QStringLiteral("EnableLoopback");
#endif
  return QDir::toNativeSeparators(QDir(directory).filePath(name));
}

QString quotedProgram(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

QCoro::Task<Outcome> run() {
  const QString path = programPath(QCoreApplication::applicationDirPath());
  if (!QFileInfo::exists(path)) {
    commonPrint().log(QStringLiteral("loopback tool not found: ") + path, LogLevel::warning);
    co_return Outcome::missing;
  }
  // Hashing reads the whole file, so it runs on a pool thread while the coroutine waits; the
  // lambda holds its own copy of the path.
  auto hashing = QtConcurrent::run([path] { return fileDigest(path); });
  const std::optional<QString> actual = co_await std::move(hashing);
  const QString expected = expectedDigest();
  // No expected digest means nothing can be trusted: the tool is refused too.
  if (!actual || expected.isEmpty() || *actual != expected) {
    commonPrint().log(QStringLiteral("loopback tool refused, digest ") + actual.value_or(QStringLiteral("unreadable")) +
                          QStringLiteral(" expected ") + (expected.isEmpty() ? QStringLiteral("none") : expected),
                      LogLevel::warning);
    globalState().showNotifier(AppLocalizations::messageForKey(QStringLiteral("loopbackDigestMismatch")));
    co_return Outcome::refused;
  }
  auto start = windows().runas(quotedProgram(path), QString());
  const bool accepted = co_await std::move(start);
  co_return accepted ? Outcome::started : Outcome::declined;
}

}  // namespace loopback_tool
