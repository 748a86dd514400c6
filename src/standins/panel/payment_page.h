#pragma once

// The demo payment page that a checkout's payment link opens in the browser:
// the order and, while it awaits payment, a "支付" and a "取消" button that
// post back to the stand-in panel.

#include "demo_account.h"
#include "http_server.h"

namespace panel {

// The page of `order`.
[[nodiscard]] HttpResponse paymentPage(const Order& order);
// The page for a trade number that names no order.
[[nodiscard]] HttpResponse missingPaymentPage();

// The label of an order status, as the orders page shows it.
[[nodiscard]] const char* statusLabel(int status);

}  // namespace panel
