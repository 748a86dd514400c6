/*
 * Connects the client with the account module and works out the delay a user is shown. attach
 * installs the host and hands the client an update check, which reloads the configuration before
 * asking it about the running version. getDisplayedDelay feeds the configured settings into
 * displayedDelay, which works from its arguments alone.
 */
#include "account/accel_module.h"

#include <QCoreApplication>
#include <cmath>

#include "account/config/app_config_service.h"
#include "common/request.h"

namespace AccelModule {

void attach(AccelHost* host) {
  setAccelHost(host);
  request().setUpdateChecker([]() { return checkForUpdate(); });
}

QCoro::Task<std::optional<UpdateCheckResult>> checkForUpdate() {
  auto fetch = AppConfigService::fetchConfig();
  co_await std::move(fetch);
  co_return AppConfigService::checkForUpdate(QCoreApplication::applicationVersion());
}

QCoro::Task<std::optional<LatestSubscription>> fetchLatestSubscription(Profile profile) {
  auto fetch = AccelControllerExt::fetchLatestSubscription(std::move(profile));
  co_return co_await std::move(fetch);
}

int _stableDelayOffset(const QString& proxyName, const QString& testUrl, int delay) {
  const auto text = proxyName + QLatin1Char('|') + testUrl + QLatin1Char('|') + QString::number(delay);
  std::uint64_t h = 0;
  // The remainder keeps h below 2^31, so the product fits 64 bits. For the units of "ab" h is 97,
  // then 97 * 31 + 98 = 3105; 3105 mod 11 is 3, which the return turns into -2. Results run from
  // -5 to 5.
  for (const QChar unit : text) h = (h * 31 + unit.unicode()) % (std::uint64_t{1} << 31);
  return static_cast<int>(h % 11) - 5;
}

std::optional<int> displayedDelay(std::optional<int> delay, const QString& proxyName, const QString& testUrl,
                                  std::optional<int> reductionPct, std::optional<int> thresholdMs) {
  if (!delay || *delay <= 0) return delay;
  if (!reductionPct || !thresholdMs) return delay;
  const int threshold = *thresholdMs;
  if (*delay <= threshold) return delay;
  // std::round rounds halves away from zero.
  const auto reduced = static_cast<long long>(std::round(static_cast<double>(*delay) * *reductionPct / 100.0));
  // The percentage is the share that stays, not the share taken off: at 40 with a threshold of 50,
  // a delay of 200 shows as 80, while 100 would give 40 and shows as 50 plus its offset, so 45 to
  // 55.
  long long shown = reduced >= threshold ? reduced
                                         : static_cast<long long>(threshold) +
                                               _stableDelayOffset(proxyName, testUrl, *delay);
  // A measured delay never shows as 0 (running) or negative (time-out).
  if (shown < 1) shown = 1;
  return static_cast<int>(shown);
}

std::optional<int> getDisplayedDelay(std::optional<int> delay, const QString& proxyName, const QString& testUrl) {
  if (!delay || *delay <= 0) return delay;
  return displayedDelay(delay, proxyName, testUrl, AppConfigService::latencyReductionPct(),
                        AppConfigService::minLatencyThresholdMs());
}

}  // namespace AccelModule
