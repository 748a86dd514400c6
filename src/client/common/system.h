#pragma once

#include <qcoro/qcorotask.h>

#include "enum/enums.h"

// The client's questions about the operating system, and the window-level exit
// and back actions.
class System {
 public:
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // The Windows major version number.
  [[nodiscard]] QCoro::Task<int> version() const;
  // True when the process runs with administrator rights, or the helper service
  // runs and answers its ping with the expected digest.
  [[nodiscard]] QCoro::Task<bool> checkIsAdmin() const;
  // none when rights are there already; otherwise installs the helper service:
  // success when it runs, error when that failed or was refused.
  [[nodiscard]] QCoro::Task<AuthorizeCode> authorizeCore() const;
  // Closes the main window, which ends the client.
  [[nodiscard]] QCoro::Task<> exit() const;
  // Hides the main window.
  [[nodiscard]] QCoro::Task<> back() const;

 private:
  friend System& system();
  System() = default;
};

// Overloads the C library's system(const char*); called without arguments it is
// this singleton.
System& system();
