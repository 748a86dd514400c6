/*
 * Converts an up and down pair of byte amounts to JSON, to the text form and to a short label
 * scaled to a unit. Amounts are held as doubles, and isIntegral decides for both JSON and text
 * form whether one is written as an integer.
 */
#include "models/traffic.h"

#include <cmath>
#include <limits>

#include "base/num_ext.h"
#include "enum/enums.h"
#include "models/text_form.h"

namespace {

// The limit rounds up to 2^63 as a double, so the strict "<" is what keeps the casts below in
// range.
bool isIntegral(double value) {
  return std::isfinite(value) && value == std::trunc(value) &&
         std::fabs(value) < static_cast<double>(std::numeric_limits<std::int64_t>::max());
}

Json number(double value) {
  if (isIntegral(value)) return static_cast<std::int64_t>(value);
  return value;
}

QString numberText(double value) {
  // Prints "5" where textform::number would give "5.0".
  if (isIntegral(value)) return QString::number(static_cast<std::int64_t>(value));
  return textform::number(value);
}

}  // namespace

Traffic Traffic::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Traffic");
  return {jsonio::field<double>(o, "up"), jsonio::field<double>(o, "down")};
}

Json Traffic::toJson() const { return {{"up", number(up)}, {"down", number(down)}}; }

QString Traffic::desc() const {
  return NumExt::traffic(up).show() + QStringLiteral(" ↑ ") + NumExt::traffic(down).show() + QStringLiteral(" ↓");
}

QString Traffic::toString() const {
  return TextForm(QStringLiteral("Traffic")).add("up", numberText(up)).add("down", numberText(down)).str();
}

QString TrafficShow::toString() const {
  return TextForm(QStringLiteral("TrafficShow")).add("value", value).add("unit", unit).str();
}

namespace NumExt {

TrafficShow traffic(double bytes) {
  constexpr double kStep = 1024;
  const auto units = enumValues<TrafficUnit>();
  std::size_t unit = 0;
  while (bytes >= kStep && unit + 1 < units.size()) {
    bytes /= kStep;
    ++unit;
  }
  const auto name = enumName(units[unit]);
  return {fixed(bytes), QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))};
}

}  // namespace NumExt
