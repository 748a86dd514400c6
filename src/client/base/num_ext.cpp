/*
 * Formats reals as short text for display and compares them so that two NaN values count as equal,
 * which plain == would deny.
 */
#include "base/num_ext.h"

#include <cmath>

namespace NumExt {

QString fixed(double value) {
  auto text = QString::number(value, 'f', 1);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  // A small negative value rounds to "-0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

}  // namespace NumExt

bool sameReal(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
