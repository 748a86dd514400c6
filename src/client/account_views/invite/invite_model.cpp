/*
 * Loads and keeps the invitation figures, codes, withdrawal settings and paged records, and runs
 * the actions that change them. Requests go through the replaceable functions in InviteSteps, and
 * `changed` is emitted when a load starts and ends. loadData fetches the overview first and then
 * the first page of records through fetchDetails; generateCode, withdraw and transfer pass their
 * answers to finish, which starts loadData again on success. Each coroutine holds a QPointer to
 * the model and tests it after awaiting, because the model may be destroyed meanwhile.
 */
#include "account_views/invite/invite_model.h"

#include <QPointer>
#include <exception>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account/config/app_config_service.h"
#include "account_views/account_load.h"
#include "account_views/account_text.h"
#include "common/detached.h"
#include "state/global_state.h"

InviteSteps InviteSteps::defaults() {
  InviteSteps steps;
  steps.getInviteData = [] { return UserApi::getInviteData(); };
  steps.getCommConfig = [] { return UserApi::getCommConfig(); };
  steps.getInviteDetails = [](int page) { return UserApi::getInviteDetails(page); };
  steps.generateInviteCode = [] { return UserApi::generateInviteCode(); };
  steps.withdraw = [](QString account, long long cents, QString method) {
    return UserApi::withdrawCommission(std::move(account), cents, std::move(method));
  };
  steps.transfer = [](long long cents) { return UserApi::transferCommission(cents); };
  // The configuration is read at each call, not when the steps are built, so a later one is picked
  // up. Without one the empty string makes copyText fall back to the bare code.
  steps.invitationWebsite = [] {
    const auto& config = AppConfigService::config();
    return config ? config->invitationWebsite : QString();
  };
  return steps;
}

InviteModel::InviteModel(InviteSteps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {}

// Gives 0 when the figure has not been loaded, the list is too short or the entry is not a
// readable integer, so callers need no check of their own.
long long InviteModel::stat(Stat which) const {
  const auto index = static_cast<std::size_t>(which);
  if (index >= stats_.size()) return 0;
  return account_text::integer(stats_[index]).value_or(0);
}

// The yuan sign stands in until a commission configuration has supplied a symbol.
QString InviteModel::money(long long cents) const {
  return account_text::formatMoney(cents, currencySymbol_.value_or(QStringLiteral("¥")));
}

QString InviteModel::money(const Json& value) const { return money(account_text::integer(value).value_or(0)); }

QCoro::Task<> InviteModel::loadData() {
  // running_ stays set until the records have been fetched too, so a call during any part of a
  // load returns without sending requests.
  if (running_) co_return;
  QPointer<InviteModel> self(this);
  running_ = true;
  loading_ = true;
  Q_EMIT changed();
  std::optional<QString> failure;
  try {
    // Both calls are made before either is awaited, so the two requests can overlap.
    auto data = steps_.getInviteData();
    auto config = steps_.getCommConfig();
    const ApiResponse invite = co_await std::move(data);
    const ApiResponse comm = co_await std::move(config);
    if (!self) co_return;
    // The figures and their currency, the codes and the withdrawal settings come from both answers.
    failure = account_load::failureOf(invite, account_load::Shape::object);
    if (!failure) {
      // A missing key or a value that is not an array gives an empty list, which then replaces the
      // earlier one.
      const auto list = [&](const char* key) {
        const auto found = invite.data.find(key);
        return found != invite.data.end() && found->is_array() ? std::vector<Json>(found->begin(), found->end())
                                                               : std::vector<Json>{};
      };
      codes_ = list("codes");
      stats_ = list("stat");
      inviteLoaded_ = true;
    }
    const auto configFailure = account_load::failureOf(comm, account_load::Shape::object);
    if (!configFailure) {
      // Cleared first, so an answer without the methods array leaves none. An entry that is not a
      // string is kept as its JSON text: the number 3 becomes "3".
      methods_.clear();
      if (const auto found = comm.data.find("withdraw_methods"); found != comm.data.end() && found->is_array())
        for (const auto& method : *found)
          methods_.push_back(method.is_string() ? QString::fromStdString(method.get<std::string>())
                                                : QString::fromStdString(method.dump()));
      // Only the value 1 closes withdrawals; an absent value compares unequal and leaves them
      // open.
      withdrawClosed_ = account_text::integer(comm.data, "withdraw_close") == 1;
      currencySymbol_ = account_text::currencySymbol(comm.data);
      configLoaded_ = true;
    } else if (!failure) {
      // The first answer's failure takes precedence, so one message describes the whole overview.
      failure = configFailure;
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  // Repeated here because an exception skips the check inside the try block.
  if (!self) co_return;
  // The two flags may be set by different loads: if the first load gets only the invite data and
  // the second only the configuration, the overview counts as shown after the second.
  const bool shown = inviteLoaded_ && configLoaded_;
  if (failure) accelLog(QStringLiteral("加载邀请数据失败: ") + *failure);
  // Until both halves have arrived the failure stands in the overview's place; afterwards the old
  // figures stay and the notice below reports it.
  overviewError_ = shown ? std::nullopt : failure;
  // The records load on their own and show their own first failure; a
  // failed refresh of records on screen keeps them.
  auto records = fetchDetails(true);
  const auto recordsFailure = co_await std::move(records);
  if (!self) co_return;
  // One notice for the refresh of what was on screen.
  if (const auto reload = shown && failure ? failure : recordsFailure)
    steps_.notify(account_load::reloadFailed(*reload), SnackbarTone::failure);
  running_ = false;
  loading_ = false;
  Q_EMIT changed();
}

// Notifies only for a failed reset over records already on screen. Other failures come back as
// nullopt, since fetchDetails has put them in recordsError_.
QCoro::Task<> InviteModel::loadDetails(bool reset) {
  QPointer<InviteModel> self(this);
  auto fetch = fetchDetails(reset);
  const auto failure = co_await std::move(fetch);
  if (self && failure) steps_.notify(account_load::reloadFailed(*failure), SnackbarTone::failure);
}

QCoro::Task<std::optional<QString>> InviteModel::fetchDetails(bool reset) {
  if (loadingRecords_) co_return std::nullopt;
  QPointer<InviteModel> self(this);
  // With page_ at 2, loading more asks for page 3; if that fails page_ stays 2 and the next call
  // asks for 3 again.
  const int asked = reset ? 1 : page_ + 1;
  // The records on screen stay until the first page's answer replaces them.
  const bool held = reset && !records_.empty();
  loadingRecords_ = true;
  recordsError_.reset();
  Q_EMIT changed();
  std::optional<QString> failure;
  try {
    auto call = steps_.getInviteDetails(asked);
    const ApiResponse answer = co_await std::move(call);
    if (!self) co_return std::nullopt;
    std::optional<std::vector<Json>> rows;
    const Json* list = nullptr;
    if (answer.success && answer.data.is_object())
      if (const auto found = answer.data.find("data"); found != answer.data.end() && found->is_array()) list = &*found;
    // Two answer forms are accepted: an object with the rows under "data" and a "total", or a bare
    // array of rows.
    if (list) {
      total_ = account_text::integer(answer.data, "total").value_or(0);
      rows = std::vector<Json>(list->begin(), list->end());
    } else if (answer.success && answer.data.is_array()) {
      rows = std::vector<Json>(answer.data.begin(), answer.data.end());
    } else {
      // The fallback text guarantees a failure here, even when failureOf finds none in an answer
      // whose rows could not be read.
      failure = account_load::failureOf(answer, account_load::Shape::array).value_or(QStringLiteral("数据格式错误"));
    }
    if (rows) {
      if (reset) records_.clear();
      records_.insert(records_.end(), rows->begin(), rows->end());
      // A bare array carries no total, so the rows held are counted: 10 held and 5 appended give
      // 15.
      if (answer.data.is_array()) total_ = static_cast<long long>(records_.size());
      // The page moves only once its answer was read.
      page_ = asked;
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  if (!self) co_return std::nullopt;
  if (failure) accelLog(QStringLiteral("加载邀请详情失败: ") + *failure);
  // A failed refresh keeps the records shown and is told by the caller; any
  // other failure stands where the records would.
  recordsError_ = held ? std::nullopt : failure;
  loadingRecords_ = false;
  Q_EMIT changed();
  co_return held ? failure : std::nullopt;
}

QCoro::Task<> InviteModel::generateCode() {
  QPointer<InviteModel> self(this);
  auto call = steps_.generateInviteCode();
  const ApiResponse answer = co_await std::move(call);
  if (self) finish(answer, QStringLiteral("生成成功"), QStringLiteral("生成失败"));
}

// Returns the text to copy and the notice to show for it. With a website, the code ABC is copied
// as the website followed by /#/register?code=ABC.
std::pair<QString, QString> InviteModel::copyText(const QString& code) const {
  const QString website = steps_.invitationWebsite ? steps_.invitationWebsite() : QString();
  if (website.isEmpty()) return {code, QStringLiteral("邀请码已复制")};
  return {website + QStringLiteral("/#/register?code=") + code, QStringLiteral("邀请链接已复制")};
}

// Returns the message for the first check that fails, or nullopt when the input may be sent. With
// 5000 cents available, 5000 passes and 5001 is refused; before the figures load, available counts
// as 0.
std::optional<QString> InviteModel::checkWithdraw(const QString& amount, const std::optional<QString>& method,
                                                  const QString& account) const {
  const auto cents = account_text::parseCents(amount);
  if (!cents) return QStringLiteral("请输入有效金额");
  if (*cents > stat(available)) return QStringLiteral("提现金额不能大于可提佣金");
  if (!method || method->isEmpty()) return QStringLiteral("请选择提现方式");
  if (account.trimmed().isEmpty()) return QStringLiteral("请输入收款账户");
  return std::nullopt;
}

std::optional<QString> InviteModel::checkTransfer(const QString& amount) {
  if (!account_text::parseCents(amount)) return QStringLiteral("请输入有效金额");
  return std::nullopt;
}

// Expects input that has passed checkWithdraw, whose checks are not repeated here. If the model is
// gone when the answer comes, the result is still returned, but without a notice or reload.
QCoro::Task<bool> InviteModel::withdraw(QString amount, QString method, QString account) {
  const long long cents = account_text::parseCents(amount).value_or(0);
  QPointer<InviteModel> self(this);
  auto call = steps_.withdraw(account.trimmed(), cents, method);
  const ApiResponse answer = co_await std::move(call);
  co_return self ? finish(answer, QStringLiteral("提现申请已提交"), QStringLiteral("提现申请失败")) : answer.success;
}

QCoro::Task<bool> InviteModel::transfer(QString amount) {
  QPointer<InviteModel> self(this);
  auto call = steps_.transfer(account_text::parseCents(amount).value_or(0));
  const ApiResponse answer = co_await std::move(call);
  co_return self ? finish(answer, QStringLiteral("转账成功"), QStringLiteral("转账失败")) : answer.success;
}

// The reload runs detached, so the caller gets its result without waiting for the new figures. On
// failure the answer's own message is preferred to the given text.
bool InviteModel::finish(const ApiResponse& answer, const QString& success, const QString& failure) {
  if (answer.success) {
    steps_.notify(success, SnackbarTone::success);
    runDetached(loadData(), QStringLiteral("[InviteView] reload"));
  } else {
    steps_.notify(answer.message.value_or(failure), SnackbarTone::failure);
  }
  return answer.success;
}
