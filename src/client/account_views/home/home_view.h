#pragma once

// The account home: notices with the refresh button, the power button, the
// TUN and outbound-mode cards, the current node's card (which opens the
// proxies page above it) and the plan's validity and remaining traffic.
// Built anew on each visit of its page; the popup notice shows once per process.

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "account_views/home/home_model.h"

class PowerButton;
class NoticeBanner;
class AccountButton;
class CommonSwitch;
class CommonTabBar;
class AccelCard;
class ThemedLabel;
class TooltipText;
class LoadFailure;

class AccelHomeView final : public AccountModelPage<AccelHomeModel> {
  Q_OBJECT
 public:
  explicit AccelHomeView(AccelHomeSteps steps = AccelHomeSteps::defaults(), QWidget* parent = nullptr);

  [[nodiscard]] PowerButton* powerButton() const { return power_; }
  [[nodiscard]] NoticeBanner* noticeBanner() const { return banner_; }
  [[nodiscard]] AccountButton* refreshButton() const { return refresh_; }
  [[nodiscard]] CommonSwitch* tunSwitch() const { return tun_; }
  [[nodiscard]] CommonTabBar* modeBar() const { return mode_; }
  [[nodiscard]] AccelCard* nodeCard() const { return nodeCard_; }
  [[nodiscard]] QString nodeLabel() const;
  [[nodiscard]] QString expireText() const;
  [[nodiscard]] QString trafficText() const;
  // The failure shown in the summary's place while the plan could not be loaded.
  [[nodiscard]] LoadFailure* planFailure() const { return planFailure_; }
  // Shown in the summary's place while the plan loads with the controls on screen.
  [[nodiscard]] QWidget* planLoading() const { return summaryLoading_; }
  // In the node card's place while the current profile holds another
  // account's subscription: the failure with 重试, or, while the start-up's
  // import runs, a line that says the nodes are being synchronised.
  [[nodiscard]] LoadFailure* nodesFailure() const { return nodesFailure_; }
  [[nodiscard]] QWidget* nodesSyncing() const { return nodesSyncing_; }

  // The proxies page of the client's page table, pushed above this page in the
  // account palette; resolves when it is closed.
  QCoro::Task<> navigateToProxies();
  // The notice's dialog: the popup ("我知道了", no dismissal outside) or the detail ("关闭").
  QCoro::Task<> showNotice(Notice notice, bool popup);
  // A notice's body: its picture, when it names one, above its HTML text.
  [[nodiscard]] static QWidget* noticeContent(const Notice& notice);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildContent();
  QWidget* topBar();
  QWidget* tunCard();
  QWidget* modeCard();
  QWidget* buildNodeCard();
  // The node card, or what stands in its place.
  QWidget* nodesSlot();
  QWidget* summary();
  void sync();
  void showRunState();
  void applyGaps();

  QWidget* content_ = nullptr;
  PowerButton* power_ = nullptr;
  NoticeBanner* banner_ = nullptr;
  AccountButton* refresh_ = nullptr;
  CommonSwitch* tun_ = nullptr;
  CommonTabBar* mode_ = nullptr;
  AccelCard* nodeCard_ = nullptr;
  TooltipText* node_ = nullptr;
  ThemedLabel* expire_ = nullptr;
  ThemedLabel* traffic_ = nullptr;
  QWidget* summaryLine_ = nullptr;
  QWidget* summaryLoading_ = nullptr;
  LoadFailure* planFailure_ = nullptr;
  QWidget* nodesSyncing_ = nullptr;
  LoadFailure* nodesFailure_ = nullptr;
  class QBoxLayout* column_ = nullptr;
  class QBoxLayout* cards_ = nullptr;
  class QBoxLayout* page_ = nullptr;
};

// Registers the account home as the page of its navigation item.
void registerAccelHomePage();
