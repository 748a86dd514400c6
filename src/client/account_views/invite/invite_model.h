#pragma once

// The invitation page's state apart from its widgets: invite codes and their
// visits, the commission figures, the commission records page by page, the
// withdrawal settings, and the checks of the withdrawal and transfer forms.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/api/api_client.h"
#include "base/json_io.h"
#include "widgets/snackbar/snackbar.h"

// What the page reaches outside itself; tests and the gallery replace each.
struct InviteSteps {
  std::function<QCoro::Task<ApiResponse>()> getInviteData;
  std::function<QCoro::Task<ApiResponse>()> getCommConfig;
  std::function<QCoro::Task<ApiResponse>(int page)> getInviteDetails;
  std::function<QCoro::Task<ApiResponse>()> generateInviteCode;
  std::function<QCoro::Task<ApiResponse>(QString account, long long cents, QString method)> withdraw;
  std::function<QCoro::Task<ApiResponse>(long long cents)> transfer;
  // The remote configuration's `invitationWebsite`; empty without one.
  std::function<QString()> invitationWebsite;
  std::function<void(const QString& text, SnackbarTone tone)> notify;

  [[nodiscard]] static InviteSteps defaults();
};

class InviteModel final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 10;
  // Positions in `stat`.
  enum Stat { registered = 0, confirmed = 1, pending = 2, rate = 3, available = 4 };

  explicit InviteModel(InviteSteps steps, QObject* parent = nullptr);

  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] bool loadingRecords() const { return loadingRecords_; }
  [[nodiscard]] const std::vector<Json>& codes() const { return codes_; }
  [[nodiscard]] const std::vector<Json>& records() const { return records_; }
  [[nodiscard]] long long total() const { return total_; }
  [[nodiscard]] int page() const { return page_; }
  [[nodiscard]] bool hasMore() const { return static_cast<long long>(records_.size()) < total_; }
  // Why the codes, figures and withdrawal settings could not be loaded while
  // none came yet; none otherwise (a failed reload keeps them and says so).
  [[nodiscard]] const std::optional<QString>& overviewError() const { return overviewError_; }
  // Why the last records page could not be loaded; none after an answer.
  [[nodiscard]] const std::optional<QString>& recordsError() const { return recordsError_; }
  [[nodiscard]] const std::vector<QString>& withdrawMethods() const { return methods_; }
  [[nodiscard]] bool withdrawClosed() const { return withdrawClosed_; }
  [[nodiscard]] const InviteSteps& steps() const { return steps_; }

  // A statistic as an integer; 0 when missing, null or unreadable.
  [[nodiscard]] long long stat(Stat which) const;
  // Cents with the panel's currency symbol ("¥" until one is known).
  [[nodiscard]] QString money(long long cents) const;
  [[nodiscard]] QString money(const Json& value) const;

  // Codes, statistics and settings at once, then the first records page.
  // Nothing while a load runs. Never fails.
  QCoro::Task<> loadData();
  // The first page again, or the next one; the page number moves only after
  // an answer was read. The records shown stay until an answer replaces them:
  // a failed refresh keeps them and says "刷新失败". Nothing while one runs.
  QCoro::Task<> loadDetails(bool reset);
  QCoro::Task<> generateCode();

  // The invitation link of `code` (website + "/#/register?code=" + code) or the
  // bare code without a website, with its notice.
  [[nodiscard]] std::pair<QString, QString> copyText(const QString& code) const;

  // The form's refusal, or none when it may be sent.
  [[nodiscard]] std::optional<QString> checkWithdraw(const QString& amount, const std::optional<QString>& method,
                                                     const QString& account) const;
  [[nodiscard]] static std::optional<QString> checkTransfer(const QString& amount);
  // Sends a checked form; true on success (the page reloads). Notices either way.
  QCoro::Task<bool> withdraw(QString amount, QString method, QString account);
  QCoro::Task<bool> transfer(QString amount);

 Q_SIGNALS:
  void changed();

 private:
  bool finish(const ApiResponse& answer, const QString& success, const QString& failure);
  // loadDetails without its notice: the reason a refresh of records on
  // screen failed, none otherwise.
  QCoro::Task<std::optional<QString>> fetchDetails(bool reset);

  InviteSteps steps_;
  bool loading_ = true;
  bool running_ = false;
  bool inviteLoaded_ = false;
  bool configLoaded_ = false;
  std::optional<QString> overviewError_;
  bool loadingRecords_ = false;
  std::optional<QString> recordsError_;
  std::vector<Json> codes_;
  std::vector<Json> stats_;
  std::vector<Json> records_;
  long long total_ = 0;
  int page_ = 1;
  std::vector<QString> methods_;
  bool withdrawClosed_ = true;
  std::optional<QString> currencySymbol_;
};
