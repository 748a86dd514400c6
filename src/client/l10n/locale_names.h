#pragma once

#include <QString>
#include <functional>
#include <optional>

struct AppLocale;

// Rules by which the message catalogue matches locale names such as "en_US", "ja" or "zh_CN".

// The name under which a locale is loaded: the language alone when the country code is
// present but empty, otherwise the locale's text form.
[[nodiscard]] QString localeNameOf(const AppLocale& locale);

// "C" becomes "en_ISO"; names of up to 4 characters stay as they are; otherwise a "-" or "_"
// as the third (or else fourth) character becomes "_" and a following part shorter than 4
// characters is upper-cased: "en-us" gives "en_US", "zh_Hans_CN" stays as it is.
[[nodiscard]] QString canonicalizedLocaleName(const QString& name);

// The language part: "en_US" gives "en", "invalid" gives "in"; a name without a separator is
// lower-cased when it has at most 3 characters and kept otherwise.
[[nodiscard]] QString shortLocaleName(const QString& name);

// The other spelling of a renamed language code ("iw"/"he", "fil"/"tl", "id"/"in", "no"/"nb");
// any other name comes back unchanged.
[[nodiscard]] QString deprecatedLocaleTwin(const QString& name);

// The first of the name, its canonical form, its short form, the twins of the name, of the
// short form and of the canonical form, and "fallback" that passes `exists`; none when no
// candidate passes.
[[nodiscard]] std::optional<QString> verifiedLocaleName(
    const QString& name, const std::function<bool(const QString&)>& exists);
