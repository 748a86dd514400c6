#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace StringExtension {

// Starts with "http://", "https://" or "ftp://" (case-sensitive).
[[nodiscard]] bool isUrl(const QString& text);
[[nodiscard]] bool isSvg(const QString& text);
// The bytes of the Base64 payload after the first "base64," up to the end of
// its line; none when there is none, it is empty or it does not decode.
[[nodiscard]] std::optional<QByteArray> getBase64(const QString& text);
// MD5 of the UTF-8 bytes as 32 lower-case hexadecimal characters.
[[nodiscard]] QString toMd5(const QString& text);
// Split at every run of commas, blanks and semicolons, without empty parts.
[[nodiscard]] QStringList splitByMultipleSeparators(const QString& text);
// Whether a text runs over more than one line: it holds a line break (line
// feed, carriage return, vertical tab, form feed, next line, or Unicode's line
// or paragraph separator).
[[nodiscard]] bool hasLineBreak(const QString& text);
// The lines of a text, without empty ones.
[[nodiscard]] QStringList linesOf(const QString& text);
// A list whose entries each hold one line, read from entries that may hold
// several (stored by a version whose fields took line breaks): an entry of
// several lines stands for its lines.
[[nodiscard]] std::vector<QString> entriesByLine(const std::vector<QString>& entries);
// A file name that is safe to propose in a save dialog: path separators,
// control and format characters (such as a right-to-left override) and the characters Windows refuses become "_", ".." runs
// and leading or trailing dots and blanks go, and a reserved device name
// ("CON", "NUL", "COM1" ...) gets a leading "_". Empty when nothing is left.
[[nodiscard]] QString safeFileName(const QString& name);

}  // namespace StringExtension
