#pragma once

// The user centre in a navigator of its own, its panel a local server that
// answers each call as the test says, and the moves a user makes from it.
//
//   class Pages : public ::testing::Test, public accel_test::CentreOnPanel {
//     void SetUp() override { openCentre([](const QByteArray& call) { ... }, {900, 700}); }
//     void TearDown() override { closeCentre(); }
//   };

#include <gtest/gtest.h>

#include <QSize>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "account/config/app_config_service.h"
#include "accel/accel_support.h"
#include "account_views/orders/orders_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_views/wallet/wallet_view.h"
#include "common/detached.h"
#include "fake_http_server.h"
#include "views/tools/tool_pages.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/route.h"

namespace accel_test {

class CentreOnPanel {
 public:
  // The panel's answer to a call, by its path ("?id" added when the call names one).
  using Answer = std::function<fake::Response(const QByteArray& call)>;

  // The pages registered, the panel answering as `answer` says, and the user
  // centre shown at `size` once it has its answer.
  void openCentre(Answer answer, QSize size) {
    resetModule();
    tool_pages::registerPages();
    registerOrdersRoute();
    registerWalletRoutes();
    panel_ = std::make_unique<fake::HttpServer>([answer = std::move(answer)](const fake::Request& request) {
      const QUrl url(QString::fromLatin1(request.target));
      QByteArray call = url.path().toLatin1();
      if (QUrlQuery(url).hasQueryItem(QStringLiteral("id"))) call += "?id";
      return answer(call);
    });
    AppConfig config;
    config.domain = {panel_->url(QString()).toString()};
    AppConfigService::setConfigForTesting(config);
    navigator = std::make_unique<Navigator>();
    centre = new UserCenterView(UserCenterSteps::defaults());
    navigator->setRoot(centre);
    navigator->resize(size);
    navigator->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !centre->model()->loading(); }, waitMs));
    ASSERT_FALSE(centre->model()->error());
  }
  void closeCentre() {
    navigator.reset();
    panel_.reset();
    resetModule();
  }

  // The page on top of the navigator.
  [[nodiscard]] QWidget* top() const { return navigator->topRoute() ? navigator->topRoute()->frame() : nullptr; }
  [[nodiscard]] bool settledAt(int depth) const { return navigator->depth() == depth && !navigator->isAnimating(); }

  // Presses `widget` as the user does.
  static void press(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

  // Presses the user centre's entry `title` (or the shortcut of that name
  // beside the entries) and waits for the page it pushes.
  bool openFromCentre(const QString& title) {
    QWidget* entry = centre->tile(title);
    if (!entry) entry = centre->findChild<QWidget*>(title);
    if (!entry) return false;
    press(entry);
    return QTest::qWaitFor([&] { return settledAt(2); }, waitMs);
  }
  // Pushes `page` over the user centre and waits until it has come.
  bool pushPage(QWidget* page) {
    runDetached(BaseNavigator::push<bool>(centre, page), QStringLiteral("test"));
    return QTest::qWaitFor([&] { return settledAt(2); }, waitMs);
  }

  // How long a step may take before the test gives up on it.
  int waitMs = 20000;
  std::unique_ptr<Navigator> navigator;
  UserCenterView* centre = nullptr;

 private:
  std::unique_ptr<fake::HttpServer> panel_;
};

}  // namespace accel_test
