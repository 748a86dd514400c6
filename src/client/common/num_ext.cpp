/*
 * Formats byte counts for display, dividing by 1024 until the number fits its unit.
 */
#include "common/num_ext.h"

#include <cmath>

#include "enum/enums.h"

namespace NumExt {

QString fixed(double value) {
  auto text = QString::number(value, 'f', 1);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    // "10.0" loses its last zero, then the point; the zero of the 10 stays, because the loop
    // stopped at the point.
    if (text.endsWith(u'.')) text.chop(1);
  }
  // A small negative value rounds to "-0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

TrafficShow traffic(double bytes) {
  constexpr double kStep = 1024;
  const auto units = enumValues<TrafficUnit>();
  std::size_t unit = 0;
  // The unit is chosen before rounding, so 1048575 bytes show as "1024" "KB". Counts too large for
  // the last unit stay in it.
  while (bytes >= kStep && unit + 1 < units.size()) {
    bytes /= kStep;
    ++unit;
  }
  return {fixed(bytes), QString::fromLatin1(enumName(units[unit]).data(), static_cast<qsizetype>(enumName(units[unit]).size()))};
}

}  // namespace NumExt
