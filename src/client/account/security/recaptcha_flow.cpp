/*
 * Runs one verification from opening the browser to a single final result. A token from the server
 * and a cancel by the user both end in finish, while a failed start only sets the error and leaves
 * the result open.
 */
#include "account/security/recaptcha_flow.h"

#include <exception>

#include "account/security/recaptcha_server.h"
#include "common/url_launcher.h"

RecaptchaFlow::RecaptchaFlow(QString siteKey, QObject* parent)
    : QObject(parent), server_(new RecaptchaServer(std::move(siteKey), this)) {
  connect(server_, &RecaptchaServer::tokenReceived, this,
          [this](const QString& token) { finish(RecaptchaResult::succeeded(token)); });
}

RecaptchaFlow::~RecaptchaFlow() { server_->close(); }

void RecaptchaFlow::start() {
  try {
    server_->start();
    if (!UrlLauncher::open(server_->pageUrl())) {
      error_ = QStringLiteral("无法打开浏览器");
      waiting_ = false;
    }
  } catch (const std::exception& e) {
    error_ = QStringLiteral("启动验证服务失败: ") + QString::fromUtf8(e.what());
    waiting_ = false;
  }
  Q_EMIT changed();
}

void RecaptchaFlow::cancel() { finish(RecaptchaResult::cancelled()); }

void RecaptchaFlow::finish(RecaptchaResult result) {
  // The first result wins: a token delivered after a cancel is dropped here, so finished is
  // emitted once.
  if (result_) return;
  result_ = std::move(result);
  waiting_ = false;
  server_->close();
  Q_EMIT changed();
  Q_EMIT finished(*result_);
}
