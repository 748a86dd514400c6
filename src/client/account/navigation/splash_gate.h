#pragma once

// What the account module's gate shows in the whole window: the loading screen
// while the module starts, the error screen without a remote configuration, the
// blocking update screen for a version that is no longer supported, the login
// page while nobody is logged in, and the home page once a login is known. It
// also brings the account's subscription into the client after a login and
// checks a stored login against the panel in the background. A session that
// ends while the home shows (a logout, Clear Data, a refusal by the panel to
// any call) takes the window back to the login page.
//
// The screen part (AccelSplashPage) draws `screen()` and calls the operations;
// every step that reaches outside goes through `SplashGateSteps`, so tests run
// the machine without a network.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "account/api/user_api.h"
#include "common/update_check.h"

struct SplashGateSteps {
  // Loads the remote configuration; true when one is available.
  std::function<QCoro::Task<bool>()> fetchConfig;
  // Reads the stored login into memory.
  std::function<QCoro::Task<>()> loadAuth;
  // The running version text.
  std::function<QCoro::Task<QString>()> loadVersion;
  std::function<std::optional<UpdateCheckResult>(const QString& version)> checkForUpdate;
  std::function<bool()> isLoggedIn;
  // The panel's answer on the stored login; a refusal has already dropped it.
  std::function<QCoro::Task<SessionCheck>()> checkLogin;
  // Forgets the stored login (token, auth data, user information).
  std::function<QCoro::Task<>()> logout;
  // Imports the account's subscription into a client profile; its result is not looked at.
  std::function<QCoro::Task<bool>()> importSubscription;

  // The account module's own services.
  [[nodiscard]] static SplashGateSteps defaults();
};

class SplashGate final : public QObject {
  Q_OBJECT
 public:
  enum class Screen { loading, error, forceUpdate, home, login };

  static constexpr auto kInitialising = "正在初始化...";
  static constexpr auto kSyncing = "正在同步订阅...";
  static constexpr auto kNoConfig = "无法加载应用配置，请检查网络连接";
  static constexpr auto kInitFailed = "初始化失败: ";
  // What the sign-in page says after the panel refused the session.
  static constexpr auto kSessionExpired = "登录已失效，请重新登录";

  // From now until the start-up has read the stored login and, with one,
  // ended its import of the subscription, the start-up import is expected
  // (SubscriptionService): a start of the proxy that needs its profile waits.
  explicit SplashGate(SplashGateSteps steps = SplashGateSteps::defaults(), QObject* parent = nullptr);
  ~SplashGate() override;

  // The first match of: loading, error, forced update, logged in (home), else login.
  [[nodiscard]] Screen screen() const;

  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] bool loggedIn() const { return loggedIn_; }
  [[nodiscard]] bool forceUpdate() const { return forceUpdate_; }
  [[nodiscard]] const std::optional<UpdateCheckResult>& updateResult() const { return updateResult_; }
  [[nodiscard]] const std::optional<QString>& errorMessage() const { return errorMessage_; }
  [[nodiscard]] const QString& loadingText() const { return loadingText_; }
  // The login page shows because the panel refused the session (a call of
  // any page, or the start-up check); cleared by the next login.
  [[nodiscard]] bool sessionExpired() const { return sessionExpired_; }

  // The start-up: the three loads at once, then the configuration, the update
  // check and the stored login decide the screen. Never fails.
  QCoro::Task<> initApp();
  // The error screen's "重新加载": the loading screen and all three loads again.
  void retry();
  // After a successful login or registration: the subscription is imported
  // ("正在同步订阅..."), then the home page shows, whether the import worked or not.
  QCoro::Task<> handleLoginSuccess();
  // Back to the login page; the caller has already removed the session.
  void logout();
  // After a stored login was found: the panel's check, then the import. Only a
  // refusal of that same login sends the user back to the login page, which
  // then says the login expired; an unanswered check keeps it. Never fails.
  QCoro::Task<> backgroundSync();

 Q_SIGNALS:
  void changed();

 private:
  void update(const std::function<void()>& change);
  // The start-up's import has ended, or will not run.
  void endStartupImport();

  SplashGateSteps steps_;
  bool loading_ = true;
  bool loggedIn_ = false;
  bool forceUpdate_ = false;
  std::optional<UpdateCheckResult> updateResult_;
  std::optional<QString> errorMessage_;
  QString loadingText_;
  bool sessionExpired_ = false;
  // A login's subscription import runs; the session may still end under it.
  bool syncingLogin_ = false;
  // Counts logins and logouts, so a late answer about an earlier login changes nothing.
  quint64 sessionEpoch_ = 0;
  // The start-up's import is still expected of this gate.
  bool startupImportOpen_ = true;
};
