/*
 * Writes a double as text in one of three shapes, whole, fixed or exponent, besides the names for
 * NaN and the infinities.
 */
#include "models/text_form.h"

#include <charconv>

namespace textform {

QString number(double value) {
  // Plain decimals from 1e-6 up to 1e21, the exponent form outside them.
  constexpr double kSmallest = 1e-6;
  constexpr double kLargest = 1e21;
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  const double magnitude = std::fabs(value);
  // Tested before the range check so that 0, which lies below kSmallest, reads "0.0".
  if (value == std::trunc(value) && magnitude < kLargest) return QString::number(value, 'f', 1);
  char buffer[400];
  if (magnitude >= kSmallest && magnitude < kLargest) {
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
  }
  // "1.5e-07" reads "1.5e-7": the exponent without leading zeros.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
  // Skips "e" and the sign; the loop below keeps the last digit.
  const auto exponent = text.indexOf(QLatin1Char('e')) + 2;
  while (exponent + 1 < text.size() && text[exponent] == QLatin1Char('0')) text.remove(exponent, 1);
  return text;
}

}  // namespace textform
