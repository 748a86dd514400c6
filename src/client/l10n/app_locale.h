#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// A user-interface locale: a language code with an optional script and country code,
// e.g. {"zh", none, "CN"}. Unlike QLocale it keeps exactly the parts it was given, so an
// unsupported or partial locale ("zh" alone, "de_DE") survives as it was stored.
struct AppLocale {
  QString languageCode;
  std::optional<QString> scriptCode;
  std::optional<QString> countryCode;

  // The parts that are present and not empty, joined with "_": "en", "zh_CN", "zh_Hans_CN".
  [[nodiscard]] QString toString() const;

  // Language and country of a QLocale ("C" for the C locale); the script is left out,
  // as in QLocale::name().
  [[nodiscard]] static AppLocale fromQLocale(const QLocale& locale);

  bool operator==(const AppLocale&) const = default;
};
