#pragma once

// The controller against the stand-in kernel and the stand-in panel; logIn()
// signs in with the demo account.

#include "accel/accel_support.h"
#include "controller/profile_operations.h"
#include "controller_ops/ops_fixture.h"

// The controller against the stand-in kernel and the stand-in panel, logged in
// with the demo account.
class AccountUpdateE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    panel_ = std::make_unique<accel_test::PanelProcess>();
    if (!panel_->running()) GTEST_SKIP() << "the stand-in panel is not built beside the tests";
    accel_test::resetModule();
    AppConfig config;
    config.domain = {panel_->base()};
    AppConfigService::setConfigForTesting(config);
  }
  void TearDown() override {
    setAccelHost(nullptr);
    if (panel_ && panel_->running()) accel_test::resetModule();
    OpsE2E::TearDown();
    panel_.reset();
  }

  void logIn() {
    host_ = std::make_unique<ControllerAccelHost>(*controller_);
    setAccelHost(host_.get());
    ASSERT_TRUE(
        awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")))
            .success);
  }

  std::unique_ptr<accel_test::PanelProcess> panel_;
  std::unique_ptr<ControllerAccelHost> host_;
};

