#pragma once

// Whether a text the user reads is in the window's language: the four
// languages the client speaks, the English words left in a text of another
// one (what a Russian, Japanese or Chinese window must not show), and the
// words of a text that are not the window's own language's (a Chinese text in
// a Japanese window, which has no English word in it either).

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "l10n/message_lookup.h"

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

namespace detail {

// The shortest and longest piece of a word looked up in a table's texts.
inline constexpr qsizetype kShortestPiece = 2;
inline constexpr qsizetype kLongestPiece = 6;

// Every run of 1 to kLongestPiece letters in the texts of a language's table.
inline const QSet<QStringView>& tablePieces(const Language& language) {
  static QHash<QString, QString> texts;
  static QHash<QString, QSet<QStringView>> pieces;
  const QString name = QString::fromLatin1(language.name);
  if (const auto found = pieces.constFind(name); found != pieces.constEnd()) return *found;
  QString& all = texts[name];
  if (const MessageLookup* table = MessageLookup::findExact(name)) {
    for (const QString& key : table->keys()) {
      const Message* message = table->message(key);
      if (!message) continue;
      all += message->text + QLatin1Char('\n') + message->forms.other + QLatin1Char('\n');
      for (const auto* form : {&message->forms.zero, &message->forms.one, &message->forms.two,
                               &message->forms.few, &message->forms.many})
        if (*form) all += **form + QLatin1Char('\n');
    }
  }
  QSet<QStringView>& set = pieces[name];
  for (qsizetype start = 0; start < all.size(); ++start) {
    for (qsizetype length = 1; length <= kLongestPiece && start + length <= all.size(); ++length) {
      if (!all.at(start + length - 1).isLetter()) break;
      set.insert(QStringView(all).mid(start, length));
    }
  }
  return set;
}

// Whether `word` is made of pieces of the table's texts: the whole word when it
// is one letter long, else pieces of two letters or more, each found there
// (where an argument meets the text around it, a word is made of two).
inline bool madeOfPieces(QStringView word, const QSet<QStringView>& pieces) {
  if (word.size() == 1) return pieces.contains(word);
  std::vector<bool> reached(static_cast<std::size_t>(word.size()) + 1, false);
  reached[0] = true;
  for (qsizetype from = 0; from < word.size(); ++from) {
    if (!reached[static_cast<std::size_t>(from)]) continue;
    for (qsizetype length = kShortestPiece; length <= kLongestPiece && from + length <= word.size(); ++length) {
      if (!pieces.contains(word.mid(from, length))) break;
      reached[static_cast<std::size_t>(from + length)] = true;
    }
  }
  return reached.back();
}

}  // namespace detail

// The words of `text` (its runs of letters, in any script) that the message
// table of `language` does not hold, once what it quotes is taken out: empty
// for a text made of the window's own language's messages. Unlike
// englishWords, this tells a Chinese text in a Japanese window, or a Russian
// one in an English window.
inline QStringList wordsNotIn(const Language& language, QString text, const QStringList& quoted = {}) {
  for (const QString& part : quoted)
    if (!part.isEmpty()) text.remove(part);
  const QSet<QStringView>& pieces = detail::tablePieces(language);
  QStringList found;
  qsizetype start = -1;
  for (qsizetype at = 0; at <= text.size(); ++at) {
    const bool letter = at < text.size() && text.at(at).isLetter();
    if (letter && start < 0) start = at;
    if (letter || start < 0) continue;
    const QStringView word = QStringView(text).mid(start, at - start);
    if (!detail::madeOfPieces(word, pieces)) found << word.toString();
    start = -1;
  }
  return found;
}

}  // namespace language_sight
