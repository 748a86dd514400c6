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
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

#include "accel/api/api_client.h"
#include "accel/api/user_api.h"
#include "accel/auth/auth_service.h"
#include "accel/config/accel_settings.h"
#include "accel/config/app_config_service.h"
#include "accel/security/ecc_cipher.h"
#include "await_task.h"
#include "common/app_path.h"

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

// A secp256k1 key pair made for the test, and the publisher's side of the cipher.
class TestKey {
 public:
  TestKey() {
    group_.reset(EC_GROUP_new_by_curve_name(NID_secp256k1));
    scalar_.reset(BN_new());
    BN_rand_range(scalar_.get(), EC_GROUP_get0_order(group_.get()));
    point_.reset(EC_POINT_new(group_.get()));
    EC_POINT_mul(group_.get(), point_.get(), scalar_.get(), nullptr, nullptr, nullptr);
  }

  // The private key in its setting's form.
  [[nodiscard]] QString privateKeyBase64() const {
    QByteArray bytes(32, '\0');
    BN_bn2binpad(scalar_.get(), reinterpret_cast<unsigned char*>(bytes.data()), 32);
    return QString::fromLatin1(bytes.toBase64());
  }

  struct Parts {
    QByteArray point;   // 65 bytes
    QByteArray sharedX; // 32 bytes
    QByteArray iv;
    QByteArray cipher;
    [[nodiscard]] QString text() const { return QString::fromLatin1((point + iv + cipher).toBase64()); }
  };

  // Enciphers `plain` as it stands (no padding is added: the caller pads).
  [[nodiscard]] Parts encipherRaw(const QByteArray& plain) const {
    Parts parts;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> ephemeral(BN_new(), BN_free);
    BN_rand_range(ephemeral.get(), EC_GROUP_get0_order(group_.get()));
    std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> publicPoint(EC_POINT_new(group_.get()), EC_POINT_free);
    std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> shared(EC_POINT_new(group_.get()), EC_POINT_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> x(BN_new(), BN_free);
    EC_POINT_mul(group_.get(), publicPoint.get(), ephemeral.get(), nullptr, nullptr, nullptr);
    EC_POINT_mul(group_.get(), shared.get(), nullptr, point_.get(), ephemeral.get(), nullptr);
    EC_POINT_get_affine_coordinates(group_.get(), shared.get(), x.get(), nullptr, nullptr);
    parts.point = QByteArray(65, '\0');
    EC_POINT_point2oct(group_.get(), publicPoint.get(), POINT_CONVERSION_UNCOMPRESSED,
                       reinterpret_cast<unsigned char*>(parts.point.data()), 65, nullptr);
    parts.sharedX = QByteArray(32, '\0');
    BN_bn2binpad(x.get(), reinterpret_cast<unsigned char*>(parts.sharedX.data()), 32);
    unsigned char key[32];
    SHA256(reinterpret_cast<const unsigned char*>(parts.sharedX.constData()), 32, key);
    parts.iv = QByteArray(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(parts.iv.data()), 16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key,
                       reinterpret_cast<const unsigned char*>(parts.iv.constData()));
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    parts.cipher = QByteArray(plain.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(parts.cipher.data());
    EVP_EncryptUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), out + written, &tail);
    parts.cipher.resize(written + tail);
    return parts;
  }

  // PKCS#7 padding, then the cipher form.
  [[nodiscard]] QString encipher(const QByteArray& plain) const { return encipherRaw(pkcs7(plain)).text(); }

  [[nodiscard]] static QByteArray pkcs7(QByteArray plain) {
    const int pad = 16 - static_cast<int>(plain.size() % 16);
    plain.append(QByteArray(pad, static_cast<char>(pad)));
    return plain;
  }

 private:
  std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group_{nullptr, EC_GROUP_free};
  std::unique_ptr<BIGNUM, decltype(&BN_free)> scalar_{nullptr, BN_free};
  std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> point_{nullptr, EC_POINT_free};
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
