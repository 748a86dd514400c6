#pragma once

// The proxies page's two sheets against the stand-in kernel: a profile with
// two downloaded proxy providers (one that the kernel cannot fetch), a local
// file provider outside the profile's provider folder and a downloaded rule
// provider; the message dialogs recorded; the controller reachable as the
// application's.

#include <QDirIterator>
#include <QLabel>
#include <QTest>

#include "controller/provider_operations.h"
#include "controller_ops/ops_fixture.h"
#include "widgets/card/common_card.h"

inline const char* kProvidersProfileYaml = R"(mixed-port: 7777
mode: rule
proxies:
  - {name: a, type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}
  - {name: b, type: ss, server: 192.0.2.2, port: 8388, cipher: aes-128-gcm, password: x}
proxy-providers:
  good: {type: http, url: "http://good.example/sub", interval: 3600}
  bad: {type: http, url: "http://bad.example/sub", interval: 3600}
  local: {type: file, path: providers/local.yaml}
rule-providers:
  ads: {type: http, behavior: domain, url: "http://rules.example/ads", interval: 3600}
proxy-groups:
  - {name: Proxy, type: select, proxies: [b, a], use: [good]}
rules:
  - RULE-SET,ads,REJECT
  - MATCH,Proxy
)";

inline const QByteArray kGoodContent =
    "proxies:\n  - {name: g1, type: ss, server: 192.0.2.11, port: 1, cipher: aes-128-gcm, "
    "password: y}\n";
inline const QByteArray kLocalContent =
    "proxies:\n  - {name: l1, type: ss, server: 192.0.2.21, port: 1, cipher: aes-128-gcm, "
    "password: y}\n";
inline const QByteArray kRulesContent = "payload:\n  - example.com\n  - example.org\n";

class RecordedDialogs final : public DialogPort {
 public:
  QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool cancelable) override {
    shown.push_back({title, message});
    titleStyle.push_back(false);
    cancelables.push_back(cancelable);
    co_return true;
  }
  QCoro::Task<std::optional<bool>> showTitleStyleMessage(QString title, QString message, bool cancelable) override {
    shown.push_back({title, message});
    titleStyle.push_back(true);
    cancelables.push_back(cancelable);
    co_return true;
  }
  std::vector<std::pair<QString, QString>> shown;
  // Per dialog shown: whether its message is in the title-medium style.
  std::vector<bool> titleStyle;
  // Per dialog shown: whether it offered Cancel beside Confirm.
  std::vector<bool> cancelables;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `root` with its content.
inline std::map<QString, QByteArray> filesUnder(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = readFile(path);
  }
  return files;
}

// The card that shows `label`, among the descendants of `root`.
inline CommonCard* cardLabeled(QWidget* root, const QString& label) {
  for (auto* card : root->findChildren<CommonCard*>()) {
    for (auto* text : card->findChildren<QLabel*>())
      if (text->text() == label) return card;
  }
  return nullptr;
}

class ProvidersE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    writeFile(appPath().getProfilePath(QStringLiteral("p1")), kProvidersProfileYaml);
    writeFile(appPath().homeDirPath() + QStringLiteral("/providers/local.yaml"), kLocalContent);
  }

  void TearDown() override {
    globalState().setAppController(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpsE2E::TearDown();
  }

  // Started, the downloaded providers' files in place except the failing one's.
  void startWithProviders() {
    start();
    if (HasFatalFailure()) return;
    controller_->ports().dialogs = dialogs;
    globalState().setAppController(controller_.get());
    ASSERT_TRUE(provider("good").path.has_value());
    writeFile(*provider("good").path, kGoodContent);
    writeFile(*provider("ads").path, kRulesContent);
  }

  [[nodiscard]] static ExternalProvider provider(const QString& name) {
    for (const auto& p : providersProvider().value())
      if (p.name == name) return p;
    ADD_FAILURE() << "no provider " << name.toStdString();
    return {};
  }

  [[nodiscard]] static bool anyUpdating() {
    const auto& providers = providersProvider().value();
    return std::any_of(providers.begin(), providers.end(),
                       [](const auto& p) { return p.isUpdating; });
  }

  [[nodiscard]] static QString profileFolder() {
    return appPath().getProvidersDirPath(QStringLiteral("p1"));
  }

  std::shared_ptr<RecordedDialogs> dialogs = std::make_shared<RecordedDialogs>();
};
