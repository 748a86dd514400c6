/*
 * Builds the installation settings from environment variables and judges which URLs the remote
 * configuration may name. The shared object from accelSettings() is mutable, so a change made
 * through it is seen by later callers, while a later change of the environment is not.
 */
#include "account/config/accel_settings.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

QString env(const char* name) { return qEnvironmentVariable(name).trimmed(); }

// Set by the build beside the Linux stand-ins; a Windows build never has it.
#ifdef NORVALE_WITH_STANDINS
constexpr bool kStandInBuild = true;
#else
constexpr bool kStandInBuild = false;
#endif

}  // namespace

bool AccelSettings::buildCarriesStandIns() { return kStandInBuild; }

AccelSettings AccelSettings::fromEnvironment(bool standInBuild) {
  AccelSettings settings;
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  for (const auto& url : env("NORVALE_ACCEL_CONFIG_URLS").split(separators, Qt::SkipEmptyParts))
    settings.storageUrls.push_back(url);
  settings.configPrivateKey = env("NORVALE_ACCEL_CONFIG_KEY");
  // The key variable wins over the file; a file that cannot be opened leaves the key empty, with
  // no error raised.
  if (settings.configPrivateKey.isEmpty()) {
    const auto path = env("NORVALE_ACCEL_CONFIG_KEY_FILE");
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
      settings.configPrivateKey = QString::fromLatin1(file.readAll()).trimmed();
  }
  settings.chatwootHost = env("NORVALE_ACCEL_CHATWOOT_HOST");
  settings.crispHost = env("NORVALE_ACCEL_CRISP_HOST");
  settings.imageHost = env("NORVALE_ACCEL_IMAGE_HOST");
  if (settings.imageHost.isEmpty()) settings.imageHost = QStringLiteral("https://api.imgbb.com");
  settings.allowLoopbackHttp = standInBuild && env("NORVALE_ACCEL_LOOPBACK_HTTP") == QLatin1String("1");
  return settings;
}

bool AccelSettings::isAllowedRemoteUrl(const QUrl& url) const {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const auto scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (!kStandInBuild || scheme != QLatin1String("http") || !allowLoopbackHttp) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

AccelSettings& accelSettings() {
  static AccelSettings settings = AccelSettings::fromEnvironment();
  return settings;
}
