// The settings pages against the stand-in kernel: a change made on its page
// reaches config.yaml or the kernel; TUN with and without rights; geo updates;
// the DNS page.

#include <QAbstractButton>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

#include "controller/controller_fixture.h"
#include "common/print.h"
#include "state/message_queue.h"
#include "views/config/dns_items.h"
#include "views/config/general_items.h"
#include "views/config/network_items.h"
#include "views/resources/resources_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/navigator.h"

namespace {

class SettingsPagesE2E : public ControllerE2E {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    globalState().setMessageQueue(&queue_);
    cells::listen(&noticeOwner_, queue_.shownMessages(),
                  [this](const std::vector<CommonMessage>&, const std::vector<CommonMessage>& shown) {
                    for (const auto& message : shown) notices_.push_back(message.text);
                  });
    // The kernel refuses what this file names, while it exists.
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults().toUtf8());
  }
  void TearDown() override {
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    globalState().setMessageQueue(nullptr);
    globalState().setAppController(nullptr);
    navigator_.reset();
    ControllerE2E::TearDown();
  }

  [[nodiscard]] QString faults() const { return faultsDir_.filePath(QStringLiteral("faults")); }
  void refuse(const QString& lines) {
    QFile file(faults());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.toUtf8());
  }
  // Every notice shown so far, in order.
  [[nodiscard]] const std::vector<QString>& notices() const { return notices_; }
  // Whether a notice shown after the first `from` holds `text`: a notice from
  // the start-up (a request that found the kernel busy on a loaded machine) is
  // not the one looked for.
  [[nodiscard]] bool toldSince(std::size_t from, const QString& text) const {
    return std::any_of(notices_.begin() + static_cast<std::ptrdiff_t>(std::min(from, notices_.size())), notices_.end(),
                       [&text](const QString& notice) { return notice.contains(text); });
  }
  // The text of a row's second line.
  [[nodiscard]] QString subtitle(const QString& title) const {
    ListItem* item = row(title);
    if (!item) return {};
    const auto labels = item->findChildren<QLabel*>();
    return labels.size() > 1 ? labels.at(1)->text() : QString();
  }

  void start(Authorize authorize = {}) {
    makeController(std::move(authorize));
    globalState().setAppController(controller_.get());
    awaitTask(controller_->init());
    ASSERT_TRUE(globalState().appState.isInit);
  }

  QWidget* show(QWidget* page) {
    navigator_ = std::make_unique<Navigator>();
    navigator_->resize(600, 1600);
    navigator_->setRoot(page);
    navigator_->show();
    return page;
  }

  ListItem* row(const QString& title) const {
    for (auto* item : navigator_->findChildren<ListItem*>()) {
      if (!item->isVisibleTo(navigator_.get())) continue;
      const auto labels = item->findChildren<QLabel*>();
      if (!labels.isEmpty() && labels.first()->text() == title) return item;
    }
    return nullptr;
  }
  void toggle(const QString& title) {
    ListItem* item = row(title);
    ASSERT_NE(item, nullptr) << title.toStdString();
    ASSERT_NE(item->switchControl(), nullptr) << title.toStdString();
    QTest::mouseClick(item->switchControl(), Qt::LeftButton);
  }

  // The last update the kernel was sent, as JSON.
  [[nodiscard]] std::optional<Json> lastUpdate() const {
    const auto data = recorder_->lastData(ActionMethod::updateConfig);
    if (!data || !data->is_string()) return std::nullopt;
    return Json::parse(data->get<std::string>());
  }

  // LAN access as the kernel runs it: that of the request it took last, an
  // update or a set-up (which loaded config.yaml; a refused set-up puts back
  // the file the kernel runs with).
  [[nodiscard]] std::optional<bool> kernelAllowLan() const {
    const auto update = recorder_->lastTaken(ActionMethod::updateConfig);
    const auto setUp = recorder_->lastTaken(ActionMethod::setupConfig);
    if (update && (!setUp || update->first > setUp->first)) {
      const Json sent = Json::parse(update->second.get<std::string>());
      return sent.at("allow-lan").get<bool>();
    }
    if (!setUp) return std::nullopt;
    return configYaml()["allow-lan"].as<bool>();
  }
  [[nodiscard]] bool switchShows(const QString& title) const {
    ListItem* item = row(title);
    return item && item->switchControl() && item->switchControl()->value();
  }
  [[nodiscard]] static QByteArray configBytes() {
    QFile file(appPath().configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Waits until the kernel runs with a set-up it took and nothing is pending.
  void settled() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->lastTaken(ActionMethod::setupConfig).has_value(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingProvider().value(); }, 10000));
  }

  std::unique_ptr<Navigator> navigator_;
  QTemporaryDir faultsDir_;
  MessageQueue queue_{eventLoopTimers()};
  std::vector<QString> notices_;
  QObject noticeOwner_;
};

// Live settings go to the kernel's update method; the others into config.yaml at the next generation.
TEST_F(SettingsPagesE2E, ASettingChangedOnItsPageReachesTheKernel) {
  start();
  show(new ConfigView());
  const struct {
    const char* row;
    const char* key;
    bool expected;
  } live[] = {
      {"IPv6", "ipv6", false},
      {"AllowLan", "allow-lan", true},
      {"Unified delay", "unified-delay", false},
      {"TCP concurrent", "tcp-concurrent", false},
  };
  for (const auto& c : live) {
    SCOPED_TRACE(c.row);
    toggle(QString::fromLatin1(c.row));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto update = lastUpdate();
          return update && update->contains(c.key) && (*update)[c.key].get<bool>() == c.expected;
        },
        10000));
  }

  // Appending the system DNS generates the configuration again at once.
  const int setUps = recorder_->count(ActionMethod::setupConfig);
  toggle(QStringLiteral("Append System DNS"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::setupConfig) > setUps; }, 10000));
  const YAML::Node config = configYaml();
  const YAML::Node servers = config["dns"]["nameserver"];
  ASSERT_TRUE(servers && servers.IsSequence() && servers.size() > 0);
  EXPECT_EQ(servers[servers.size() - 1].as<std::string>(), "system://");
  EXPECT_FALSE(config["ipv6"].as<bool>()) << "the regenerated file holds the live changes too";
  EXPECT_TRUE(config["allow-lan"].as<bool>());
}

TEST_F(SettingsPagesE2E, TunWithoutRightsTurnsBackOffWithTheNotice) {
  start([]() -> QCoro::Task<AuthorizeCode> { co_return AuthorizeCode::error; });
  show(new NetworkListView());
  toggle(QStringLiteral("TUN"));
  EXPECT_TRUE(patchKarvoConfigProvider().value().tun.enable);
  ASSERT_TRUE(QTest::qWaitFor([] { return !patchKarvoConfigProvider().value().tun.enable; }, 10000));
  EXPECT_FALSE(row(QStringLiteral("TUN"))->switchControl()->value()) << "the switch follows";
  EXPECT_FALSE(realTunEnableProvider().value());
}

TEST_F(SettingsPagesE2E, TunWithRightsComesIntoForce) {
  // The helper is installed on the first question; asked again after the
  // restart through it, the rights are there.
  auto asked = std::make_shared<int>(0);
  start([asked]() -> QCoro::Task<AuthorizeCode> {
    co_return ++*asked == 1 ? AuthorizeCode::success : AuthorizeCode::none;
  });
  show(new NetworkListView());
  toggle(QStringLiteral("TUN"));
  ASSERT_TRUE(QTest::qWaitFor([] { return realTunEnableProvider().value(); }, 10000));
  EXPECT_TRUE(patchKarvoConfigProvider().value().tun.enable);
  EXPECT_TRUE(row(QStringLiteral("TUN"))->switchControl()->value());
}

TEST_F(SettingsPagesE2E, AGeoUpdateThatFailsShowsTheKernelsTextAndOneThatSucceedsRereadsTheFile) {
  start();
  auto* view = new ResourcesView();
  show(view);
  auto rows = view->findChildren<GeoDataListItem*>();
  ASSERT_EQ(rows.size(), 4);
  GeoDataListItem* asn = nullptr;
  for (auto* r : rows)
    if (r->item().label == "ASN") asn = r;
  ASSERT_NE(asn, nullptr);

  // Missing from the home directory: the kernel refuses and says why.
  QFile::remove(QDir(appPath().homeDirPath()).filePath(QStringLiteral("ASN.mmdb")));
  awaitTask(asn->handleUpdate());
  ASSERT_EQ(dialogs.size(), 1U);
  EXPECT_TRUE(dialogs.front().contains(QStringLiteral("ASN.mmdb not found"))) << dialogs.front().toStdString();
  EXPECT_FALSE(asn->isUpdating());

  auto* line = asn->findChild<QLabel*>(QStringLiteral("geoFileLine"));
  ASSERT_NE(line, nullptr);
  // The read after the failed update found no file: no stale line stays.
  ASSERT_TRUE(QTest::qWaitFor([&] { return line->text().trimmed().isEmpty(); }));

  // Present: the update succeeds and the row reads the file again.
  QFile file(QDir(appPath().homeDirPath()).filePath(QStringLiteral("ASN.mmdb")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(2048, 'x'));
  file.close();
  auto succeeding = asn->handleUpdate();
  awaitTask(succeeding);
  EXPECT_EQ(dialogs.size(), 1U) << "no failure shown";
  EXPECT_TRUE(QTest::qWaitFor([&] { return line->text().startsWith("2KB") || line->text().startsWith("2.0KB"); }))
      << line->text().toStdString();
}

// With override on, the DNS page's settings replace the profile's DNS in config.yaml.
TEST_F(SettingsPagesE2E, TheDnsPageOverridesTheProfilesDnsInConfigYaml) {
  start();
  show(new DnsListView());
  const auto regenerated = [this](const QString& row) {
    const int setUps = recorder_->count(ActionMethod::setupConfig);
    toggle(row);
    return QTest::qWaitFor([&] { return recorder_->count(ActionMethod::setupConfig) > setUps; }, 10000);
  };
  ASSERT_TRUE(regenerated(QStringLiteral("Override Dns")));
  EXPECT_FALSE(configYaml()["dns"]["prefer-h3"].as<bool>());
  ASSERT_TRUE(regenerated(QStringLiteral("PreferH3")));
  EXPECT_TRUE(patchKarvoConfigProvider().value().dns.preferH3);
  EXPECT_TRUE(configYaml()["dns"]["prefer-h3"].as<bool>());
}

// LAN access decides where config.yaml puts the DNS listener: each change of
// it makes a new set-up, opening the listener to the LAN and shutting it again.
TEST_F(SettingsPagesE2E, AllowLanOpensAndShutsTheDnsListenerInConfigYaml) {
  start();
  show(new ConfigView());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::setupConfig) > 0; }, 10000));
  ASSERT_EQ(configYaml()["dns"]["listen"].as<std::string>(), "127.0.0.1:1053");
  for (const bool lan : {true, false}) {
    SCOPED_TRACE(lan ? "LAN allowed" : "LAN shut out");
    const int setUps = recorder_->count(ActionMethod::setupConfig);
    toggle(QStringLiteral("AllowLan"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::setupConfig) > setUps; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingProvider().value(); }, 10000));
    const YAML::Node config = configYaml();
    EXPECT_EQ(config["allow-lan"].as<bool>(), lan);
    EXPECT_EQ(config["dns"]["listen"].as<std::string>(), lan ? "0.0.0.0:1053" : "127.0.0.1:1053");
  }
}

// A value the kernel refuses does not stay on the page: the page goes back to
// the value in force, and the kernel's message is shown.
TEST_F(SettingsPagesE2E, ARefusedSettingReturnsThePageToTheValueInForce) {
  start();
  show(new ConfigView());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::setupConfig) > 0; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingProvider().value(); }, 10000));
  // The kernel runs with a set-up it took (a first one that found it busy is made again).
  if (!globalState().appliedSetupState) awaitTask(controller_->setupKarvoConfig());
  ASSERT_TRUE(globalState().appliedSetupState.has_value());
  ASSERT_EQ(subtitle(QStringLiteral("Port")), "7899");
  const QByteArray before = [] {
    QFile file(appPath().configFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  const std::size_t earlier = notices().size();
  refuse(QStringLiteral("mixed-port=7901\nkeep-alive-interval=77\n"));

  // A live setting: the kernel's update refuses it.
  patchKarvoConfigProvider().updateState([](KarvoConfig c) {
    c.mixedPort = 7901;
    return c;
  });
  EXPECT_EQ(subtitle(QStringLiteral("Port")), "7901");
  ASSERT_TRUE(QTest::qWaitFor([] { return patchKarvoConfigProvider().value().mixedPort == 7899; }, 10000));
  EXPECT_EQ(subtitle(QStringLiteral("Port")), "7899") << "the page shows the port in force";
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices().size() > earlier; }, 10000));
  EXPECT_TRUE(toldSince(earlier, QStringLiteral("mixed-port 7901"))) << notices().back().toStdString();

  // A setting of config.yaml: the kernel's set-up refuses it, the file stays.
  const std::size_t shown = notices().size();
  patchKarvoConfigProvider().updateState([](KarvoConfig c) {
    c.keepAliveInterval = 77;
    return c;
  });
  ASSERT_TRUE(QTest::qWaitFor([] { return patchKarvoConfigProvider().value().keepAliveInterval == 30; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices().size() > shown; }, 10000));
  EXPECT_TRUE(toldSince(shown, QStringLiteral("keep-alive-interval 77"))) << notices().back().toStdString();
  EXPECT_EQ(subtitle(QStringLiteral("Tcp keep alive interval")), "30 Seconds");
  QFile after(appPath().configFilePath());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before) << "config.yaml keeps what the kernel runs with";

  // A value the kernel takes stays.
  patchKarvoConfigProvider().updateState([](KarvoConfig c) {
    c.keepAliveInterval = 45;
    return c;
  });
  const int setUps = recorder_->count(ActionMethod::setupConfig);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::setupConfig) > setUps; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return configYaml()["keep-alive-interval"].as<int>() == 45; }, 10000));
  EXPECT_EQ(patchKarvoConfigProvider().value().keepAliveInterval, 45);
}

// LAN access turned off, with a set-up the kernel refuses (the update of the
// live setting alone it takes): the switch, config.yaml and the kernel all go
// back to LAN on, and the DNS listener stays where config.yaml says. Once the
// kernel takes it, LAN off moves the listener to this machine.
TEST_F(SettingsPagesE2E, LanOffThatTheSetUpRefusesLeavesTheSwitchTheFileAndTheKernelAgreeing) {
  start();
  show(new ConfigView());
  settled();
  toggle(QStringLiteral("AllowLan"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return configYaml()["dns"]["listen"].as<std::string>() == "0.0.0.0:1053" && kernelAllowLan() == true; },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingProvider().value(); }, 10000));
  const QByteArray lanOn = configBytes();

  const std::size_t earlier = notices().size();
  refuse(QStringLiteral("dns.listen=127.0.0.1:1053\n"));
  toggle(QStringLiteral("AllowLan"));
  EXPECT_FALSE(switchShows(QStringLiteral("AllowLan")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices().size() > earlier; }, 10000));
  EXPECT_TRUE(toldSince(earlier, QStringLiteral("dns.listen 127.0.0.1:1053"))) << notices().back().toStdString();
  // The update that sends LAN access again follows the refusal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return switchShows(QStringLiteral("AllowLan")) && kernelAllowLan() == true; }, 10000))
      << "switch " << switchShows(QStringLiteral("AllowLan")) << ", kernel " << kernelAllowLan().value_or(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingProvider().value(); }, 10000));
  EXPECT_TRUE(patchKarvoConfigProvider().value().allowLan);
  EXPECT_EQ(configBytes(), lanOn) << "config.yaml is the file the kernel runs with";
  EXPECT_TRUE(configYaml()["allow-lan"].as<bool>());

  // Taken: LAN off shuts the listener to the network, in the file and the kernel.
  ASSERT_TRUE(QFile::remove(faults()));
  toggle(QStringLiteral("AllowLan"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return configYaml()["dns"]["listen"].as<std::string>() == "127.0.0.1:1053" && kernelAllowLan() == false; },
      10000));
  EXPECT_FALSE(switchShows(QStringLiteral("AllowLan")));
  EXPECT_FALSE(configYaml()["allow-lan"].as<bool>());
}

// Override DNS and Append System DNS reach the kernel through a set-up: one it
// refuses puts the switch back, as it does the settings of the patch, and
// config.yaml keeps the file the kernel runs with. A failure the task did not
// title is logged by its message alone.
TEST_F(SettingsPagesE2E, ARefusedSetUpPutsTheDnsSwitchesItCarriedBack) {
  // A profile with its own DNS: overriding it brings the fallback servers of the settings.
  QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
  ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
  profile.write(QByteArray(kProfileYaml) + "dns:\n  enable: true\n  nameserver: [192.0.2.53]\n");
  profile.close();
  std::vector<QString> printed;
  commonPrint().setSink([&printed](const QString& line, LogLevel) { printed.push_back(line); });
  const auto unsink = qScopeGuard([] { commonPrint().setSink({}); });
  start();
  const struct {
    const char* page;
    const char* row;
    const char* refused;
    std::function<bool()> stored;
  } cases[] = {
      {"DNS", "Override Dns", "dns.fallback", [] { return overrideDnsProvider().value(); }},
      {"general", "Append System DNS", "dns.nameserver=system://",
       [] { return networkSettingProvider().value().appendSystemDns; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    show(QString::fromLatin1(c.page) == "DNS" ? static_cast<QWidget*>(new DnsListView()) : new ConfigView());
    settled();
    ASSERT_FALSE(c.stored());
    const QByteArray before = configBytes();
    const int taken = recorder_->lastTaken(ActionMethod::setupConfig)->first;
    const std::size_t shown = notices().size();
    refuse(QString::fromLatin1(c.refused));

    toggle(QString::fromLatin1(c.row));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices().size() > shown; }, 10000));
    EXPECT_TRUE(toldSince(shown, QStringLiteral("configuration refused: "))) << notices().back().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingProvider().value(); }, 10000));
    EXPECT_FALSE(c.stored()) << "the setting is back to the one in force";
    EXPECT_FALSE(switchShows(QString::fromLatin1(c.row))) << "the switch shows it";
    EXPECT_EQ(configBytes(), before) << "config.yaml is the file the kernel runs with";
    EXPECT_EQ(recorder_->lastTaken(ActionMethod::setupConfig)->first, taken) << "the kernel runs the set-up it took";
    ASSERT_TRUE(QFile::remove(faults()));
  }
  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                          [](const QString& line) { return line.contains(QStringLiteral("configuration refused: dns.fallback")); }));
  for (const auto& line : printed) EXPECT_FALSE(line.contains(QStringLiteral("null===>"))) << line.toStdString();
}

}  // namespace
