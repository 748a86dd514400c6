#pragma once

#include <QString>

#include "base/date_time.h"

// Texts of local times.
namespace DateTimeExtension {

// "YYYY-MM-DD".
[[nodiscard]] QString show(const DateTime& time);
// "YYYY-MM-DD HH:MM:SS", 24-hour clock.
[[nodiscard]] QString showFull(const DateTime& time);
[[nodiscard]] bool isBeforeNow(const DateTime& time, const DateTime& now = DateTime::now());
// The localised age: years, months, days, hours, minutes ago or "just now"
// (also for a time in the future). Needs the localised texts loaded.
[[nodiscard]] QString lastUpdateTimeDesc(const DateTime& time, const DateTime& now = DateTime::now());

}  // namespace DateTimeExtension
