#pragma once

// What the payment steps read from the panel's replies: the payment methods,
// the payment link of a checkout, the icon of a method by its name, and the
// labels of an order's status and type.

#include <QString>
#include <optional>
#include <stdexcept>

#include "account/api/api_client.h"
#include "account_widgets/payment_parts.h"

namespace Checkout {

// A refused step of a payment flow; its text reads "Exception: <message>".
struct StepFailure : std::runtime_error {
  explicit StepFailure(const QString& message) : std::runtime_error(("Exception: " + message).toStdString()) {}
};

// The methods of a getPaymentMethod reply: its list when it succeeded, else empty.
[[nodiscard]] Json methodsOf(const ApiResponse& reply);
// A method's `id` when it is an integer.
[[nodiscard]] std::optional<long long> methodId(const Json& method);
// The first method's `id`.
[[nodiscard]] std::optional<long long> firstMethodId(const Json& methods);
// A method's `name` as text, cut to a readable length; `fallback` when it has none.
[[nodiscard]] QString methodName(const Json& method, const QString& fallback);

// The link of a checkout's data: the text itself, or an object's text `url`,
// else its text `payment_url`; none for anything else or an empty text.
[[nodiscard]] std::optional<QString> paymentUrl(const Json& data);
// The trade number an order's save answered: its data when that is a non-empty
// JSON text; none for a refusal or data of any other kind.
[[nodiscard]] std::optional<QString> tradeNumber(const ApiResponse& reply);
// The order's save failed: the reply's message, or `fallback`; `fallback` alone
// for an accepted reply that carried no trade number.
[[nodiscard]] QString orderFailure(const ApiResponse& reply, const QString& fallback);
// The data's text form: a text as it is, anything else as JSON.
[[nodiscard]] QString textOf(const Json& data);
// The reply's message, or `fallback` when it has none.
[[nodiscard]] QString messageOr(const ApiResponse& reply, const QString& fallback);

// The icon of a payment method by words in its name, first rule first:
// wallet, chat bubble, credit card, generic (paypal), coin, generic.
[[nodiscard]] QString paymentIcon(const QString& name);

struct StatusLook {
  QString label;
  StatusTone tone = StatusTone::outline;
};
// The order status chip (0 to 4, else "未知").
[[nodiscard]] StatusLook orderStatus(const Json& status);
// The order type chip: 1 新购, 2 续费, 3 升级, 4 重置流量, else 其他.
[[nodiscard]] QString orderType(const Json& type);

}  // namespace Checkout
