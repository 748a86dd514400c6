/*
 * Builds the HTML that a browser shows for an order's payment link: what is bought, the amount,
 * the status and, while payment is awaited, the buttons to pay or cancel. The functions only read
 * the order; the buttons post back to the panel, which changes the state and redirects here.
 */
#include "payment_page.h"

#include <QString>
#include <cstdlib>

namespace panel {

namespace {

// Needed for stored texts placed in the markup, since page inserts its body as it is.
QString escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// The period is tested first, so a traffic reset is shown as a reset even when its order names a
// plan.
QString what(const Order& order) {
  if (order.period == "deposit") return QStringLiteral("账户充值");
  if (order.period == "reset_price") return QStringLiteral("流量重置");
  if (const auto plan = Accounts::plan(order.planId)) return escaped((*plan)["name"].get<std::string>());
  return QStringLiteral("未知套餐");
}

QString money(long long cents) {
  // The remainder is padded to two digits: 1990 gives ¥19.90 and 1905 gives ¥19.05.
  return QStringLiteral("¥%1.%2").arg(cents / 100).arg(std::abs(cents % 100), 2, 10, QLatin1Char('0'));
}

// The template's only marker is %1, so a percent sign followed by a digit must not be added to the
// styles.
HttpResponse page(const QString& body, int status = 200) {
  const auto html = QStringLiteral(
                        "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                        "<title>演示支付 · lumvik</title><style>"
                        "body{font-family:sans-serif;background:#f5f6f8;color:#1a1c1e;margin:0}"
                        "main{max-width:420px;margin:48px auto;background:#fff;border-radius:16px;padding:24px;"
                        "box-shadow:0 2px 12px rgba(0,0,0,.08)}"
                        "h1{font-size:20px;margin:0 0 16px}dl{display:grid;grid-template-columns:auto 1fr;gap:8px 16px}"
                        "dt{color:#6b7280}dd{margin:0;word-break:break-all}"
                        "form{display:inline}button{font-size:16px;padding:10px 24px;border-radius:10px;border:0;"
                        "margin:16px 8px 0 0;cursor:pointer}.pay{background:#10b981;color:#fff}"
                        ".cancel{background:#e5e7eb;color:#1a1c1e}p.note{color:#6b7280;font-size:13px}"
                        "</style></head><body><main>%1</main></body></html>")
                        .arg(body);
  return HttpResponse{status, "text/html; charset=utf-8", {}, html.toUtf8()};
}

}  // namespace

const char* statusLabel(int status) {
  switch (status) {
    case 0: return "待支付";
    case 1: return "开通中";
    case 2: return "已取消";
    case 3: return "已完成";
    case 4: return "已折抵";
    default: return "未知";
  }
}

HttpResponse paymentPage(const Order& order) {
  // Escaped once and used both as text and inside the form addresses.
  const auto tradeNo = escaped(order.tradeNo);
  auto body = QStringLiteral("<h1>演示支付</h1><dl>"
                             "<dt>订单号</dt><dd>%1</dd><dt>商品</dt><dd>%2</dd>"
                             "<dt>金额</dt><dd>%3</dd><dt>状态</dt><dd id=\"status\">%4</dd></dl>")
                  .arg(tradeNo, what(order), money(order.totalAmount), QString::fromUtf8(statusLabel(order.status)));
  // The panel acts only on orders with status 0, so the buttons are left out for the others.
  if (order.status == 0) {
    body += QStringLiteral("<form method=\"post\" action=\"/pay/%1/pay\"><button class=\"pay\">支付</button></form>"
                           "<form method=\"post\" action=\"/pay/%1/cancel\"><button class=\"cancel\">取消</button></form>")
                .arg(tradeNo);
  }
  body += QStringLiteral("<p class=\"note\">这是演示面板的支付页面，不会产生真实扣款。支付或取消后回到客户端即可。</p>");
  return page(body);
}

// Serves both an unknown order and an unknown action.
HttpResponse missingPaymentPage() { return page(QStringLiteral("<h1>演示支付</h1><p>订单不存在。</p>"), 404); }

}  // namespace panel
