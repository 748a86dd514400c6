#pragma once

// The kernel's check of a configuration reads a copy of it from a file of the
// client's own. When that copy cannot be written the check cannot run: this
// error says why, naming no file of the client's (the user never gave one);
// whoever knows what the user gave names it (a profile's label).

#include <QString>
#include <stdexcept>

#include "l10n/reason_texts.h"

class ConfigCheckNotRunError : public std::runtime_error {
 public:
  // `cause`: why the copy could not be written, in the current language.
  explicit ConfigCheckNotRunError(const QString& cause)
      : std::runtime_error(reason_texts::configNotChecked(cause).toStdString()), cause_(cause) {}
  [[nodiscard]] const QString& cause() const { return cause_; }

 private:
  QString cause_;
};
