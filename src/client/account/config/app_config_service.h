#pragma once

// Downloads the operator's remote configuration (plain JSON, Base64 of JSON, an
// enciphered text, or Base64 JSON whose `encrypted` member holds the real one),
// keeps it for the process, picks the panel's base address by probing its
// domains, and answers the update check, the delay settings and the chat address.

#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "account/config/app_config.h"
#include "common/update_check.h"
#include "base/json_io.h"

class AppConfigService {
 public:
  struct Limits {
    // Each storage download: no bytes for `downloadInactivity`, or longer than `downloadTotal`.
    std::chrono::milliseconds downloadInactivity{10'000};
    std::chrono::milliseconds downloadTotal{30'000};
    // Each domain probe, likewise.
    std::chrono::milliseconds probeInactivity{5'000};
    std::chrono::milliseconds probeTotal{15'000};
  };

  // Downloads, reads and keeps the configuration from the first storage address
  // that delivers a usable one, then probes its domains. None when no address
  // did; the earlier configuration then stays. Never fails.
  [[nodiscard]] static QCoro::Task<std::optional<AppConfig>> fetchConfig();

  [[nodiscard]] static const std::optional<AppConfig>& config();
  [[nodiscard]] static const std::optional<QString>& validatedBaseUrl();

  // The probed domain, else the first configured one, else empty; never with a
  // trailing "/".
  [[nodiscard]] static QString apiBaseUrl();

  // None while no configuration is loaded.
  [[nodiscard]] static std::optional<UpdateCheckResult> checkForUpdate(const QString& runningVersion);

  // 0 to 100, or none.
  [[nodiscard]] static std::optional<int> latencyReductionPct();
  // At least 0, or none.
  [[nodiscard]] static std::optional<int> minLatencyThresholdMs();

  [[nodiscard]] static bool hasCustomerService();
  [[nodiscard]] static std::optional<QString> customerServiceUrl();

  // 1 when a is newer than b, -1 when older, 0 when the first three parts match.
  [[nodiscard]] static int _compareVersions(const QString& a, const QString& b);

  // The configuration's JSON object from the downloaded text. Throws.
  [[nodiscard]] static Json _parseConfig(const QString& text);
  // The same for the downloaded text as UTF-8 bytes.
  [[nodiscard]] static Json _parseConfig(const QByteArray& text);

  // The domains, with those the client may not use (not https) dropped.
  [[nodiscard]] static AppConfig _sanitized(AppConfig config);

  static void setLimits(Limits limits);
  // Tests: install or forget a configuration and the probed address.
  static void setConfigForTesting(std::optional<AppConfig> config);
  static void resetForTesting();

 private:
  [[nodiscard]] static QCoro::Task<std::optional<QString>> _findValidDomain();
};
