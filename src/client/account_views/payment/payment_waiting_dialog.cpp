/*
 * Waits for an order to be paid in the browser: the dialog opens the payment link, then asks for
 * the order's status on a timer or at a button press until a paid code arrives. A
 * PaymentWaitingMember holds what differs between the flows, such as request, paid codes, limits
 * and texts, so the dialog itself branches little. Checks change success_, checking_ and
 * statusMessage_, and sync redraws every widget from them. Success stops the timer and, after a
 * pause or a press, leads to handlePaymentSuccess, which closes the dialog and runs the follow-up.
 * Coroutines may outlast the dialog, so they test a QPointer after each wait before using members.
 */
#include "account_views/payment/payment_waiting_dialog.h"

#include <QBoxLayout>
#include <QTimer>
#include <QUrl>

#include "account/accel_log.h"
#include "account/api/subscription_service.h"
#include "account/api/user_api.h"
#include "account_views/payment/account_dialogs.h"
#include "account_widgets/account_banner.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/payment_parts.h"
#include "base/outside_text.h"
#include "common/detached.h"
#include "common/url_launcher.h"
#include "controller/app_controller.h"
#include "controller/error_text.h"
#include "state/global_state.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace std::chrono_literals;

// The code that Checkout::orderStatus labels "已取消".
constexpr int kCancelledStatus = 2;

std::function<void()>& importStarter() {
  static std::function<void()> starter;
  return starter;
}

// A starter that has been set replaces the real import altogether. Otherwise the import runs
// detached, so closing the dialog does not stop it.
void startImport() {
  if (importStarter()) {
    importStarter()();
    return;
  }
  runDetached(SubscriptionService::instance().autoImportSubscription(), QStringLiteral("[支付] 订阅导入"));
}

void showAccountHome() {
  if (auto* controller = qobject_cast<AppController*>(globalState().appController()))
    controller->toPage(PageLabel::home);
}

// The status of a reply, none when it tells none.
std::optional<long long> statusOf(const Json& data, bool detail) {
  // The two requests are read differently. A plain check may answer the bare code, so 3 means
  // status 3, and null or a missing status counts as 0, awaiting payment. A detail reply must be
  // an object or null, and a missing status there tells nothing. Neither 0 nor none is a paid
  // code, so waiting goes on.
  if (!detail && data.is_number_integer()) return data.get<long long>();
  if (data.is_null()) return detail ? std::nullopt : std::optional<long long>(0);
  // checkOrderStatus catches this: the check counts as unanswered and the timer keeps running.
  if (!data.is_object()) throw std::runtime_error("订单状态无法读取");
  const auto found = data.find("status");
  if (found == data.end() || found->is_null()) return detail ? std::nullopt : std::optional<long long>(0);
  // A status sent as text never matches a code.
  return found->is_number_integer() ? std::optional<long long>(found->get<long long>()) : std::nullopt;
}

}  // namespace

// pollLimit bounds the timer's checks, after which the user has to press the check button. Both 3
// and 4 count as paid.
PaymentWaitingMember PaymentWaitingMember::planPurchase() {
  PaymentWaitingMember m;
  m.kind = Kind::planPurchase;
  m.pollLimit = 60;
  m.paid = {3, 4};
  m.successMessage = QStringLiteral("支付成功！");
  m.successTitle = QStringLiteral("支付成功");
  m.reopenText = QStringLiteral("在浏览器打开");
  m.cancelText = QStringLiteral("取消");
  m.manualCheck = ManualCheck::button;
  return m;
}

// Starts from the purchase's values, so a change there reaches this flow too unless it is set
// again below. A pollLimit of 0 means no limit, and with stopOnCancel false a cancelled order does
// not end the polling.
PaymentWaitingMember PaymentWaitingMember::orders() {
  PaymentWaitingMember m = planPurchase();
  m.kind = Kind::orders;
  m.pollLimit = 0;
  m.stopOnCancel = false;
  m.reopenText = QStringLiteral("重新打开支付页面");
  m.manualCheck = ManualCheck::action;
  return m;
}

// Asks for the order's detail instead of the short check, and only code 3 counts as paid: a
// deposit with status 4 keeps waiting. Failed checks are logged because checkErrorLog is set.
PaymentWaitingMember PaymentWaitingMember::walletDeposit() {
  PaymentWaitingMember m;
  m.kind = Kind::walletDeposit;
  m.detailRequest = true;
  m.interval = 3000ms;
  m.paid = {3};
  m.firstMessage = QStringLiteral("等待支付中...");
  m.successMessage = QStringLiteral("支付成功！");
  m.successTitle = QStringLiteral("充值成功");
  m.hint = QStringLiteral("请在浏览器中完成支付\n支付完成后将自动跳转");
  m.reopenText = QStringLiteral("重新打开支付页面");
  m.cancelText = QStringLiteral("取消支付");
  m.checkErrorLog = QStringLiteral("检查订单状态失败: ");
  return m;
}

// Takes the deposit's request, interval and button texts, but accepts code 4 as paid as well.
PaymentWaitingMember PaymentWaitingMember::trafficReset() {
  PaymentWaitingMember m = walletDeposit();
  m.kind = Kind::trafficReset;
  m.paid = {3, 4};
  m.successMessage = QStringLiteral("支付成功，流量正在重置...");
  m.successTitle = QStringLiteral("重置成功");
  m.hint = QStringLiteral("请在浏览器中完成支付\n支付完成后会自动刷新订阅信息");
  m.checkErrorLog = QStringLiteral("检查重置流量订单状态失败: ");
  return m;
}

// The initializers read member_, not `member`, which has been moved from by then. Building the
// dialog already opens the payment link and starts the timer, so it should be created only when it
// will be shown.
PaymentWaitingDialog::PaymentWaitingDialog(PaymentWaitingMember member, QString tradeNo, QString paymentUrl,
                                           FollowUp onPaymentSuccess, QWidget* parent)
    : QWidget(parent),
      member_(std::move(member)),
      tradeNo_(std::move(tradeNo)),
      paymentUrl_(std::move(paymentUrl)),
      onPaymentSuccess_(std::move(onPaymentSuccess)),
      timer_(new QTimer(this)),
      statusMessage_(member_.firstMessage) {
  setObjectName(QStringLiteral("paymentWaitingDialog"));
  ring_ = accelSpinner(metrics::kPaymentTitleIcon, &AppColors::ink);
  tick_ = new IconWidget(QStringLiteral("check_circle"), metrics::kPaymentTitleIcon);
  onThemeChanged(tick_, [icon = tick_] { icon->setColor(appColors().success); });
  auto* title = new ThemedLabel(QStringLiteral("等待支付"), accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold));
  title->setObjectName(QStringLiteral("waitingTitle"));
  statusBox_ = new AccountBanner(AccountBanner::Look::note, AccountBanner::Tone::neutral,
                                 QStringLiteral("info"), QString());
  auto* trade = member_.kind == PaymentWaitingMember::Kind::planPurchase
                    ? new ThemedLabel(QStringLiteral("订单号: ") + outside_text::cut(tradeNo_),
                                      accelText(TextRole::bodySmall, &AppColors::muted))
                    : nullptr;
  if (trade) {
    // The panel's text is shown as it is, never read as markup.
    trade->setTextFormat(Qt::PlainText);
    trade->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A number longer than the dialog is cut at its edge, never widens it.
    trade->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    trade->setMinimumWidth(1);
  }
  if (!member_.hint.isEmpty()) {
    auto* hint = new ThemedLabel(member_.hint, accelText(TextRole::bodySmall, &AppColors::muted));
    hint->setAlignment(Qt::AlignCenter);
    hint_ = hint;
  }
  reopen_ = new AccountButton(member_.reopenText, AccountButton::Look::secondary);
  reopen_->setObjectName(QStringLiteral("reopenButton"));
  connect(reopen_, &QAbstractButton::clicked, this, [this] { openPaymentUrl(); });
  if (member_.manualCheck != PaymentWaitingMember::ManualCheck::none) {
    check_ = new AccountButton(member_.manualCheck == PaymentWaitingMember::ManualCheck::button
                                   ? QStringLiteral("手动检查")
                                   : QStringLiteral("检查支付状态"),
                               AccountButton::Look::primary);
    check_->setObjectName(QStringLiteral("checkButton"));
    connect(check_, &QAbstractButton::clicked, this, [this] {
      // In the orders flow this button stays visible after success under the text "完成", so the
      // same press then finishes instead of checking.
      if (success_) {
        runDetached(handlePaymentSuccess(), QStringLiteral("[支付] 完成"));
        return;
      }
      runDetached(checkOrderStatus(), QStringLiteral("[支付] 检查"));
    });
  }
  // check_ goes into one of the last two slots at most, the other being null, so the button is not
  // added twice.
  QWidget* content =
      Column{Spacing{metrics::kAccountPageGap},
             Row{Spacing{metrics::kAccountPageGap / 2 + 2}, ring_, tick_, Item{title, 1}},
             statusBox_,
             trade,
             hint_,
             reopen_,
             member_.manualCheck == PaymentWaitingMember::ManualCheck::button ? check_ : nullptr,
             member_.manualCheck == PaymentWaitingMember::ManualCheck::action ? check_ : nullptr}
          .widget();
  cancel_ = new TextButton(member_.cancelText);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  // Only leaves the dialog: the order is not cancelled at the panel and the follow-up does not
  // run.
  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    stopTimer();
    close();
  });
  done_ = new TextButton(QStringLiteral("完成"));
  done_->setObjectName(QStringLiteral("doneButton"));
  connect(done_, &QAbstractButton::clicked, this,
          [this] { runDetached(handlePaymentSuccess(), QStringLiteral("[支付] 完成")); });
  // The title row stands in the content: the frame's own title stays empty.
  dialog_ = new CommonDialog(QString(), content, {cancel_, done_});
  dialog_->titleLabel()->hide();
  Column{dialog_}.attachTo(this);
  title_ = title;
  connect(timer_, &QTimer::timeout, this, &PaymentWaitingDialog::tick);
  // sync touches the title, the buttons and dialog_, so it has to wait until all of them exist.
  sync();
  // The first check comes one interval after the dialog opened.
  openPaymentUrl();
  timer_->start(member_.interval);
}

// The timer is a child object and is deleted only after this body, so it can still be used here.
PaymentWaitingDialog::~PaymentWaitingDialog() { stopTimer(); }

PaymentWaitingDialog* PaymentWaitingDialog::open(QWidget* context, PaymentWaitingMember member, QString tradeNo,
                                                 QString paymentUrl, FollowUp onPaymentSuccess) {
  // Tested before the dialog is built, since the constructor would open the browser even for a
  // dialog that cannot be shown.
  if (!context || !Navigator::of(context)) return nullptr;
  auto* dialog = new PaymentWaitingDialog(std::move(member), std::move(tradeNo), std::move(paymentUrl),
                                          std::move(onPaymentSuccess));
  // Not dismissible: a stray tap while the user returns from the browser must not end the waiting.
  AccountDialogs::show(context, dialog, false);
  return dialog;
}

void PaymentWaitingDialog::setImportStarter(std::function<void()> starter) { importStarter() = std::move(starter); }

void PaymentWaitingDialog::startSubscriptionImport() { startImport(); }

void PaymentWaitingDialog::openPaymentUrl() {
  // Only http and https links leave the client; anything else opens nothing.
  UrlLauncher::open(QUrl(paymentUrl_));
}

void PaymentWaitingDialog::stopTimer() { timer_->stop(); }

bool PaymentWaitingDialog::polling() const { return timer_->isActive(); }

void PaymentWaitingDialog::tick() {
  if (member_.pollLimit > 0) {
    // With a limit of 60, ticks 1 to 60 each start a check and tick 61 stops the timer. A tick
    // counts even when checkOrderStatus returns at once because an earlier check is still running.
    if (pollCount_ >= member_.pollLimit) {
      stopTimer();
      statusMessage_ = QStringLiteral("轮询超时，请手动检查");
      sync();
      return;
    }
    ++pollCount_;
  }
  runDetached(checkOrderStatus(), QStringLiteral("[支付] 轮询"));
}

QCoro::Task<> PaymentWaitingDialog::checkOrderStatus() {
  // Timer and button can both arrive here. One request at a time keeps a second reply from
  // scheduling success again.
  if (checking_ || success_) co_return;
  QPointer<PaymentWaitingDialog> self(this);
  checking_ = true;
  sync();
  const bool detail = member_.detailRequest;
  // Copied into the coroutine because the reply, and the catch block below, may come after the
  // dialog and its member_ are gone.
  const PaymentWaitingMember member = member_;
  try {
    auto call = detail ? UserApi::getOrderDetail(tradeNo_) : UserApi::checkOrder(tradeNo_);
    const ApiResponse reply = co_await std::move(call);
    // From here to the end of the block members are used, which needs the dialog alive.
    if (!self) co_return;
    // A refused reply changes nothing on screen; the next tick or press asks again.
    if (reply.success) {
      const auto status = statusOf(reply.data, detail);
      if (status && member.paid.count(*status)) {
        // Stopped before the pause, so that no further tick falls between the success and the
        // closing.
        stopTimer();
        success_ = true;
        statusMessage_ = member.successMessage;
        // With `this` as its context the call is dropped if the dialog is deleted during the
        // pause. A press on "完成" may come first; handled_ then makes this one do nothing.
        QTimer::singleShot(metrics::kPaymentSuccessPause, this, [this] {
          runDetached(handlePaymentSuccess(), QStringLiteral("[支付] 完成"));
        });
      } else if (status && *status == kCancelledStatus && member.stopOnCancel) {
        // success_ stays false, so the buttons remain and a manual check can still find the order
        // paid.
        stopTimer();
        statusMessage_ = QStringLiteral("订单已取消");
      }
    }
  } catch (...) {
    // Failures do not escape to the caller. Where the member has no log text they pass silently.
    if (!member.checkErrorLog.isEmpty()) accelLog(member.checkErrorLog + errorText(std::current_exception()));
  }
  // Tested again because an exception skips the check after the wait. Past this point checking_ is
  // cleared on success and failure alike; left set, it would block every later check.
  if (!self) co_return;
  checking_ = false;
  sync();
  Q_EMIT checked();
}

QCoro::Task<> PaymentWaitingDialog::handlePaymentSuccess() {
  // The delayed call and "完成" both lead here: the follow-up runs once.
  if (handled_) co_return;
  // Set before anything can suspend, so a second call sees it even while the follow-up is still
  // awaited.
  handled_ = true;
  QPointer<PaymentWaitingDialog> self(this);
  // A purchase's success shows over the window, which stays while the dialog closes and the shell switches pages.
  const QPointer<QWidget> shellWindow(window());
  // Kind and follow-up are taken out before close(), as the dialog may be deleted while a
  // follow-up is awaited below.
  const auto kind = member_.kind;
  FollowUp followUp = onPaymentSuccess_;
  close();
  switch (kind) {
    case PaymentWaitingMember::Kind::planPurchase:
      AccountDialogs::notify(shellWindow, QStringLiteral("支付成功！正在更新订阅..."), SnackbarTone::success);
      showAccountHome();
      startImport();
      break;
    case PaymentWaitingMember::Kind::orders:
      // Detached, so the snackbar, the home page and the import do not wait for the orders to
      // reload.
      if (followUp) runDetached(followUp(), QStringLiteral("[支付] 订单刷新"));
      AccountDialogs::notify(shellWindow, QStringLiteral("支付成功！"), SnackbarTone::success);
      showAccountHome();
      startImport();
      break;
    case PaymentWaitingMember::Kind::walletDeposit:
      // Awaited, so followedUp is emitted only after the follow-up has ended, provided the dialog
      // still exists.
      if (followUp) co_await followUp();
      break;
    case PaymentWaitingMember::Kind::trafficReset:
      if (followUp) co_await followUp();
      // Only while the closing dialog is still there.
      AccountDialogs::notify(self, QStringLiteral("流量重置支付成功"), SnackbarTone::success);
      break;
  }
  if (self) Q_EMIT self->followedUp();
}

// Leaves the route without a result. The timer is stopped here because the dialog may live on for
// a while after its route is popped.
void PaymentWaitingDialog::close() {
  stopTimer();
  AccountDialogs::closeWith(this);
}

// A member without a firstMessage shows this general text until a check or the timeout sets
// another.
QString PaymentWaitingDialog::statusMessage() const {
  return statusMessage_.value_or(QStringLiteral("请在浏览器中完成支付"));
}

QWidget* PaymentWaitingDialog::reopenButton() const { return reopen_; }
QWidget* PaymentWaitingDialog::checkButton() const { return check_; }
QWidget* PaymentWaitingDialog::cancelButton() const { return cancel_; }
QWidget* PaymentWaitingDialog::doneButton() const { return done_; }

// Derives every visible part from success_, checking_ and member_, so it can be called repeatedly
// and must follow each change of them.
void PaymentWaitingDialog::sync() {
  ring_->setVisible(!success_);
  tick_->setVisible(success_);
  title_->setText(success_ ? member_.successTitle : QStringLiteral("等待支付"));
  statusBox_->setNote(success_ ? QStringLiteral("check_circle") : QStringLiteral("info"),
                      statusMessage(),
                      success_ ? AccountBanner::Tone::success : AccountBanner::Tone::neutral);
  if (hint_) hint_->setVisible(!success_);
  reopen_->setVisible(!success_);
  cancel_->setVisible(!success_);
  // The action kind of check button turns into "完成" itself, so done_ stays hidden there to avoid
  // two such buttons.
  done_->setVisible(success_ && member_.manualCheck != PaymentWaitingMember::ManualCheck::action);
  if (check_) {
    // The button kind disappears on success, while the action kind stays and changes its text.
    if (member_.manualCheck == PaymentWaitingMember::ManualCheck::button) {
      check_->setVisible(!success_);
      check_->setText(checking_ ? QStringLiteral("检查中...") : QStringLiteral("手动检查"));
    } else {
      check_->setText(success_ ? QStringLiteral("完成") : QStringLiteral("检查支付状态"));
    }
    check_->setBusy(checking_);
  }
  // Return presses the dialog's main action: the check while waiting (else
  // opening the payment page again), 完成 once paid.
  const bool doneShown = success_ && member_.manualCheck != PaymentWaitingMember::ManualCheck::action;
  // The default must be a visible button. In the orders flow that is check_ both before and after
  // payment, in the purchase check_ and then done_.
  QAbstractButton* main = reopen_;
  if (doneShown) {
    main = done_;
  } else if (check_) {
    main = check_;
  }
  dialog_->setDefaultAction(main);
}

void PaymentWaitingDialog::setViewSize(const QSize& size) { dialog_->setViewSize(size); }

QSize PaymentWaitingDialog::sizeHint() const { return dialog_->sizeHint(); }
