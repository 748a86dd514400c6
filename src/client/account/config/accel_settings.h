#pragma once

// Installation settings of the account module: where the remote configuration
// is published, the key that deciphers it and the hosts of the chat services.
// None of them is a constant of the code; they come from the environment (or
// are set by tests) and are read once, at first use.
//
//   NORVALE_ACCEL_CONFIG_URLS      storage addresses of the configuration, separated by blanks or commas
//   NORVALE_ACCEL_CONFIG_KEY       the configuration's private key: 44 characters of Base64
//   NORVALE_ACCEL_CONFIG_KEY_FILE  a file holding that key (used when the key itself is not set)
//   NORVALE_ACCEL_CHATWOOT_HOST    base address of the hosted Chatwoot service
//   NORVALE_ACCEL_CRISP_HOST       base address of the Crisp service
//   NORVALE_ACCEL_IMAGE_HOST       base address of the image host for ticket pictures (https://api.imgbb.com
//                                  unless set)
//   NORVALE_ACCEL_LOOPBACK_HTTP    "1": plain http to 127.0.0.1 is accepted (tests and the local demo);
//                                  honoured only by a build that carries the Linux stand-ins, never on Windows

#include <QString>
#include <QUrl>
#include <vector>

struct AccelSettings {
  std::vector<QString> storageUrls;
  QString configPrivateKey;
  QString chatwootHost;
  QString crispHost;
  QString imageHost;
  bool allowLoopbackHttp = false;

  // Whether this build carries the Linux stand-ins (fixed when it is compiled).
  [[nodiscard]] static bool buildCarriesStandIns();

  [[nodiscard]] static AccelSettings fromEnvironment() { return fromEnvironment(buildCarriesStandIns()); }
  // `standInBuild`: whether NORVALE_ACCEL_LOOPBACK_HTTP may take effect.
  [[nodiscard]] static AccelSettings fromEnvironment(bool standInBuild);

  // Whether the remote configuration may name `url` as a panel domain, a
  // storage address or a download address: https, or http to a loopback
  // address when allowed (never in a build without the stand-ins).
  [[nodiscard]] bool isAllowedRemoteUrl(const QUrl& url) const;
};

// The process-wide settings, read from the environment at first use.
AccelSettings& accelSettings();
