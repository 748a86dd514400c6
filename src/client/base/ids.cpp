/*
 * Makes text identifiers from the clock and Qt's random generators.
 */
#include "base/ids.h"

#include <QRandomGenerator>
#include <QUuid>

#include "base/date_time.h"

namespace Ids {

QString id() {
  constexpr int kLetters = 8;
  auto text = QString::number(DateTime::now().microsecondsSinceEpoch());
  auto* random = QRandomGenerator::global();
  // The letters tell apart ids made within the same microsecond; bounded(26) gives 0 to 25.
  for (int i = 0; i < kLetters; ++i) text += QChar(char16_t(u'a' + random->bounded(26)));
  return text;
}

QString uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace Ids
