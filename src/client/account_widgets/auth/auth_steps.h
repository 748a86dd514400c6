#pragma once

// What the sign-in, registration and password reset flows reach outside
// themselves: the panel's endpoints, its guest settings, the human
// verification and the message bar. Tests and the gallery replace each.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "account/api/api_client.h"
#include "account/security/recaptcha_result.h"

class OneShotTimers;

// The panel's guest settings that shape the forms.
struct SiteSettings {
  // Whether the settings were ever loaded.
  bool loaded = false;
  bool emailVerify = true;
  bool inviteForce = false;
  std::vector<QString> whitelist;
  // Human verification with a site key.
  bool needRecaptcha = false;
  QString siteKey;
};

struct AuthFormSteps {
  std::function<QCoro::Task<ApiResponse>(QString email, QString password)> login;
  std::function<QCoro::Task<ApiResponse>(QString email, QString password,
                                         std::optional<QString> emailCode, QString inviteCode,
                                         std::optional<QString> recaptcha)>
      registerAccount;
  std::function<QCoro::Task<ApiResponse>(QString email, std::optional<QString> recaptcha,
                                         bool forgetPassword)>
      sendEmailVerify;
  std::function<QCoro::Task<ApiResponse>(QString email, QString code, QString password)>
      resetPassword;
  std::function<QCoro::Task<bool>()> fetchSiteConfig;
  std::function<SiteSettings()> siteSettings;
  // The human verification with a site key; set by the page that opens it.
  std::function<QCoro::Task<RecaptchaResult>(QString siteKey)> verify;
  // The green message bar after a code was sent.
  std::function<void(const QString& text)> showSent;
  // The countdown and the reset's closing delay run on these; null: the global state's.
  OneShotTimers* timers = nullptr;

  // The panel's endpoints and site settings (no verification, no message bar).
  [[nodiscard]] static AuthFormSteps defaults();
};
