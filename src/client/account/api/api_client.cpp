#include "account/api/api_client.h"

#include <QNetworkRequest>
#include <QUrl>

#include "account/accel_log.h"
#include "account/auth/auth_service.h"
#include "account/config/app_config.h"
#include "account/config/app_config_service.h"
#include "base/outside_text.h"

namespace {

bool saysJson(const QByteArray& contentType) { return contentType.toLower().contains("json"); }

// The decoded body: JSON when the content type says so and it parses, else the text.
Json decodeBody(const QByteArray& contentType, const QByteArray& body) {
  if (saysJson(contentType)) {
    try {
      return jsonio::parse(body.toStdString());
    } catch (const std::exception&) {
    }
  }
  return Json(body.toStdString());
}

std::optional<QString> messageOf(const Json& object) {
  const auto found = object.find("message");
  if (found == object.end() || found->is_null()) return std::nullopt;
  const QString whole = accel_json::anyText(*found);
  QString shown = ApiResponse::shownMessage(whole);
  // A message cut for the screen goes whole to the console.
  if (shown != whole) accelLog(QStringLiteral("[ApiClient] 服务器消息: ") + whole);
  return shown;
}

}  // namespace

ApiResponse ApiResponse::fromResponse(int status, const QByteArray& contentType, const QByteArray& body) {
  ApiResponse response;
  response.statusCode = status;
  const auto decoded = decodeBody(contentType, body);
  if (decoded.is_object()) {
    // A "status" member decides; the HTTP status only without one.
    const auto member = decoded.find("status");
    if (member != decoded.end())
      response.success = member->is_string() && member->get<std::string>() == "success";
    else
      response.success = status == 200;
    if (const auto data = decoded.find("data"); data != decoded.end()) response.data = *data;
    response.message = messageOf(decoded);
    return response;
  }
  // Every call asks for a JSON object: anything else (an HTML page, a list, a
  // bare text, an empty body) is no answer of the panel's, whatever the status.
  response.success = false;
  response.data = decoded;
  response.message = QStringLiteral("请求失败");
  return response;
}

ApiResponse ApiResponse::fromError(const accel_http::Outcome& outcome) {
  ApiResponse response;
  response.statusCode = outcome.status;
  using Failure = accel_http::Outcome::Failure;
  if (outcome.replied()) {
    Json decoded;
    if (saysJson(outcome.contentType) || outcome.body.trimmed().startsWith('{')) {
      try {
        decoded = jsonio::parse(outcome.body.toStdString());
      } catch (const std::exception&) {
      }
    }
    if (decoded.is_object())
      response.message = messageOf(decoded).value_or(QStringLiteral("请求失败"));
    else
      response.message = QStringLiteral("请求失败: %1").arg(outcome.status);
    return response;
  }
  // The network library's own words (English) go to the console only.
  if (outcome.failure != Failure::timeout && outcome.failure != Failure::connection && !outcome.errorText.isEmpty())
    accelLog(QStringLiteral("[ApiClient] ") + outcome.errorText);
  response.message = accel_http::failureText(outcome);
  return response;
}

QString ApiResponse::shownMessage(const QString& message) {
  // Its first lines, looked for without splitting a message of any length.
  qsizetype end = -1;
  for (qsizetype line = 0; line < kShownMessageLines; ++line) {
    end = message.indexOf(QLatin1Char('\n'), end + 1);
    if (end < 0) break;
  }
  const QString lines = end < 0 ? message : message.left(end);
  const QString shown = outside_text::cut(lines, kShownMessageLength);
  if (end < 0) return shown;
  return shown.endsWith(QChar(0x2026)) ? shown : shown.trimmed() + QChar(0x2026);
}

QString ApiResponse::failureText() const {
  // An accepted answer is a failure only for what its data lacks: its own
  // message ("操作成功") would read as the reason.
  if (success) return QStringLiteral("数据格式错误");
  return message && !message->trimmed().isEmpty() ? *message : QStringLiteral("请求失败");
}

ApiClient& ApiClient::instance() {
  static ApiClient client;
  return client;
}

QString ApiClient::_getFullUrl(const QString& path) {
  const auto base = AppConfigService::apiBaseUrl();
  if (base.isEmpty()) throw ApiBaseUrlError();
  return base + path;
}

QByteArray ApiClient::encodePairs(const ApiParams& pairs) {
  QByteArray out;
  for (const auto& [key, value] : pairs) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, ApiParams params) {
  auto call = send(std::move(path), std::move(params), "GET", {}, {});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, Json body) {
  if (body.is_null()) body = Json::object();
  auto call = send(std::move(path), {}, "POST", "application/json", QByteArray::fromStdString(body.dump()));
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> ApiClient::postFormUrlEncoded(QString path, ApiParams body) {
  auto call = send(std::move(path), {}, "POST", "application/x-www-form-urlencoded", encodePairs(body));
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> ApiClient::send(QString path, ApiParams params, QByteArray verb, QByteArray contentType,
                                         QByteArray body) {
  QUrl url(_getFullUrl(path), QUrl::StrictMode);
  if (!url.isValid()) throw std::invalid_argument("the panel address is not valid");
  if (!params.empty()) {
    auto query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty()) query += '&';
    url.setQuery(QString::fromLatin1(query + encodePairs(params)), QUrl::StrictMode);
  }
  QNetworkRequest request(url);
  // A redirect re-sends the body and the "Authorization" value: never to another origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setRawHeader("Accept", "application/json");
  if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(contentType));
  // Read at the moment of sending, so a login or logout counts from the next call.
  const QString session = AuthService::isLoggedIn() ? *AuthService::authData() : QString();
  if (!session.isEmpty()) request.setRawHeader("Authorization", session.toUtf8());
  auto call = accel_http::send(request, verb, body, limits_);
  const auto outcome = co_await std::move(call);
  // The panel refused the session this call carried: it ends here, for every
  // page and call alike, as the start-up check ends a refused one.
  if (!session.isEmpty() && (outcome.status == 401 || outcome.status == 403)) {
    accelLog(QStringLiteral("[ApiClient] 会话被拒绝: HTTP %1 %2").arg(outcome.status).arg(path.section(QLatin1Char('?'), 0, 0)));
    auto drop = AuthService::dropRefusedSession(session);
    co_await std::move(drop);
  }
  if (outcome.replied() && outcome.status >= 200 && outcome.status <= 299)
    co_return ApiResponse::fromResponse(outcome.status, outcome.contentType, outcome.body);
  co_return ApiResponse::fromError(outcome);
}
