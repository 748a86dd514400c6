#pragma once

// Whether a text the user reads is in the window's language: the four
// languages the client speaks, and the English words left in a text of
// another one (what a Russian, Japanese or Chinese window must not show).

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

namespace language_sight {

struct Language {
  const char* name;
  AppLocale locale;
};

inline const std::vector<Language>& languages() {
  static const std::vector<Language> all{
      {"en", {.languageCode = QStringLiteral("en")}},
      {"ja", {.languageCode = QStringLiteral("ja")}},
      {"ru", {.languageCode = QStringLiteral("ru")}},
      {"zh_CN", {.languageCode = QStringLiteral("zh"), .countryCode = QStringLiteral("CN")}},
  };
  return all;
}

// The languages other than English.
inline std::vector<Language> otherLanguages() {
  auto all = languages();
  all.erase(all.begin());
  return all;
}

// Latin words of three letters or more left in `text` once what it quotes
// (`quoted`: addresses, file names, a peer's words) is taken out, apart from
// names and units that every language writes so. Empty for a text in Russian,
// Japanese or Chinese.
inline QStringList englishWords(QString text, const QStringList& quoted = {}) {
  for (const QString& part : quoted)
    if (!part.isEmpty()) text.remove(part);
  static const QStringList kEverywhere{QStringLiteral("Norvale"), QStringLiteral("MiB"), QStringLiteral("KiB"),
                                       QStringLiteral("http"),    QStringLiteral("https"), QStringLiteral("UTF"),
                                       QStringLiteral("API"),     QStringLiteral("NUL"), QStringLiteral("map")};
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  QStringList found;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString w = it.next().captured();
    if (!kEverywhere.contains(w)) found << w;
  }
  return found;
}

}  // namespace language_sight
