#pragma once

// "邀请管理": the commission figures with transfer and withdrawal, the invite
// codes with their links, and the commission records page by page.

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "account_views/invite/invite_model.h"

class QStackedWidget;
class QVBoxLayout;
class CommonTabBar;
class AccountButton;
class ThemedLabel;

class InviteView final : public AccountModelPage<InviteModel> {
  Q_OBJECT
 public:
  explicit InviteView(QWidget* parent = nullptr);
  explicit InviteView(InviteSteps steps, QWidget* parent = nullptr);

  [[nodiscard]] CommonTabBar* tabs() const { return tabs_; }
  void showTab(int index);
  [[nodiscard]] AccountButton* withdrawButton() const { return withdraw_; }
  // The figures as shown: registered, rate, confirmed, pending, available.
  [[nodiscard]] QStringList figures() const;

  // The two forms; each resolves when its dialog has closed.
  QCoro::Task<> showWithdrawDialog();
  QCoro::Task<> showTransferDialog();
  void copyCode(const QString& code);

 private:
  QWidget* overviewTab();
  QWidget* recordsTab();
  void sync();
  void syncCodes();
  void syncRecords();

  QStackedWidget* pages_ = nullptr;
  CommonTabBar* tabs_ = nullptr;
  QWidget* overviewBody_ = nullptr;
  class LoadFailure* overviewFailure_ = nullptr;
  std::vector<ThemedLabel*> figures_;
  AccountButton* withdraw_ = nullptr;
  QVBoxLayout* codes_ = nullptr;
  QVBoxLayout* records_ = nullptr;
};
