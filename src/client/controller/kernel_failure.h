#pragma once

// Why a kernel request failed, for the user: no answer in the user's
// language, else the kernel's (or the system's) own words.

#include <QString>
#include <exception>

#include "controller/error_text.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"

[[nodiscard]] inline QString kernelFailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CoreNoReplyError&) {
    return AppLocalizations::messageForKey(QStringLiteral("kernelGaveNoAnswer"));
  } catch (...) {
  }
  return errorText(failure);
}
