#pragma once

// The account module end to end: the stand-in panel (remote configuration and
// panel API) and the stand-in kernel behind a real controller, in a home of the
// test's own. The panel's demo account is demo@lumvik.test / demo12345.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "account/api/user_api.h"
#include "account/auth/auth_service.h"
#include "account/config/accel_settings.h"
#include "account/config/app_config_service.h"
#include "account_views/home/home_model.h"
#include "accel/accel_support.h"
#include "common/preferences.h"
#include "common/profile_extension.h"
#include "common/url_launcher.h"
#include "controller/controller_fixture.h"
#include "controller/operation_hooks.h"
#include "state/global_state.h"

namespace accel_e2e {

// One home for the process-wide stores (preferences, data protection), bound
// before any test changes HOME for itself.
class StoresEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    QDir().mkpath(appPath().homeDirPath());
    (void)preferences();
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> home_;
};

class AccelFlow : public ControllerE2E {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    panel_ = std::make_unique<accel_test::PanelProcess>();
    if (!panel_->running()) GTEST_SKIP() << "the stand-in panel is not built beside the tests";
    // A fresh installation: no profiles yet, the proxy not started by itself.
    Config config = Config::freshInstall();
    config.appSetting.autoRun = false;
    config.appSetting.minimizeOnExit = false;
    replaceSettings(config);
    accelSettings().storageUrls = {panel_->base() + QStringLiteral("/web-config_tg.json")};
    accelSettings().allowLoopbackHttp = true;
    AppConfigService::resetForTesting();
    SiteConfigService::resetForTesting();
    awaitTask(AuthService::logout());
    AccelHomeModel::resetPopupForTesting();
    UrlLauncher::setOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // The window's controller runs the proxy for the signed-in account, as the client's does.
    configure = [](AppControllerOptions& options) { options.accountWindow = true; };
    makeController();
    CoreController* core = core_.get();
    ProfileExtension::setValidator([core](QByteArray bytes) -> QCoro::Task<QString> {
      auto check = core->validateConfigFormBytes(std::move(bytes));
      co_return co_await std::move(check);
    });
    hooks_.bind(*controller_);
    globalState().setAppController(controller_.get());
    // The kernel is up before the account asks it to check a subscription.
    awaitTask(controller_->init());
  }

  void TearDown() override {
    // The session's end below finds the proxy off: nothing is left stopping.
    if (controller_ && controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));
    globalState().setAppController(nullptr);
    UrlLauncher::setOpener({});
    ProfileExtension::setValidator({});
    awaitTask(AuthService::logout());
    accelSettings().storageUrls.clear();
    AppConfigService::resetForTesting();
    SiteConfigService::resetForTesting();
    ControllerE2E::TearDown();
    panel_.reset();
  }

  // From now on the panel answers `path` as `answer` says (its stand-in hook:
  // "status", "contentType", "body", "fillBytes", "delayMs"); an empty answer
  // gives the path back. Needs the remote configuration loaded.
  static void answerWith(const char* path, Json answer = Json::object()) {
    answer["path"] = path;
    const auto set = awaitTask(ApiClient::instance().post(QStringLiteral("/_standin/answers"), answer));
    ASSERT_TRUE(set.success) << path;
  }
  // An HTML page with status 200, as a captive portal or a proxy answers.
  static Json htmlPage() {
    return Json{{"status", 200}, {"contentType", "text/html"}, {"body", "<html><body><h1>Welcome</h1></body></html>"}};
  }
  // A JSON answer of the panel's envelope carrying `data`.
  static Json envelope(Json data) {
    return Json{{"status", 200},
                {"contentType", "application/json"},
                {"body", Json{{"status", "success"}, {"message", "操作成功"}, {"data", std::move(data)}}}};
  }
  // What the panel received at `path`, oldest first.
  static std::vector<Json> received(const std::string& path) {
    std::vector<Json> found;
    const auto all = awaitTask(ApiClient::instance().get(QStringLiteral("/_standin/requests")));
    for (const auto& request : all.data)
      if (request.value("path", std::string()) == path) found.push_back(request);
    return found;
  }

  std::unique_ptr<accel_test::PanelProcess> panel_;
  OperationHooks hooks_;
  std::vector<QUrl> opened;
};

}  // namespace accel_e2e
