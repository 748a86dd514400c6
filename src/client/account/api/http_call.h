#pragma once

// One HTTP exchange of the account module with time limits, reduced to what the
// callers read: the status and body, or the kind of transport failure.

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "common/download_size.h"

class QNetworkAccessManager;

namespace accel_http {

struct Limits {
  // No bytes moved for this long (connecting, sending or receiving).
  std::chrono::milliseconds inactivity{30'000};
  // The whole exchange.
  std::chrono::milliseconds total{90'000};
  // A body past this many bytes is stopped: the limit of every download.
  qint64 maxBytes = kDownloadSizeLimit;
};

struct Outcome {
  enum class Failure { none, timeout, connection, tooLarge, other };
  Failure failure = Failure::none;
  // The server's status; 0 when no reply came.
  int status = 0;
  QByteArray contentType;
  QByteArray body;
  // The network library's description of a failure, with addresses redacted.
  QString errorText;

  [[nodiscard]] bool replied() const { return status != 0; }
};

// The network client of the account module: the application's proxy rule,
// certificates verified in the ordinary way. Lives as long as the application.
QNetworkAccessManager& client();

// Sends `verb` ("GET" or "POST") with `body`. Never throws for network failures.
// A reply whose body passes `limits.maxBytes` is stopped there (tooLarge).
// Redirects follow the request's own policy, or never from https to http.
[[nodiscard]] QCoro::Task<Outcome> send(QNetworkRequest request, QByteArray verb, QByteArray body, Limits limits);

}  // namespace accel_http
