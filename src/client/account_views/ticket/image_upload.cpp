/*
 * Turns a picture file chosen by the user into encoded bytes, and posts such bytes to the image
 * host to get back an address. The two steps do not call each other: TicketsModel::uploadImage
 * runs the picker, checks the result against kMaxBytes, then awaits the upload. A cancelled or
 * unreadable pick is an empty optional, while a refused upload is an UploadError.
 */
#include "account_views/ticket/image_upload.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include "account/api/http_call.h"
#include "account/config/accel_settings.h"
#include "base/json_io.h"

namespace ticket_images {

namespace {
constexpr int kJpegQuality = 85;
constexpr auto kUploadLimits = accel_http::Limits{std::chrono::milliseconds(30'000), std::chrono::milliseconds(120'000)};
}  // namespace

// An empty key must be skipped, because replacing an empty string would put the mask between all
// characters. With the key "abc", "key=abc" becomes "key=***".
QString withoutKey(QString text, const QString& key) {
  if (!key.isEmpty()) text.replace(key, QStringLiteral("***"));
  return text;
}

std::optional<QByteArray> pickImage() {
  const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                    QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  if (path.isEmpty()) return std::nullopt;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // The size comes from the header, so a large picture is scaled while it is decoded. A 4000 x
  // 3000 picture gets height 3000 * 1920 / 4000 = 1440; the product is 64-bit because a very tall
  // picture would overflow an int.
  const QSize size = reader.size();
  if (size.isValid() && size.width() > kMaxWidth)
    reader.setScaledSize(QSize(kMaxWidth, static_cast<int>(static_cast<qint64>(size.height()) * kMaxWidth / size.width())));
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // PNG stays PNG, where -1 means the default compression. Other formats become JPEG, so a GIF is
  // sent as one still frame.
  const bool png = reader.format() == "png";
  image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : kJpegQuality);
  return bytes;
}

QCoro::Task<QString> upload(QByteArray bytes, QString key) {
  QUrl url(accelSettings().imageHost);
  if (!accelSettings().isAllowedRemoteUrl(url)) throw UploadError("图片服务地址无效");
  // Trailing slashes go first, so "/api/" and "/api" both lead to "/api/1/upload", and "/" leads
  // to "/1/upload".
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + QStringLiteral("/1/upload"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("key"), key);
  url.setQuery(query);
  // The Base64 alphabet has no "-", so the encoded picture can never contain the delimiter line.
  const QByteArray boundary = "norvale" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  QByteArray body;
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"\r\n\r\n";
  body += bytes.toBase64();
  body += "\r\n--" + boundary + "--\r\n";
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  const accel_http::Outcome outcome = co_await accel_http::send(request, "POST", body, kUploadLimits);
  if (!outcome.replied() || outcome.failure != accel_http::Outcome::Failure::none) {
    throw UploadError(withoutKey(accel_http::failureText(outcome), key).toStdString());
  }
  // Parsing without exceptions gives a discarded value for a body that is not JSON; it is no
  // object, so it ends as a refusal below.
  Json reply = Json::parse(outcome.body.toStdString(), nullptr, false);
  if (!reply.is_object() || reply.value("success", false) != true) throw UploadError("上传失败");
  const auto data = reply.find("data");
  const Json* address = data != reply.end() && data->is_object() && data->contains("url") ? &(*data)["url"] : nullptr;
  if (!address || !address->is_string() || address->get<std::string>().empty()) throw UploadError("上传失败");
  co_return QString::fromStdString(address->get<std::string>());
}

}  // namespace ticket_images
