/*
 * Fills the forms' step slots with the real services: the request slots forward to UserApi or
 * SiteConfigService and hand back the task, and siteSettings gathers a plain snapshot. Strings
 * come in by value and are moved on. verify and showSent stay empty and timers null, so a user of
 * these defaults sets or tests them first.
 */
#include "account_widgets/auth/auth_steps.h"

#include "account/api/user_api.h"

AuthFormSteps AuthFormSteps::defaults() {
  AuthFormSteps steps;
  steps.login = [](QString email, QString password) {
    return UserApi::login(std::move(email), std::move(password));
  };
  steps.registerAccount = [](QString email, QString password, std::optional<QString> code,
                             QString invite, std::optional<QString> recaptcha) {
    return UserApi::register_(std::move(email), std::move(password), std::move(code),
                              std::move(invite), std::move(recaptcha));
  };
  steps.sendEmailVerify = [](QString email, std::optional<QString> recaptcha, bool forget) {
    return UserApi::sendEmailVerify(std::move(email), std::move(recaptcha), forget);
  };
  steps.resetPassword = [](QString email, QString code, QString password) {
    return UserApi::resetPassword(std::move(email), std::move(code), std::move(password));
  };
  steps.fetchSiteConfig = [] { return SiteConfigService::fetchConfig(); };
  // Reads the service at each call, so steps copied before a fetch still answer what the service
  // holds now.
  steps.siteSettings = [] {
    SiteSettings settings;
    // False until siteConfig() holds a value; the other fields are filled either way.
    settings.loaded = SiteConfigService::siteConfig().has_value();
    settings.emailVerify = SiteConfigService::isEmailVerify();
    settings.inviteForce = SiteConfigService::isInviteForce();
    settings.whitelist = SiteConfigService::emailWhitelist();
    settings.needRecaptcha = SiteConfigService::needRecaptcha();
    settings.siteKey = SiteConfigService::recaptchaSiteKey();
    return settings;
  };
  return steps;
}
