#pragma once

#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/date_time.h"
#include "l10n/app_locale.h"

// Small stateless helpers shared by the whole client. Every operation is static;
// `utils()` is the process-wide instance for callers that prefer it.
class Utils {
 public:
  // Ids::id() and Ids::uuidV4() (base/ids.h), for callers that use Utils.
  [[nodiscard]] static QString id();
  [[nodiscard]] static QString uuidV4();
  // 20 to 200 characters, each with even odds an ASCII letter or digit or a CJK
  // ideograph U+4E00..U+9FA5.
  [[nodiscard]] static QString generateRandomString();

  // The label with its trailing duplicate counter raised: "Home" gives "Home(1)",
  // "Home(9)" gives "Home(10)", "Home(3)x" gives "Home(3)x(1)". Counters of any
  // length are counted on as decimal text.
  [[nodiscard]] static QString getOverwriteLabel(const QString& label);

  // The file name of a "content-disposition" header value: the percent-decoded
  // "filename*" (its charset part is ignored), else "filename"; none without
  // either. A name past a readable length is cut (outside_text::cut).
  [[nodiscard]] static std::optional<QString> getFileNameForDisposition(const std::optional<QString>& value);

  // "en", "zh_CN", "zh_Hans_CN"; none for no text or another count of "_" parts.
  [[nodiscard]] static std::optional<AppLocale> getLocaleForString(const std::optional<QString>& text);

  // The address of the machine's preferred interface (Wi-Fi first, then those with
  // IPv4; IPv4 addresses first), loopback and link-local left out; "" when none.
  [[nodiscard]] static QString getLocalIpAddress();

  // Ctrl+W, the close-window shortcut.
  [[nodiscard]] static QKeySequence controlSingleActivator();

  // HH:MM:SS of a duration in milliseconds; "00:00:00" for none (or a negative
  // one); "99:59:59" beyond 99 hours.
  [[nodiscard]] static QString getTimeText(std::optional<std::int64_t> milliseconds);
  // HH:MM:SS of the time elapsed from `from` until `now` (00:00:00 for a later `from`).
  [[nodiscard]] static QString getTimeDifference(const DateTime& from, const DateTime& now = DateTime::now());
  // The last two characters of "0" and the number: 7 gives "07", 123 gives "23".
  [[nodiscard]] static QString getDateStringLast2(std::int64_t number);

  // "lumvik_YYYY-MM-DD.log" for today.
  [[nodiscard]] static QString logFile(const DateTime& now = DateTime::now());
  [[nodiscard]] static QString getTrayIconPath();

  // The platform's text-scale factor (the user's text size), read at its first
  // use and then kept; 1.0 where the platform reports none.
  [[nodiscard]] static double defaultTextScaleFactor();
  // Tests: the factor the platform reports (none: 1.0), kept until set again.
  static void setDefaultTextScaleFactorForTesting(std::optional<double> factor);

  // Runs an asynchronous function and gives its result unchanged.
  template <class F>
  static auto handleWatch(F&& function) {
    return std::forward<F>(function)();
  }
};

Utils& utils();
