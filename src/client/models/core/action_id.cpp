#include "common/utils.h"
#include "models/core/action.h"

QString Action::newId(ActionMethod method) {
  const auto name = enumJsonName(method);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + QLatin1Char('#') + Utils::id();
}
