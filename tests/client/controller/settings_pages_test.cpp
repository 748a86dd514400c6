// The settings pages against the stand-in kernel: TUN switched on from the
// network page without rights.

#include <QAbstractButton>
#include <QLabel>

#include "controller/controller_fixture.h"
#include "views/config/network_items.h"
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

  std::unique_ptr<Navigator> navigator_;
};

TEST_F(SettingsPagesE2E, TunWithoutRightsTurnsBackOffWithTheNotice) {
  start([]() -> QCoro::Task<AuthorizeCode> { co_return AuthorizeCode::error; });
  show(new NetworkListView());
  toggle(QStringLiteral("TUN"));
  EXPECT_TRUE(patchKarvoConfigProvider().value().tun.enable);
  ASSERT_TRUE(QTest::qWaitFor([] { return !patchKarvoConfigProvider().value().tun.enable; }, 10000));
  EXPECT_FALSE(row(QStringLiteral("TUN"))->switchControl()->value()) << "the switch follows";
  EXPECT_FALSE(realTunEnableProvider().value());
}

}  // namespace
