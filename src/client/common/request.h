#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/cancel_token.h"
#include "common/download_size.h"
#include "common/ip_lookup.h"
#include "common/update_check.h"
#include "models/ip_info.h"
#include "models/result.h"

class QNetworkAccessManager;

// A download that failed: no connection, a refused or broken transfer, a status
// outside 200 to 299, a time-out, or an address that is not http or https. The
// text never holds the address's query or user info.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A download whose body passed the size limit; it was stopped there.
class DownloadTooLargeError : public RequestError {
 public:
  using RequestError::RequestError;
};

// Why a finished transfer does not count although it may have a status: the
// one rule of every download of the client, a script's `fetch` included. A body
// cut short, one that could not be unpacked, one stopped at the size limit, a
// reset or no answer at all is a failed transfer, never a partial success. An
// error status with a whole body is no transfer failure (the caller decides).
struct TransferFailure {
  enum class Kind { tooLarge, timedOut, unpack, broken };
  Kind kind = Kind::broken;
  // "the download of <address> ...": the address without query, fragment or user info.
  QString text;
};

// What the caller saw while the transfer ran.
struct TransferWatch {
  // The size limit stopped it (capDownloadSize), at `sizeLimit` bytes.
  bool tooLarge = false;
  qint64 sizeLimit = kDownloadSizeLimit;
  // The caller's own time limit stopped it.
  bool timedOut = false;
  // Body bytes the caller already took from the reply as they arrived.
  qint64 alreadyRead = 0;
};

// The failure of the finished `reply` for `requested`, or none when its body is
// the whole answer. Call before reading the body.
[[nodiscard]] std::optional<TransferFailure> transferFailure(const QNetworkReply& reply, const QUrl& requested,
                                                             const TransferWatch& watch);

struct UnpackedBody;

// What a packed body for one download fails with, in the window's language.
// Made on the interface thread (the message tables live there), before the
// body is unpacked, which may be on another thread.
struct UnpackReasons {
  // It unpacks past the size limit.
  QString tooLarge;
  // It cannot be unpacked: damaged or cut short.
  QString damaged;
  // It came packed in an encoding the client did not ask for.
  QString unknownEncoding;
};
[[nodiscard]] UnpackReasons unpackReasons(const QUrl& requested, qint64 sizeLimit);

// The failure of a packed body that `unpackBody` could not unpack, or none
// when it unpacked. Safe on any thread.
[[nodiscard]] std::optional<TransferFailure> unpackedBodyFailure(const UnpackedBody& unpacked,
                                                                 const UnpackReasons& reasons);

struct HttpResponse {
  int statusCode = 0;
  // As received; Qt joins a repeated header's values with ", ".
  QList<QNetworkReply::RawHeaderPair> headers;
  QByteArray body;

  // The value of header `name`, compared without regard to case; none when missing.
  [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
};

struct HttpTextResponse {
  int statusCode = 0;
  QList<QNetworkReply::RawHeaderPair> headers;
  QString data;
};

// The client's own HTTP traffic apart from the account module: downloads of
// profiles and other texts, the public-IP lookup, the helper service's control
// API and the update check.
class Request {
 public:
  // The fixed user agent of the plain client (IP lookup and helper service).
  static constexpr auto kPlainUserAgent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/120.0.0.0 Safari/537.36";
  static constexpr auto kHelperBaseUrl = "http://127.0.0.1:47890";

  struct Limits {
    // Downloads end when no bytes came for `downloadInactivity`. A slow transfer
    // that keeps receiving goes on; only one longer than `downloadTotal` (generous,
    // for subscriptions of many megabytes) is cut off.
    std::chrono::milliseconds downloadInactivity{30'000};
    std::chrono::milliseconds downloadTotal{600'000};
    std::chrono::milliseconds ipLookup{10'000};
    std::chrono::milliseconds helperCall{2'000};
    // Every download (a script's fetch included) stops past this many bytes.
    qint64 downloadSize = kDownloadSizeLimit;
  };

  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Asks every lookup service at once. Success with the first good reading;
  // success without data when all failed; the error "cancelled" when the token
  // was cancelled first. Once the result is known the token is cancelled, which
  // stops the lookups still running.
  [[nodiscard]] QCoro::Task<Result<IpInfo>> checkIp(std::shared_ptr<CancelToken> cancelToken = nullptr);

  // GET through the download client (proxy rule, user agent valid at the start).
  // Throws RequestError (DownloadTooLargeError past the size limit; also when
  // `cancelToken` is cancelled first, which stops the transfer). The text form
  // is decoded on a worker thread.
  [[nodiscard]] QCoro::Task<HttpResponse> getFileResponseForUrl(QUrl url,
                                                                std::shared_ptr<CancelToken> cancelToken = nullptr);
  [[nodiscard]] QCoro::Task<HttpTextResponse> getTextResponseForUrl(QUrl url);

  // The helper service's control API. Never fail: every problem reads as false.
  [[nodiscard]] QCoro::Task<bool> pingHelper();
  // Starts the kernel program beside the client with `arg`.
  [[nodiscard]] QCoro::Task<bool> startCoreByHelper(QString arg);
  [[nodiscard]] QCoro::Task<bool> startCoreByHelper(QString path, QString arg);
  [[nodiscard]] QCoro::Task<bool> stopCoreByHelper();

  // What the account module's update check gives; none while it has installed none.
  [[nodiscard]] QCoro::Task<std::optional<UpdateCheckResult>> checkForUpdate();

  // ---- set by the application state and the account module ----
  // The user agent of downloads (GlobalState.ua); the product user agent until set.
  void setUserAgentSource(std::function<QString()> source) { userAgentSource_ = std::move(source); }
  // The expected kernel digest (GlobalState.coreSha256); no helper counts as running until set.
  void setCoreSha256Source(std::function<QString()> source) { coreSha256Source_ = std::move(source); }
  void setUpdateChecker(UpdateChecker checker) { updateChecker_ = std::move(checker); }

  // ---- installation settings; tests point them at local fakes ----
  void setIpLookupServices(std::vector<IpLookupService> services) { ipLookupServices_ = std::move(services); }
  void setHelperBaseUrl(QUrl url) { helperBaseUrl_ = std::move(url); }
  void setLimits(Limits limits) { limits_ = limits; }
  [[nodiscard]] const Limits& limits() const { return limits_; }

 private:
  friend Request& request();
  Request();

  struct HelperReply {
    int statusCode = 0;
    QByteArray body;
  };

  QNetworkAccessManager& plainClient();
  QNetworkAccessManager& downloadClient();
  [[nodiscard]] QString userAgent() const;
  [[nodiscard]] QCoro::Task<HttpResponse> download(QUrl url, std::shared_ptr<CancelToken> cancelToken = nullptr);
  // GET without a body, POST without one, or POST of JSON.
  struct HelperBody {
    enum class Kind { none, empty, json } kind = Kind::none;
    QByteArray json;
  };
  [[nodiscard]] QCoro::Task<std::optional<HelperReply>> helperCall(QString path, HelperBody body);

  QPointer<QNetworkAccessManager> plainClient_;
  QPointer<QNetworkAccessManager> downloadClient_;
  std::function<QString()> userAgentSource_;
  std::function<QString()> coreSha256Source_;
  UpdateChecker updateChecker_;
  std::vector<IpLookupService> ipLookupServices_;
  QUrl helperBaseUrl_;
  Limits limits_;
};

Request& request();
