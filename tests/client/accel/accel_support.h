#pragma once

// Shared pieces of the account module's tests: a home directory of their own,
// a test key pair with an encipherer of the configuration's cipher form, the
// stand-in panel program, and resets of the module's process-wide state.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "account/api/api_client.h"
#include "account/api/user_api.h"
#include "account/auth/auth_service.h"
#include "account/config/accel_settings.h"
#include "account/config/app_config_service.h"
#include "account/security/ecc_cipher.h"
#include "await_task.h"
#include "common/app_path.h"
#include "test_key.h"

namespace accel_test {

// One home directory for the whole test program: the preference store and
// the data-protection key live there.
class HomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    QDir().mkpath(appPath().homeDirPath());
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> home_;
};

// Installs `key` as the configuration key of this process.
inline void useKey(const TestKey& key) {
  accelSettings().configPrivateKey = key.privateKeyBase64();
  EccCipher::reloadKey();
}

// Forgets the module's process-wide state between tests.
inline void resetModule() {
  AppConfigService::resetForTesting();
  SiteConfigService::resetForTesting();
  awaitTask(AuthService::logout());
  accelSettings().storageUrls.clear();
  accelSettings().allowLoopbackHttp = true;
}

// The stand-in panel program beside the tests, started on a free port.
class PanelProcess {
 public:
  explicit PanelProcess(QStringList arguments = {}) {
    program_ = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikPanel");
    if (!QFileInfo(program_).isExecutable()) return;
    process_.setProgram(program_);
    process_.setArguments(arguments);
    process_.start();
    if (!process_.waitForStarted(5000)) return;
    if (!process_.waitForReadyRead(5000)) return;
    const auto line = QString::fromLatin1(process_.readLine()).trimmed();
    static const QRegularExpression pattern(QStringLiteral("^listening (\\d+)$"));
    const auto match = pattern.match(line);
    if (match.hasMatch()) port_ = match.captured(1).toUShort();
  }
  ~PanelProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  PanelProcess(const PanelProcess&) = delete;
  PanelProcess& operator=(const PanelProcess&) = delete;

  [[nodiscard]] bool running() const { return port_ != 0; }
  [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

 private:
  QString program_;
  QProcess process_;
  quint16 port_ = 0;
};

}  // namespace accel_test
