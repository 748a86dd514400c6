#include "platform/atomic_file.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace platform {
namespace {

// The client's own mark in a temporary name, and the random part's length.
constexpr QLatin1String kTempMark(".norvale-tmp-");
constexpr int kRandomDigits = 16;

}  // namespace

QString temporaryNameBeside(const QString& target) {
  return target + kTempMark +
         QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), kRandomDigits, 16, QLatin1Char('0'));
}

bool isLeftoverTempName(const QString& name) {
  // Exactly the form temporaryNameBeside gives, after a name of the file's own.
  static const QRegularExpression pattern(QStringLiteral("\\A.+\\.norvale-tmp-[0-9a-f]{16}\\z"));
  return pattern.match(name).hasMatch();
}

}  // namespace platform
