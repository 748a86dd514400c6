/*
 * Turns a locale name into the spellings it may be stored under and tries them in a fixed order
 * against a test the caller supplies. The functions are pure text rules, and verifiedLocaleName
 * chains them. Message tables and plural rules therefore match names alike, while each caller
 * decides what counts as known.
 */
#include "l10n/locale_names.h"

#include <array>
#include <utility>

#include "l10n/app_locale.h"

namespace {

constexpr qsizetype kShortNameLength = 4;

bool isSeparator(QChar c) {
  return c == u'-' || c == u'_';
}

// Index of a "-" or "_" standing as the third or, failing that, the fourth character.
std::optional<qsizetype> separatorIndex(const QString& name) {
  if (name.size() < 3) return std::nullopt;
  if (isSeparator(name[2])) return 2;
  if (name.size() < 4) return std::nullopt;
  if (isSeparator(name[3])) return 3;
  return std::nullopt;
}

}  // namespace

QString localeNameOf(const AppLocale& locale) {
  if (locale.countryCode && locale.countryCode->isEmpty()) return locale.languageCode;
  return locale.toString();
}

QString canonicalizedLocaleName(const QString& name) {
  if (name == u"C") return QStringLiteral("en_ISO");
  // Because shorter names return here, the separator found below always has at least one character
  // after it; "en_" and "fil_" never get that far.
  if (name.size() <= kShortNameLength) return name;
  const auto separator = separatorIndex(name);
  if (!separator) return name;
  const QString language = name.left(*separator);
  QString region = name.mid(*separator + 1);
  // "fil-ph" gives "fil_PH", while "zh-Hans" keeps "Hans" because four characters are not below
  // the limit.
  if (region.size() < kShortNameLength) region = region.toUpper();
  return language + u'_' + region;
}

QString shortLocaleName(const QString& name) {
  if (name == u"invalid") return QStringLiteral("in");
  if (name.size() < 2) return name;
  if (const auto separator = separatorIndex(name)) return name.left(*separator).toLower();
  if (name.size() > 3) return name;
  return name.toLower();
}

QString deprecatedLocaleTwin(const QString& name) {
  static const std::array<std::pair<QStringView, QStringView>, 4> kTwins{
      {{u"iw", u"he"}, {u"fil", u"tl"}, {u"id", u"in"}, {u"no", u"nb"}}};
  for (const auto& [a, b] : kTwins) {
    if (name == a) return b.toString();
    if (name == b) return a.toString();
  }
  return name;
}

std::optional<QString> verifiedLocaleName(const QString& name,
                                          const std::function<bool(const QString&)>& exists) {
  if (exists(name)) return name;
  const QString canonical = canonicalizedLocaleName(name);
  const QString shortName = shortLocaleName(name);
  // Order decides when several candidates exist. For "iw_IL" they are "iw_IL", "iw", "iw_IL",
  // "he", "iw_IL" and "fallback", so a table named "he" is found only through the twin of the
  // short name.
  for (const QString& candidate :
       {canonical, shortName, deprecatedLocaleTwin(name), deprecatedLocaleTwin(shortName),
        deprecatedLocaleTwin(canonical), QStringLiteral("fallback")}) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}
