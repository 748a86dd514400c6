// Changes made while no kernel runs (it went away while the proxy was off):
// nothing is sent, nobody is told of a failure, the pages keep what they
// showed, and the next start takes the change.

#include <QDateTime>
#include <csignal>

#include "account_views/home/home_view.h"
#include "cells/cell.h"
#include "controller_ops/ops_fixture.h"
#include "state/message_queue.h"
#include "widgets/segmented/common_tab_bar.h"

namespace {

using namespace std::chrono_literals;

constexpr int kGoneGuardMs = 30000;

ApiResponse planAnswer(Json data) {
  ApiResponse response;
  response.success = true;
  response.statusCode = 200;
  response.data = std::move(data);
  return response;
}

class KernelGoneE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    Config config = settings();
    config.appSetting.autoRun = false;
    replaceSettings(config);
    globalState().setMessageQueue(&queue_);
    cells::listen(&noticeOwner_, queue_.shownMessages(),
                  [this](const std::vector<CommonMessage>&, const std::vector<CommonMessage>& shown) {
                    for (const auto& message : shown) notices_.push_back(message.text);
                  });
  }
  void TearDown() override {
    home_.reset();
    globalState().setAppController(nullptr);
    globalState().setMessageQueue(nullptr);
    OpsE2E::TearDown();
  }

  // The account home with a plan, its power button and cards asking the controller.
  AccelHomeView* showHome() {
    AccelHomeSteps steps;
    steps.getUserInfo = []() -> QCoro::Task<ApiResponse> { co_return planAnswer(Json::object()); };
    steps.getSubscribe = []() -> QCoro::Task<ApiResponse> {
      co_return planAnswer({{"plan_id", 1}, {"expired_at", 0}, {"transfer_enable", 1 << 30}, {"u", 0}, {"d", 0}});
    };
    steps.getNotices = []() -> QCoro::Task<ApiResponse> { co_return planAnswer(Json::array()); };
    steps.refreshSubscription = []() -> QCoro::Task<bool> { co_return true; };
    steps.hasSubscriptionProfile = [] { return true; };
    steps.notify = [](const QString&) {};
    steps.updateStatus = AccelHomeSteps::defaults().updateStatus;
    steps.now = [] { return QDateTime::currentSecsSinceEpoch(); };
    home_ = std::make_unique<AccelHomeView>(steps);
    home_->resize(800, 760);
    home_->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !home_->model()->loading(); }, kGoneGuardMs));
    return home_.get();
  }

  void killKernel() { OpsE2E::killKernel(kGoneGuardMs); }

  MessageQueue queue_{eventLoopTimers()};
  std::vector<QString> notices_;
  QObject noticeOwner_;
  std::unique_ptr<AccelHomeView> home_;
};

// 出站规则 → 全局 on the home while the kernel is gone and the proxy off: the
// mode is stored without a word of failure, the node card keeps its node, and
// the next start runs the proxy in that mode.
TEST_F(KernelGoneE2E, AModeChosenOnTheHomeWaitsForTheNextStart) {
  start();
  globalState().setAppController(controller_.get());
  ASSERT_EQ(controller_->runState(), ProxyRunState::stopped);
  AccelHomeView* home = showHome();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !groupsProvider().value().empty(); }, kGoneGuardMs));
  killKernel();
  const std::size_t before = notices_.size();
  const int sent = static_cast<int>(recorder_->requests.size());

  capturePrint();
  CommonTabBar* mode = home->modeBar();
  QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRectOf(1).center().toPoint());
  ASSERT_EQ(patchKarvoConfigProvider().value().mode, Mode::global);
  EXPECT_NE(home->nodeLabel(), QStringLiteral("点击选择接入点"));
  // The debounced steps of the change (the live settings, the global group's
  // pick) run; no read of the groups asks a kernel that does not run.
  for (int i = 0; i < 5; ++i) advance(1s);
  EXPECT_FALSE(debouncer().isPending(FunctionTag::updateKarvoConfig));
  EXPECT_FALSE(debouncer().isPending(FunctionTag::changeProxy));
  EXPECT_FALSE(printedLine(QStringLiteral("updateGroups"))) << "the groups were read from no kernel";

  for (std::size_t i = before; i < notices_.size(); ++i) ADD_FAILURE() << "told: " << notices_[i].toStdString();
  EXPECT_EQ(static_cast<int>(recorder_->requests.size()), sent) << "a request went to a kernel that does not run";
  const QString node = home->nodeLabel();
  EXPECT_NE(node, QStringLiteral("点击选择接入点")) << "the node card lost its node";
  EXPECT_FALSE(groupsProvider().value().empty());
  EXPECT_EQ(patchKarvoConfigProvider().value().mode, Mode::global);

  // The next start brings a kernel up with the mode chosen.
  awaitTask(controller_->updateStatus(true));
  ASSERT_EQ(controller_->runState(), ProxyRunState::running);
  EXPECT_EQ(configYaml()["mode"].as<std::string>(), "global");
  // The kernel runs the node the card named.
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->nodeLabel() == node; }, kGoneGuardMs)) << home->nodeLabel().toStdString();
}

}  // namespace
