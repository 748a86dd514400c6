#pragma once

// The one client of the panel API: base address + path, the session's
// "Authorization" value, time limits, and every reply or transport failure
// turned into an ApiResponse. A 401 or 403 to a call that carried the session
// ends that session (AuthService::dropRefusedSession) before the answer is
// handed back; the panel's messages reach the pages bounded in length.

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/api/http_call.h"
#include "base/json_io.h"
#include "base/outside_text.h"

struct ApiResponse {
  bool success = false;
  // The envelope's `data`, the whole body when it is no JSON object, null after a transport failure.
  Json data;
  std::optional<QString> message;
  // The HTTP status; 0 when no reply came.
  int statusCode = 0;

  // A reply with a status of 200 to 299.
  [[nodiscard]] static ApiResponse fromResponse(int status, const QByteArray& contentType, const QByteArray& body);
  // A transport failure, or a reply with another status.
  [[nodiscard]] static ApiResponse fromError(const accel_http::Outcome& outcome);

  // Why a page could not use this answer: the message of a failed one
  // ("请求失败" without one); for an accepted one whose data is not what the
  // call brings, "数据格式错误", never its success message.
  [[nodiscard]] QString failureText() const;

  // The panel refused the session (HTTP 401 or 403).
  [[nodiscard]] bool isAuthRefusal() const { return statusCode == 401 || statusCode == 403; }

  // A panel message as the pages show it: at most kShownMessageLines lines of
  // at most kShownMessageLength characters in all, cut ones ending in "…".
  static constexpr qsizetype kShownMessageLength = outside_text::kReadableLength;
  static constexpr qsizetype kShownMessageLines = 4;
  [[nodiscard]] static QString shownMessage(const QString& message);
};

// Thrown before anything is sent while no panel address is known.
class ApiBaseUrlError : public std::runtime_error {
 public:
  ApiBaseUrlError() : std::runtime_error("API 基础地址未配置") {}
};

// Ordered text pairs of a query or form body; keys and values are encoded when sent.
using ApiParams = std::vector<std::pair<QString, QString>>;

class ApiClient {
 public:
  static ApiClient& instance();

  // GET base + path (a query already in `path` is kept) with `params` added to the query.
  [[nodiscard]] QCoro::Task<ApiResponse> get(QString path, ApiParams params = {});
  // POST base + path with `body` as a JSON object.
  [[nodiscard]] QCoro::Task<ApiResponse> post(QString path, Json body);
  // POST base + path with `body` form-encoded.
  [[nodiscard]] QCoro::Task<ApiResponse> postFormUrlEncoded(QString path, ApiParams body);

  // The base address followed by `path`; throws ApiBaseUrlError without one.
  [[nodiscard]] static QString _getFullUrl(const QString& path);
  // Pairs percent-encoded and joined by "&".
  [[nodiscard]] static QByteArray encodePairs(const ApiParams& pairs);

  void setLimits(accel_http::Limits limits) { limits_ = limits; }

 private:
  ApiClient() = default;
  [[nodiscard]] QCoro::Task<ApiResponse> send(QString path, ApiParams params, QByteArray verb,
                                              QByteArray contentType, QByteArray body);

  accel_http::Limits limits_{std::chrono::milliseconds(30'000), std::chrono::milliseconds(90'000)};
};
