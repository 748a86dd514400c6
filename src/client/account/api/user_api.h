#pragma once

// The panel's endpoints by name, the announcement record and the panel's
// public site settings. Every call answers the ApiResponse of ApiClient and
// fails only when no panel address is known (ApiBaseUrlError).

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/api/api_client.h"
#include "base/json_io.h"

struct Notice {
  QString title;
  QString content;
  std::optional<QString> imgUrl;
  std::vector<QString> tags;
  long long show = 0;

  // Throws JsonReadError for a member of the wrong type.
  static Notice fromJson(const Json& json);
  // Integers as they are, booleans 1/0, other numbers truncated, decimal texts parsed; else 0.
  [[nodiscard]] static long long _asInt(const Json& value);
};

// What the session check found.
enum class SessionCheck {
  valid,    // the panel accepts the session
  refused,  // the panel refused it (401/403, or an answer that says not logged in); it was dropped
  unknown,  // no usable answer (transport failure, time-out, 5xx, an envelope that says failure), or
            // the session changed while the check ran; the session is kept
};

namespace UserApi {

// Session: login and registration succeed only with a non-empty `auth_data`
// in the answer, and then store the session; any other accepted answer is a
// failure with a message of its own, and the stored session stays.
QCoro::Task<ApiResponse> login(QString email, QString password);
QCoro::Task<ApiResponse> register_(QString email, QString password, std::optional<QString> emailCode = {},
                                   QString inviteCode = {}, std::optional<QString> recaptchaData = {});
QCoro::Task<ApiResponse> sendEmailVerify(QString email, std::optional<QString> recaptchaData = {},
                                         bool isForgetPassword = false);
QCoro::Task<ApiResponse> resetPassword(QString email, QString emailCode, QString password);
// GET /user/checkLogin; without a session no request is made (refused).
QCoro::Task<SessionCheck> checkLogin();

// Account.
QCoro::Task<ApiResponse> getUserInfo();
QCoro::Task<ApiResponse> getSubscribe();
QCoro::Task<ApiResponse> getCommConfig();
QCoro::Task<ApiResponse> reportClient();
QCoro::Task<ApiResponse> updateAutoRenewal(bool on);
QCoro::Task<ApiResponse> redeemGiftCard(QString giftcard);
QCoro::Task<ApiResponse> getNotices();
QCoro::Task<ApiResponse> getTrafficLog();

// Plans, orders and payments.
QCoro::Task<ApiResponse> getPlans();
QCoro::Task<ApiResponse> getPaymentMethods();
QCoro::Task<ApiResponse> getOrders();
QCoro::Task<ApiResponse> checkOrder(QString tradeNo);
QCoro::Task<ApiResponse> getOrderDetail(QString tradeNo);
QCoro::Task<ApiResponse> checkCoupon(QString code, long long planId);
QCoro::Task<ApiResponse> saveOrder(long long planId, QString period, std::optional<QString> couponCode = {});
QCoro::Task<ApiResponse> saveResetOrder(long long planId);
QCoro::Task<ApiResponse> saveDepositOrder(long long depositAmountCents);
QCoro::Task<ApiResponse> cancelOrder(QString tradeNo);
QCoro::Task<ApiResponse> checkout(QString tradeNo, QString method);

// Invitations and commission.
QCoro::Task<ApiResponse> getInviteData();
QCoro::Task<ApiResponse> generateInviteCode();
QCoro::Task<ApiResponse> getInviteDetails(int page);
QCoro::Task<ApiResponse> withdrawCommission(QString account, long long amount, QString method);
QCoro::Task<ApiResponse> transferCommission(long long amount);

// Tickets.
QCoro::Task<ApiResponse> getTickets();
QCoro::Task<ApiResponse> getTicketDetail(long long id);
QCoro::Task<ApiResponse> replyTicket(long long id, QString message);
QCoro::Task<ApiResponse> closeTicket(long long id);
QCoro::Task<ApiResponse> createTicket(long long level, QString message, QString subject);

}  // namespace UserApi

class SiteConfigService {
 public:
  // GET /guest/comm/config; keeps its `data` object. Never fails.
  static QCoro::Task<bool> fetchConfig();

  [[nodiscard]] static const std::optional<Json>& siteConfig();
  [[nodiscard]] static QString recaptchaSiteKey();
  [[nodiscard]] static bool isRecaptcha();
  [[nodiscard]] static bool needRecaptcha();
  [[nodiscard]] static std::vector<QString> emailWhitelist();
  [[nodiscard]] static bool isInviteForce();
  [[nodiscard]] static bool isEmailVerify();

  static void resetForTesting();
};
