#pragma once

#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"

// The calls that exist only on Windows: the administrator test, elevated starts
// through the shell, and the query and installation of the helper service with
// the system's service tool. Elsewhere they go to the platform layer's stand-ins.
class Windows {
 public:
  struct Waits {
    // After the elevated install was started, before the first query.
    std::chrono::milliseconds settle{1000};
    // Between the queries that wait for the service to run.
    std::chrono::milliseconds retry{1000};
    // A service tool that has not ended by then counts as failed.
    std::chrono::milliseconds serviceTool{15000};
  };

  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  [[nodiscard]] bool isElevated() const;
  // Starts `program` with administrator rights; true when the shell accepted the
  // start (result code above 32). The interface thread runs on while the
  // consent prompt is open. Logs the call at warning level.
  [[nodiscard]] QCoro::Task<bool> runas(QString program, QString arguments) const;
  // none: not installed, or the service tool cannot run or fails; running: the
  // tool reports it RUNNING and it answers the ping with the expected digest;
  // presence: otherwise.
  [[nodiscard]] QCoro::Task<WindowsHelperServiceStatus> checkService() const;
  // Installs (or reinstalls) and starts the helper service; true when it runs.
  [[nodiscard]] QCoro::Task<bool> registerService() const;

  void setWaits(Waits waits) { waits_ = waits; }
  [[nodiscard]] const Waits& waits() const { return waits_; }

 private:
  friend Windows& windows();
  Windows() = default;

  Waits waits_;
};

Windows& windows();
