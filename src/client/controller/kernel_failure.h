#pragma once

// Why a kernel request failed, for the user: no kernel or no answer in the
// user's language, else the kernel's (or the system's) own words.

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

#include "controller/error_text.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "script/script_engine.h"

// A set-up that did not complete: `what()` is the sentence the user reads when
// nothing else tells it (what failed and what became of the change), `words()`
// the reason itself, for a sentence of its own (a start that failed at it).
class SetupFailedError : public std::runtime_error {
 public:
  SetupFailedError(const QString& told, QString words)
      : std::runtime_error(told.toStdString()), words_(std::move(words)) {}
  [[nodiscard]] const QString& words() const { return words_; }

 private:
  QString words_;
};

// The failure is a set-up's own (SetupFailedError).
[[nodiscard]] inline bool isSetupFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SetupFailedError&) {
    return true;
  } catch (...) {
  }
  return false;
}

[[nodiscard]] inline QString kernelFailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SetupFailedError& e) {
    return e.words();
  } catch (const CoreNotRunningError&) {
    return AppLocalizations::messageForKey(QStringLiteral("kernelNotRunning"));
  } catch (const CoreNoReplyError&) {
    return AppLocalizations::messageForKey(QStringLiteral("kernelGaveNoAnswer"));
  } catch (const ScriptError& e) {
    // The client's own sentence about the script, inside another.
    return message_text::clause(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  return errorText(failure);
}
