#include <gtest/gtest.h>

#include <QLabel>

#include "accel/widgets/auth_parts.h"
#include "accel/widgets/login_page.h"
#include "accel/widgets/splash_page.h"
#include "common/url_launcher.h"
#include "widgets/navigation/navigator.h"

namespace {

// The gate's loads, answered at once: no configuration until `config` is set,
// a forced update to `url` when one is given.
struct Loads {
  bool config = false;
  std::optional<QString> updateUrl;
  int fetches = 0;

  SplashGateSteps steps() {
    SplashGateSteps s;
    s.fetchConfig = [this]() -> QCoro::Task<bool> {
      ++fetches;
      co_return config;
    };
    s.loadAuth = []() -> QCoro::Task<> { co_return; };
    s.loadVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.0.0"); };
    s.checkForUpdate = [this](const QString&) -> std::optional<UpdateCheckResult> {
      if (!updateUrl) return std::nullopt;
      UpdateCheckResult result;
      result.forced = true;
      result.hasUpdate = true;
      result.version = QStringLiteral("2.0.0");
      result.downloadUrl = *updateUrl;
      return result;
    };
    s.isLoggedIn = [] { return false; };
    s.checkLogin = []() -> QCoro::Task<SessionCheck> { co_return SessionCheck::valid; };
    s.logout = []() -> QCoro::Task<> { co_return; };
    s.importSubscription = []() -> QCoro::Task<bool> { co_return false; };
    return s;
  }
};

class AccelScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    UrlLauncher::setOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override { UrlLauncher::setOpener({}); }

  template <class T>
  static T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
  }

  std::vector<QUrl> opened;
};

TEST_F(AccelScreens, TheErrorScreenRetriesAllLoadsAndTheUpdateScreenOpensOnlyWebAddresses) {
  Loads loads;
  Navigator navigator;
  auto* gate = new AccelSplashPage([] { return new QWidget; }, loads.steps());
  navigator.setRoot(gate);
  ASSERT_EQ(gate->current()->objectName(), QStringLiteral("errorScreen"));
  EXPECT_EQ(find<QLabel>(gate->current(), QStringLiteral("errorMessage"))->text(),
            QStringLiteral("无法加载应用配置，请检查网络连接"));
  loads.config = true;
  find<QAbstractButton>(gate->current(), QStringLiteral("retry"))->click();
  EXPECT_EQ(loads.fetches, 2);
  EXPECT_TRUE(gate->loginPage());

  for (const auto& [url, opens] : std::vector<std::pair<QString, bool>>{
           {QStringLiteral("https://example.com/app.exe"), true},
           {QStringLiteral("file:///C:/Windows/System32/calc.exe"), false},
           {QString(), false}}) {
    opened.clear();
    loads.updateUrl = url;
    AccelSplashPage blocked([] { return new QWidget; }, loads.steps());
    ASSERT_EQ(blocked.current()->objectName(), QStringLiteral("updateScreen"));
    find<QAbstractButton>(blocked.current(), QStringLiteral("update"))->click();
    EXPECT_EQ(opened.size(), opens ? 1u : 0u) << url.toStdString();
    EXPECT_EQ(blocked.current()->objectName(), QStringLiteral("updateScreen")) << "no way past it";
  }
}

}  // namespace
