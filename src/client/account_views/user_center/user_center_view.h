#pragma once

// The user centre: the account's e-mail, plan and expiry, its traffic, the
// menu into the other account pages and the client's tools page, the chat,
// website and group links, gift cards, the update check and the full logout.
// Kept alive while the shell shows other pages; shown again after its data
// aged, it reloads them.

#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "account_views/user_center/user_center_model.h"

class ThemedLabel;
class TooltipText;
class QBoxLayout;
class AccountPill;
class AccountTile;
class AccountButton;
class UsageBar;
class AccountDivider;
class LoadFailure;

class UserCenterView final : public AccountModelPage<UserCenterModel> {
  Q_OBJECT
 public:
  explicit UserCenterView(UserCenterSteps steps = UserCenterSteps::defaults(), QWidget* parent = nullptr);

  // The menu's entries by their texts (hidden ones included).
  [[nodiscard]] AccountTile* tile(const QString& title) const;
  [[nodiscard]] QString emailText() const;
  [[nodiscard]] QString planText() const;
  [[nodiscard]] AccountPill* expiryBadge() const { return expiry_; }
  [[nodiscard]] QString trafficText() const;
  [[nodiscard]] UsageBar* usageBar() const { return bar_; }
  // The failure in the subscription cards' place while the record is not known.
  [[nodiscard]] LoadFailure* failure() const { return failure_; }

  // Pushes a page above this one; resolves when it is closed.
  QCoro::Task<> open(QWidget* page);
  // A link from the panel or the remote configuration: only http(s) addresses
  // leave the client; anything else says "无法打开链接: ".
  void openUrl(const QString& text);
  QCoro::Task<> showGiftCardDialog();
  QCoro::Task<> handleLogout();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildContent();
  QWidget* infoCard();
  QWidget* trafficCard();
  QWidget* supportCard();
  QWidget* subscriptionPart();
  // The rows that stack where the page is narrow.
  void applyWidth();
  void sync();
  void openRoute(const QString& route, const QString& title);
  void copyEmail();
  QCoro::Task<> resetTraffic();

  QWidget* loading_ = nullptr;
  LoadFailure* failure_ = nullptr;
  QWidget* cards_ = nullptr;
  TooltipText* email_ = nullptr;
  TooltipText* plan_ = nullptr;
  QBoxLayout* details_ = nullptr;
  QBoxLayout* trafficHead_ = nullptr;
  QBoxLayout* shortcuts_ = nullptr;
  AccountPill* expiry_ = nullptr;
  ThemedLabel* traffic_ = nullptr;
  UsageBar* bar_ = nullptr;
  ThemedLabel* reset_ = nullptr;
  std::vector<std::pair<AccountTile*, AccountDivider*>> tiles_;
};

// Registers the user centre as the page of its navigation item, and the
// account pages it opens as routes ("traffic", "tickets", "invite").
void registerUserCenterPage();
