#include "platform/elevation.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

namespace platform::elevation {
namespace {

// Result codes as the Windows shell gives them.
constexpr std::intptr_t kStarted = 42;
constexpr std::intptr_t kFileNotFound = 2;
constexpr std::intptr_t kAccessDenied = 5;
// An unanswered prompt counts as refused after this long.
constexpr int kConsentLimitMs = 10000;
constexpr unsigned long kConsentPollMs = 20;

// The consent prompt: the call blocks, as the shell's does, until the answer
// file holds an answer (an empty file is one still being written); "yes"
// accepts.
bool consentGiven(const QString& answerFile) {
  const QDeadlineTimer deadline(kConsentLimitMs);
  while (QFileInfo(answerFile).size() == 0) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(kConsentPollMs);
  }
  QFile answer(answerFile);
  return answer.open(QIODevice::ReadOnly) && answer.readAll().trimmed() == "yes";
}

}  // namespace

bool isUserAnAdmin() {
  const auto forced = qEnvironmentVariable("NORVALE_ELEVATED");
  if (forced == QLatin1String("1")) return true;
  if (forced == QLatin1String("0")) return false;
  return geteuid() == 0;
}

std::intptr_t shellExecuteRunas(const QString& program, const QString& arguments) {
  const auto prompt = qEnvironmentVariable("NORVALE_ELEVATION_CONSENT");
  if (!prompt.isEmpty() && !consentGiven(prompt)) return kAccessDenied;
  auto words = QProcess::splitCommand(qEnvironmentVariable("NORVALE_ELEVATION_RUNNER"));
  // The shell takes a program path in double quotes as the path itself.
  QString path = program;
  if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"'))) {
    path = path.mid(1, path.size() - 2);
  }
  words << path << QProcess::splitCommand(arguments);
  const auto executable = words.takeFirst();
  if (!QFileInfo(executable).isAbsolute()) return kFileNotFound;
  return QProcess::startDetached(executable, words) ? kStarted : kFileNotFound;
}

}  // namespace platform::elevation
