// The settings pages against the stand-in kernel: a change made on its page
// reaches config.yaml or the kernel; TUN with and without rights; geo updates;
// the DNS page.

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>

#include "controller/controller_fixture.h"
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
  void TearDown() override {
    globalState().setAppController(nullptr);
    navigator_.reset();
    ControllerE2E::TearDown();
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

  std::unique_ptr<Navigator> navigator_;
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

  // Present: the update succeeds and the row reads the file again.
  QFile file(QDir(appPath().homeDirPath()).filePath(QStringLiteral("ASN.mmdb")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(2048, 'x'));
  file.close();
  QSignalSpy reread(asn, &GeoDataListItem::fileLineRead);
  auto succeeding = asn->handleUpdate();
  awaitTask(succeeding);
  EXPECT_EQ(dialogs.size(), 1U) << "no failure shown";
  ASSERT_TRUE(QTest::qWaitFor([&] { return reread.count() > 0; }));
  auto* line = asn->findChild<QLabel*>(QStringLiteral("geoFileLine"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->text().startsWith("2KB") || line->text().startsWith("2.0KB")) << line->text().toStdString();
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

}  // namespace
