#pragma once

// One HTTP exchange of the account module with time limits, reduced to what the
// callers read: the status and body, or the kind of transport failure.

#include <QByteArray>
#include <QNetworkReply>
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
  // The network library's code and description of a failure (addresses
  // redacted): for the log; what the user reads is `failureText`.
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorText;
  // The limit a stopped body passed (tooLarge).
  qint64 maxBytes = 0;

  [[nodiscard]] bool replied() const { return status != 0; }
};

// What the account pages say about a transfer that brought no usable reply, in
// the pages' language: "网络连接超时", "网络连接失败", or "请求出错: " and the
// kind of failure (the size limit, a refused secure connection, ...).
[[nodiscard]] QString failureText(const Outcome& outcome);

// The network client of the account module: the application's proxy rule,
// certificates verified in the ordinary way. Lives as long as the application.
QNetworkAccessManager& client();

// Sends `verb` ("GET" or "POST") with `body`. Never throws for network failures.
// A reply whose body passes `limits.maxBytes` is stopped there (tooLarge).
// Redirects follow the request's own policy, or never from https to http.
[[nodiscard]] QCoro::Task<Outcome> send(QNetworkRequest request, QByteArray verb, QByteArray body, Limits limits);

}  // namespace accel_http
