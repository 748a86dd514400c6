// Gallery pages of the account's payment screens with the stand-in panel's
// demo data: the plan shop (loading, error, cards in one to three columns),
// the purchase sheet with a coupon, the payment waiting dialogs of the four
// pages, the orders page with its method dialog and a refused cancellation,
// the wallet, the deposit order page and the traffic-reset sheet.

#include "account_views/orders/orders_view.h"
#include "account_views/payment/payment_waiting_dialog.h"
#include "account_views/plans/plans_view.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_views/traffic_reset/traffic_reset.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/wallet/deposit_order_page.h"
#include "account_views/wallet/wallet_view.h"
#include "common/url_launcher.h"
#include "gallery.h"
#include "widgets/navigation/navigator.h"

namespace {

constexpr QSize kPhone{480, 860};
constexpr QSize kDesktop{1000, 860};
// The window's content at its default size and at its smallest, below the header.
constexpr QSize kDefaultWindow{1024, 728};
constexpr QSize kSmallestWindow{380, 360};
// Unix time in seconds. The order dates count back from this fixed value instead of the clock, so
// the pictures don't age from run to run.
constexpr long long kNow = 1'765'800'000;

// Each plan writes its content in another form: a JSON array of features with a support flag, a
// list split by semicolons, and HTML. Plans also carry different price keys, and the third has
// only onetime_price. Callers pick plans by index, [0] for the monthly sheets and [2] for the
// one-time sheet, and repeat the price by hand. When the order or a price changes here, those
// calls must change too, for example 1990 for month_price of plan [0].
Json demoPlans() {
  return Json::array({
      Json{{"id", 1}, {"name", "标准版"}, {"transfer_enable", 100},
           {"content", R"([{"feature":"全球节点","support":true},{"feature":"流媒体解锁","support":true},{"feature":"专线加速","support":false}])"},
           {"month_price", 1990}, {"quarter_price", 5490}, {"year_price", 19900}},
      Json{{"id", 2}, {"name", "专业版"}, {"transfer_enable", 500}, {"content", "全球节点;流媒体解锁;专线加速"},
           {"month_price", 3990}, {"year_price", 39900}},
      Json{{"id", 3}, {"name", "永久流量包"}, {"transfer_enable", 50}, {"content", "<p>一次购买，<b>永久有效</b></p>"},
           {"onetime_price", 4990}},
  });
}

// A short list that is shared by the purchase sheet, the method dialog, the deposit order and the
// reset sheet, so a change here shows in all four.
Json demoMethods() {
  return Json::array({Json{{"id", 1}, {"name", "支付宝"}}, Json{{"id", 2}, {"name", "USDT"}}, Json{{"id", 3}, {"name", "WeChat Pay"}}});
}

Json sixMethods() {
  return Json::array({Json{{"id", 1}, {"name", "支付宝"}}, Json{{"id", 2}, {"name", "微信支付"}},
                      Json{{"id", 3}, {"name", "USDT (TRC20)"}}, Json{{"id", 4}, {"name", "信用卡 Visa / MasterCard"}},
                      Json{{"id", 5}, {"name", "PayPal"}}, Json{{"id", 6}, {"name", "银联云闪付"}}});
}

// Both six-method pages call this, so they differ only in window size. The methods are set before
// the sheet is shown, so the chips already count when its height is worked out. The closing false
// keeps the sheet from loading methods itself, which would compete with the list given here.
void openWithSixMethods(QWidget* page) {
  auto* sheet =
      new PurchaseSheet(demoPlans()[0], QStringLiteral("month_price"), QStringLiteral("月付"), 1990, page, false);
  sheet->setPaymentMethods(sixMethods());
  AccountDialogs::showBottomSheet(page, sheet);
}

// The three orders differ in status and type, and the last has no plan object, so the list must
// also cope with an order that names no plan. The second total, 1791, is the monthly price 1990
// less ten percent. Its date is kNow less 14 * 86400 = 1,209,600 seconds, two weeks earlier.
Json demoOrders() {
  return Json::array({
      Json{{"trade_no", "2026121514302211ab"}, {"status", 0}, {"type", 1}, {"plan", {{"name", "专业版"}}},
           {"total_amount", 3990}, {"created_at", kNow}},
      Json{{"trade_no", "2026120109151830cd"}, {"status", 3}, {"type", 2}, {"plan", {{"name", "标准版"}}},
           {"total_amount", 1791}, {"created_at", kNow - 14 * 86400}},
      Json{{"trade_no", "2026110108000012ef"}, {"status", 2}, {"type", 4}, {"total_amount", 990},
           {"created_at", kNow - 40 * 86400}},
  });
}

// Plans whose texts the panel sent at great length: a name without a blank,
// features and HTML content of a hundred thousand characters.
Json longPlans() {
  // One unbroken run of letters offers no place to wrap, so a label that relies on blanks would
  // push its card wide.
  const std::string letters(100000, 'y');
  // size() counts bytes and not characters. A round adds 32 bytes in UTF-8, as each of the four
  // Chinese characters takes three, so the loop stops after 3125 rounds at 100,000 bytes.
  std::string words;
  while (words.size() < 100000) words += "全球节点 streaming unlocked ";
  // The first plan joins both texts with a semicolon, which gives one feature that can wrap and
  // one that can't. The second puts the wrapping text in its name and inside a bold HTML run, so
  // the other content form is stretched as well.
  return Json::array({
      Json{{"id", 1}, {"name", "Premium" + letters}, {"transfer_enable", 100}, {"content", words + ";" + letters},
           {"month_price", 1990}, {"year_price", 19900}},
      Json{{"id", 2}, {"name", words}, {"transfer_enable", 500}, {"content", "<p>一次购买，<b>" + words + "</b></p>"},
           {"onetime_price", 4990}},
  });
}

// The filter is set after the plans are applied, so it works on a filled list. Index 0 is the
// default and index 2 gives the one-time page. The view comes back without a parent, and the
// caller takes it over.
QWidget* plans(int filter = 0) {
  auto* view = new PlansView(false);
  view->applyPlans(demoPlans());
  view->setFilterIndex(filter);
  return view;
}

// An empty page for the sheets and dialogs, which are opened over it in prepare. A plain function
// fits the build field as well as a lambda does.
QWidget* host() { return new QWidget; }

// The opener is replaced before the dialog opens, so a launch of the checkout address reports
// success without starting a browser. It is a static setting and stays in place after this call.
// The member carries what differs between the four callers; order number and address are the same
// for all.
void openWaiting(QWidget* page, PaymentWaitingMember member) {
  UrlLauncher::setOpener([](const QUrl&) { return true; });
  PaymentWaitingDialog::open(page, std::move(member), QStringLiteral("2026121514302211ab"),
                             QStringLiteral("https://pay.example/checkout/1"));
}

// Constructing this object at start-up registers the pages, and no code refers to it by name.
// Widgets must not exist before the application object does, so each entry holds functions that
// create them later: build returns the page, and prepare then opens what lies over it. Designated
// initializers must keep the order in which the fields are declared.
const GalleryRegistration kPages{{
    {.name = "accel_plans", .size = kDesktop, .build = [] { return plans(); }},
    {.name = "accel_plans_phone", .size = kPhone, .build = [] { return plans(); }},
    {.name = "accel_plans_one_time", .size = kPhone, .build = [] { return plans(2); }},
    {.name = "accel_plans_long_texts",
     .size = kDesktop,
     .build =
         [] {
           auto* view = new PlansView(false);
           // The same call as for ordinary plans, so the long texts pass through the normal
           // parsing and layout.
           view->applyPlans(longPlans());
           return view;
         }},
    {.name = "accel_plans_empty",
     .size = kPhone,
     .build =
         [] {
           auto* view = new PlansView(false);
           // Applying an empty array is an answer with no plans in it, which differs from a view
           // that has had no answer yet.
           view->applyPlans(Json::array());
           return view;
         }},
    {.name = "accel_plans_error",
     .size = kPhone,
     .build =
         [] {
           auto* view = new PlansView(false);
           // The message is handed in directly, so this page shows an error without any request
           // being made.
           view->applyError(QStringLiteral("API 基础地址未配置"));
           return view;
         }},
    {.name = "accel_purchase_sheet",
     .size = kPhone,
     .build = host,
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* sheet = new PurchaseSheet(demoPlans()[0], QStringLiteral("month_price"), QStringLiteral("月付"), 1990,
                                           page, false);
           sheet->setPaymentMethods(demoMethods());
           // By its name the coupon takes ten percent off: 1990 less 199 leaves 1791, the total of
           // the second demo order. It is set before the sheet is shown, so the first picture
           // already includes it.
           sheet->setCoupon(Json{{"type", 2}, {"value", 10}, {"name", "九折券"}});
           AccountDialogs::showBottomSheet(page, sheet);
         }},
    // Six methods, two rows of chips: the sheet grows to show them all, and
    // in the smallest window it scrolls.
    {.name = "accel_purchase_sheet_six_methods",
     .size = kDefaultWindow,
     .build = host,
     .prepare = [](Navigator&, QWidget* page) { openWithSixMethods(page); }},
    {.name = "accel_purchase_sheet_six_methods_smallest",
     .size = kSmallestWindow,
     .build = host,
     .prepare = [](Navigator&, QWidget* page) { openWithSixMethods(page); }},
    {.name = "accel_purchase_sheet_loading",
     .size = kPhone,
     .build = host,
     .prepare =
         [](Navigator&, QWidget* page) {
           // No payment methods are set and the last argument is false, so nothing ends the wait
           // and the sheet stays in its loading state.
           AccountDialogs::showBottomSheet(page, new PurchaseSheet(demoPlans()[2], QStringLiteral("onetime_price"),
                                                                   QStringLiteral("永久"), 4990, page, false));
         }},
    // Without a panel address every load fails: each part says so, with 重试.
    {.name = "accel_purchase_sheet_failed",
     .size = kPhone,
     .build = host,
     .prepare =
         [](Navigator&, QWidget* page) {
           // Here the last argument is true, so the sheet starts its own loads and reaches the
           // failed state by itself. No methods are set, as they would hide the failure.
           AccountDialogs::showBottomSheet(page, new PurchaseSheet(demoPlans()[0], QStringLiteral("month_price"),
                                                                   QStringLiteral("月付"), 1990, page, true));
         }},
    {.name = "accel_orders_failed", .size = kPhone, .build = [] { return new OrdersView(true); }},
    {.name = "accel_wallet_failed", .size = kPhone, .build = [] { return new WalletView(true); }},
    {.name = "accel_deposit_order_failed",
     .size = kPhone,
     .build = [] { return new DepositOrderPage(QStringLiteral("2026121514302211ab"), 5000, std::nullopt, {}, true); }},
    {.name = "accel_waiting_plan",
     .size = kPhone,
     .build = host,
     .prepare = [](Navigator&, QWidget* page) { openWaiting(page, PaymentWaitingMember::planPurchase()); }},
    {.name = "accel_waiting_orders",
     .size = kPhone,
     .build = host,
     .prepare = [](Navigator&, QWidget* page) { openWaiting(page, PaymentWaitingMember::orders()); }},
    {.name = "accel_waiting_wallet",
     .size = kPhone,
     .build = host,
     .prepare = [](Navigator&, QWidget* page) { openWaiting(page, PaymentWaitingMember::walletDeposit()); }},
    {.name = "accel_waiting_reset",
     .size = kPhone,
     .build = host,
     .prepare = [](Navigator&, QWidget* page) { openWaiting(page, PaymentWaitingMember::trafficReset()); }},
    {.name = "accel_orders",
     .size = kPhone,
     .build =
         [] {
           auto* view = new OrdersView(false);
           view->applyOrders(demoOrders());
           return view;
         }},
    {.name = "accel_orders_empty",
     .size = kPhone,
     .build =
         [] {
           auto* view = new OrdersView(false);
           view->applyOrders(Json::array());
           return view;
         }},
    {.name = "accel_orders_methods",
     .size = kPhone,
     .build =
         [] {
           auto* view = new OrdersView(false);
           view->applyOrders(demoOrders());
           return view;
         },
     .prepare = [](Navigator&, QWidget* page) { AccountDialogs::show(page, new PaymentMethodDialog(demoMethods()), true); }},
    {.name = "accel_orders_cancel_failed",
     .size = kPhone,
     .build =
         [] {
           auto* view = new OrdersView(false);
           view->applyOrders(demoOrders());
           return view;
         },
     .prepare =
         [](Navigator&, QWidget* page) {
           // Only the message is shown. No cancellation is sent, so the orders behind it keep the
           // state that build gave them.
           AccountDialogs::notify(page, QStringLiteral("只能取消待支付订单"), SnackbarTone::failure);
         }},
    {.name = "accel_wallet",
     .size = kPhone,
     .build =
         [] {
           auto* view = new WalletView(false);
           // The account's data and the currency symbol come as two separate objects, and the view
           // needs both to show an amount.
           view->applyData(Json{{"balance", 12345}, {"auto_renewal", 1}}, Json{{"currency_symbol", "¥"}});
           return view;
         }},
    {.name = "accel_deposit_order",
     .size = kPhone,
     .build =
         [] {
           auto* page = new DepositOrderPage(QStringLiteral("2026121514302211ab"), 5000, std::nullopt, {}, false);
           // The total repeats the 5000 given to the constructor; keep the two equal, or the page
           // is handed two different amounts for one order.
           page->applyData(Json{{"status", 0}, {"total_amount", 5000}}, demoMethods());
           return page;
         }},
    {.name = "accel_reset_sheet",
     .size = kPhone,
     .build = host,
     .prepare =
         [](Navigator&, QWidget* page) {
           // This sheet takes its methods in the constructor, unlike the purchase sheet with its
           // setter, so it is complete before it is shown. The amount 990 matches the third demo
           // order.
           AccountDialogs::showBottomSheet(page, new ResetTrafficPaymentSheet(QStringLiteral("2026121514302211ab"), 990,
                                                                              demoMethods(), {}, page));
         }},
}};

}  // namespace
