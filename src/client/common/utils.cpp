#include "common/utils.h"

#include <QRandomGenerator>
#include <QUuid>

#include "models/date_time.h"

Utils& utils() {
  static Utils instance;
  return instance;
}

QString Utils::id() {
  constexpr int kLetters = 8;
  auto text = QString::number(DateTime::now().microsecondsSinceEpoch());
  auto* random = QRandomGenerator::global();
  for (int i = 0; i < kLetters; ++i) text += QChar(char16_t(u'a' + random->bounded(26)));
  return text;
}

QString Utils::uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
