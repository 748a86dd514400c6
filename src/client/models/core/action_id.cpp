#include "models/core/action.h"

#include "base/ids.h"

QString Action::newId(ActionMethod method) {
  const auto name = enumJsonName(method);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + QLatin1Char('#') + Ids::id();
}
