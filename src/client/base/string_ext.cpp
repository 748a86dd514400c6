/*
 * Stateless helpers that test, decode, hash, split and clean texts. The line functions share one
 * pattern, so hasLineBreak and linesOf agree on what ends a line, and entriesByLine relies on that
 * agreement. The patterns are function statics, built on first use and reused by later calls.
 */
#include "base/string_ext.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace StringExtension {

bool isUrl(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^(http|https|ftp)://"));
  return pattern.match(text).hasMatch();
}

bool isSvg(const QString& text) { return text.endsWith(QLatin1String(".svg")); }

std::optional<QByteArray> getBase64(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("base64,(.*)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto payload = match.captured(1).trimmed();
  if (payload.isEmpty()) return std::nullopt;
  // Without the abort flag Qt skips characters outside the Base64 alphabet and returns bytes even
  // for damaged input.
  auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

QString toMd5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QStringList splitByMultipleSeparators(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[, ;]+"));
  return text.split(separators, Qt::SkipEmptyParts);
}

namespace {

// PCRE's vertical white space: line feed, vertical tab, form feed, carriage
// return, next line, and the line and paragraph separators.
const QRegularExpression& lineBreaks() {
  static const QRegularExpression pattern(QStringLiteral("\\v"));
  return pattern;
}

}  // namespace

bool hasLineBreak(const QString& text) { return text.contains(lineBreaks()); }

// A "\r\n" pair matches as two breaks; the empty part between them is dropped with the other empty
// lines.
QStringList linesOf(const QString& text) { return text.split(lineBreaks(), Qt::SkipEmptyParts); }

std::vector<QString> entriesByLine(const std::vector<QString>& entries) {
  std::vector<QString> lines;
  lines.reserve(entries.size());
  for (const QString& entry : entries) {
    // An entry without a break is kept as it is, even when empty. An entry made only of breaks
    // adds nothing, and "a\n\nb" adds "a" and "b".
    if (!hasLineBreak(entry)) {
      lines.push_back(entry);
      continue;
    }
    for (const QString& line : linesOf(entry)) lines.push_back(line);
  }
  return lines;
}

QString safeFileName(const QString& name) {
  QString cleaned;
  cleaned.reserve(name.size());
  for (const QChar c : name) {
    const bool refused = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control ||
                         c.category() == QChar::Other_Format ||
                         QStringLiteral("/\\:*?\"<>|").contains(c);
    cleaned.append(refused ? QLatin1Char('_') : c);
  }
  static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
  cleaned.replace(dots, QStringLiteral("."));
  // Trimming has to come before the device check: " ..con.txt" becomes " .con.txt", then
  // "con.txt", and only in that form matches and ends as "_con.txt".
  static const QRegularExpression edges(QStringLiteral("^[\\s.]+|[\\s.]+$"));
  cleaned.remove(edges);
  // Windows reserves these names with any extension.
  static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
  if (device.match(cleaned).hasMatch()) cleaned.prepend(QLatin1Char('_'));
  return cleaned;
}

}  // namespace StringExtension
