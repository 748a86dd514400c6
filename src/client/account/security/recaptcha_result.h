#pragma once

// What a human verification ended with: a token, or an error text. A
// verification the user left answers the fixed cancelled result.

#include <QString>
#include <optional>

struct RecaptchaResult {
  static constexpr auto kCancelled = "用户取消验证";

  bool success = false;
  std::optional<QString> token;
  std::optional<QString> error;

  [[nodiscard]] static RecaptchaResult succeeded(QString token) { return {true, std::move(token), std::nullopt}; }
  [[nodiscard]] static RecaptchaResult cancelled() { return {false, std::nullopt, QString::fromUtf8(kCancelled)}; }
  [[nodiscard]] static RecaptchaResult failed(QString error) { return {false, std::nullopt, std::move(error)}; }

  [[nodiscard]] bool isCancelled() const { return !success && error == QString::fromUtf8(kCancelled); }
};
