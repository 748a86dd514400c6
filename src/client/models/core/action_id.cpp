/*
 * Builds a request id that starts with its method's wire name.
 */
#include "models/core/action.h"

#include "base/ids.h"
#include "base/enum_text.h"

QString Action::newId(ActionMethod method) {
  return enumJsonText(method) + QLatin1Char('#') + Ids::id();
}
