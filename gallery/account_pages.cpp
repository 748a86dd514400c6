// Gallery pages of the signed-in account pages with the stand-in panel's demo
// account: the user centre (with its gift-card and logout dialogs and the
// error view), the invitation page's two tabs and money dialogs, the support
// desk's list, conversation and new-ticket dialog, the traffic log, and the
// account parts they are built from.

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include "account_views/invite/invite_view.h"
#include "account_views/ticket/tickets_view.h"
#include "account_views/traffic/traffic_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_widgets/account_parts.h"
#include "common/detached.h"
#include "gallery.h"
#include "widgets/icons/network_picture.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/navigator.h"

namespace {

constexpr QSize kPhone{480, 900};
constexpr QSize kDesktop{900, 1000};
constexpr long long kDay = 86400;
constexpr long long kGb = 1LL << 30;

// Whole hours, so a picture built and one switched a moment later show the same times.
long long now() { return QDateTime::currentSecsSinceEpoch() / 3600 * 3600; }

std::function<QCoro::Task<ApiResponse>()> answer(Json data, bool success = true) {
  return [data, success]() -> QCoro::Task<ApiResponse> {
    co_return ApiResponse{success, data, std::nullopt, success ? 200 : 400};
  };
}

// The panel answering 500 with no message of its own.
std::function<QCoro::Task<ApiResponse>()> serverError() {
  return []() -> QCoro::Task<ApiResponse> { co_return ApiResponse{false, nullptr, QStringLiteral("请求失败: 500"), 500}; };
}

Json subscription(long long daysLeft) {
  return Json{{"email", "demo@lumvik.test"},     {"plan_id", 1},
              {"plan", {{"name", "标准月付"}}},  {"expired_at", now() + daysLeft * kDay},
              {"u", 3 * kGb},                    {"d", 42 * kGb + 512LL * 1024 * 1024},
              {"transfer_enable", 100 * kGb},    {"reset_day", 12}};
}

UserCenterSteps userCenterSteps(Json record, bool failing = false) {
  UserCenterSteps steps;
  steps.getSubscribe = failing ? std::function<QCoro::Task<ApiResponse>()>([]() -> QCoro::Task<ApiResponse> {
    throw std::runtime_error("API 基础地址未配置");
    co_return ApiResponse{};
  })
                               : answer(std::move(record));
  steps.getCommConfig = answer(Json{{"telegram_discuss_link", "https://t.me/lumvik_demo"}});
  steps.redeemGiftCard = [](QString) { return answer(true)(); };
  steps.fullLogout = []() -> QCoro::Task<> { co_return; };
  steps.clearSession = []() -> QCoro::Task<> { co_return; };
  steps.checkUpdate = [](std::shared_ptr<UpdateDialogs>) -> QCoro::Task<> { co_return; };
  steps.notify = [](const QString&, SnackbarTone) {};
  steps.elapsedMs = [] { return 0LL; };
  steps.now = now;
  return steps;
}

InviteSteps inviteSteps(bool withdrawClosed) {
  InviteSteps steps;
  steps.getInviteData = answer(Json{{"codes", {{{"code", "DEMOINV1"}, {"pv", 3}}, {{"code", "INV7F3A2C"}, {"pv", 0}}}},
                                    {"stat", {2, 1250, 300, 10, 5000}}});
  steps.getCommConfig = answer(Json{{"withdraw_methods", {"支付宝", "USDT"}}, {"withdraw_close", withdrawClosed ? 1 : 0},
                                    {"currency_symbol", "¥"}});
  steps.getInviteDetails = [](int) {
    Json rows = Json::array();
    for (int i = 0; i < 4; ++i)
      rows.push_back(Json{{"order_amount", 1990 + i * 1000}, {"get_amount", i == 3 ? 0 : 199 + i * 100},
                          {"trade_no", "2026121500" + std::to_string(i)}, {"created_at", now() - i * kDay}});
    return answer(Json{{"total", 12}, {"data", rows}})();
  };
  steps.generateInviteCode = answer(true);
  steps.withdraw = [](QString, long long, QString) { return answer(true)(); };
  steps.transfer = [](long long) { return answer(true)(); };
  steps.invitationWebsite = [] { return QStringLiteral("https://lumvik.example/register"); };
  steps.notify = [](const QString&, SnackbarTone) {};
  return steps;
}

Json ticketList() {
  return Json::array({Json{{"id", 1}, {"subject", "无法连接"}, {"status", 0}, {"reply_status", 1}, {"level", 1},
                           {"updated_at", now() - 3600}},
                      Json{{"id", 2}, {"subject", "订阅更新后节点列表为空，请帮忙看看是什么原因"}, {"status", 0},
                           {"reply_status", 0}, {"level", 2}, {"updated_at", now() - kDay}},
                      Json{{"id", 3}, {"subject", "发票申请"}, {"status", 1}, {"level", 0}, {"updated_at", now() - 9 * kDay}}});
}

// A small made-up screenshot for the ticket's picture: a window with a list of rows.
QByteArray screenshotPng() {
  QImage image(360, 220, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, 360, 36), Qt::darkGray);
  for (int row = 0; row < 5; ++row) painter.fillRect(QRect(16, 52 + row * 32, row % 2 ? 220 : 300, 18), Qt::lightGray);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TicketSteps ticketSteps(bool empty = false) {
  TicketSteps steps;
  steps.getTickets = answer(empty ? Json::array() : ticketList());
  steps.getTicketDetail = [](long long) {
    const long long at = now() - kDay;
    return answer(Json{{"status", 0},
                       {"reply_status", 1},
                       {"message",
                        {{{"is_me", true}, {"message", "节点连接不上，**所有节点**都超时。"}, {"created_at", at}},
                         {{"is_me", false}, {"message", "请更新订阅后重试，如仍有问题请附上截图。"}, {"created_at", at + 600}},
                         {{"is_me", 1},
                          {"message", "更新后这台还是连不上，截图如下：\n![image](https://i.lumvik.test/screenshot.png)"},
                          {"created_at", at + 1200}}}}})();
  };
  steps.replyTicket = [](long long, QString) { return answer(true)(); };
  steps.closeTicket = [](long long) { return answer(true)(); };
  steps.createTicket = [](long long, QString, QString) { return answer(true)(); };
  steps.imageKey = [] { return QStringLiteral("gallery"); };
  steps.pickImage = [] { return std::optional<QByteArray>(); };
  steps.notify = [](const QString&, SnackbarTone) {};
  NetworkPicture::setFetcher([](const QUrl&, NetworkPicture::Reply reply) { reply(screenshotPng()); });
  return steps;
}

Json trafficLog(int days) {
  Json records = Json::array();
  const long long today = now() / kDay * kDay;
  for (int day = 0; day < days; ++day)
    records.push_back(Json{{"record_at", today - day * kDay},
                           {"u", (day % 5 + 1) * 50'000'000LL},
                           {"d", (day % 7 + 2) * 400'000'000LL}});
  return records;
}

QWidget* partsDemo() {
  auto* page = new QWidget;
  fillWithPage(page);
  auto* bar = new UsageBar;
  bar->setValue(0.45, false);
  auto* full = new UsageBar;
  full->setValue(0.96, true);
  auto* busy = new AccountButton(QStringLiteral("兑换"), AccountButton::Look::filled);
  busy->setBusy(true);
  auto* closed = new AccountButton(QStringLiteral("提现关闭"), AccountButton::Look::filled);
  closed->setEnabled(false);
  auto* solid = new AccountPill(QStringLiteral("2026-12-21"), &AppColors::error);
  solid->setSolid(true);
  Column{Margins{24}, Spacing{16}, bar, full,
         Row{Spacing{8}, new AccountPill(QStringLiteral("已回复"), &AppColors::positive),
             new AccountPill(QStringLiteral("待处理"), &AppColors::pending),
             new AccountPill(QStringLiteral("已关闭"), &AppColors::faint), solid, Stretch{}},
         Row{Spacing{8}, new AccountButton(QStringLiteral("续费套餐"), AccountButton::Look::filled),
             new AccountButton(QStringLiteral("流量重置"), AccountButton::Look::light),
             new AccountButton(QStringLiteral("退出登录"), AccountButton::Look::warning, QStringLiteral("logout")), Stretch{}},
         Row{Spacing{8}, busy, closed, Stretch{}},
         new AccountTile(QStringLiteral("confirmation_number"), QStringLiteral("我的工单")),
         new AccountTile(QStringLiteral("build"), QStringLiteral("工具箱"), QStringLiteral("更多设置与功能")), Stretch{}}
      .attachTo(page);
  return page;
}

template <class View>
View* find(QWidget* page) {
  if (auto* view = qobject_cast<View*>(page)) return view;
  return page->findChild<View*>();
}

const GalleryRegistration kPages{{
    {.name = "account_parts", .size = {560, 520}, .build = partsDemo},
    {.name = "account_user_center", .size = kDesktop, .build = [] { return new UserCenterView(userCenterSteps(subscription(40))); }},
    {.name = "account_user_center_expiring",
     .size = kPhone,
     .build = [] {
       Json record = subscription(3);
       record["u"] = 60 * kGb;
       record["d"] = 35 * kGb;
       return new UserCenterView(userCenterSteps(record));
     }},
    {.name = "account_user_center_no_plan",
     .size = kPhone,
     .build = [] { return new UserCenterView(userCenterSteps(Json{{"email", "new@lumvik.test"}})); }},
    {.name = "account_user_center_error", .size = kPhone, .build = [] { return new UserCenterView(userCenterSteps({}, true)); }},
    {.name = "account_gift_card",
     .size = kPhone,
     .build = [] { return new UserCenterView(userCenterSteps(subscription(40))); },
     .prepare = [](Navigator&, QWidget* page) {
       runDetached(find<UserCenterView>(page)->showGiftCardDialog(), QStringLiteral("gallery"));
     }},
    {.name = "account_logout_confirm",
     .size = kPhone,
     .build = [] { return new UserCenterView(userCenterSteps(subscription(40))); },
     .prepare = [](Navigator&, QWidget* page) {
       runDetached(find<UserCenterView>(page)->handleLogout(), QStringLiteral("gallery"));
     }},
    {.name = "account_invite", .size = kPhone, .build = [] { return new InviteView(inviteSteps(false)); }},
    {.name = "account_invite_failed",
     .size = kPhone,
     .build =
         [] {
           InviteSteps steps = inviteSteps(false);
           steps.getInviteData = serverError();
           steps.getInviteDetails = [](int) { return serverError()(); };
           return new InviteView(steps);
         }},
    {.name = "account_invite_records_failed",
     .size = kPhone,
     .build =
         [] {
           InviteSteps steps = inviteSteps(false);
           steps.getInviteDetails = [](int) { return serverError()(); };
           return new InviteView(steps);
         },
     .prepare = [](Navigator&, QWidget* page) { find<InviteView>(page)->showTab(1); }},
    {.name = "account_invite_closed", .size = kDesktop, .build = [] { return new InviteView(inviteSteps(true)); }},
    {.name = "account_invite_records",
     .size = kPhone,
     .build = [] { return new InviteView(inviteSteps(false)); },
     .prepare = [](Navigator&, QWidget* page) { find<InviteView>(page)->showTab(1); }},
    {.name = "account_withdraw",
     .size = kPhone,
     .build = [] { return new InviteView(inviteSteps(false)); },
     .prepare = [](Navigator&, QWidget* page) {
       runDetached(find<InviteView>(page)->showWithdrawDialog(), QStringLiteral("gallery"));
     }},
    {.name = "account_transfer",
     .size = kPhone,
     .build = [] { return new InviteView(inviteSteps(false)); },
     .prepare = [](Navigator&, QWidget* page) {
       runDetached(find<InviteView>(page)->showTransferDialog(), QStringLiteral("gallery"));
     }},
    {.name = "account_tickets", .size = kPhone, .build = [] { return new TicketsView(ticketSteps()); }},
    {.name = "account_tickets_empty", .size = kPhone, .build = [] { return new TicketsView(ticketSteps(true)); }},
    {.name = "account_tickets_failed",
     .size = kPhone,
     .build =
         [] {
           TicketSteps steps = ticketSteps();
           steps.getTickets = serverError();
           return new TicketsView(steps);
         }},
    {.name = "account_ticket_detail_failed",
     .size = kPhone,
     .build =
         [] {
           TicketSteps steps = ticketSteps();
           steps.getTicketDetail = [](long long) { return serverError()(); };
           return new TicketsView(steps);
         },
     .prepare = [](Navigator&, QWidget* page) {
       auto* view = find<TicketsView>(page);
       view->model()->selectTicket(view->model()->tickets().front());
     }},
    {.name = "account_ticket_detail",
     .size = kDesktop,
     .build = [] { return new TicketsView(ticketSteps()); },
     .prepare = [](Navigator&, QWidget* page) {
       auto* view = find<TicketsView>(page);
       view->model()->selectTicket(view->model()->tickets().front());
     }},
    // The results of a ticket's actions, in the page's own bars: green when they worked, red when not.
    {.name = "account_ticket_closed",
     .size = kPhone,
     .build =
         [] {
           TicketSteps steps = ticketSteps();
           steps.notify = {};
           return new TicketsView(steps);
         },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* view = find<TicketsView>(page);
           view->model()->selectTicket(view->model()->tickets().front());
           runDetached(view->model()->closeTicket(), QStringLiteral("gallery"));
         },
     .settleMs = 800},
    {.name = "account_ticket_send_failed",
     .size = kPhone,
     .build =
         [] {
           TicketSteps steps = ticketSteps();
           steps.notify = {};
           steps.replyTicket = [](long long, QString) { return answer(nullptr, false)(); };
           return new TicketsView(steps);
         },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* view = find<TicketsView>(page);
           view->model()->selectTicket(view->model()->tickets().front());
           runDetached([](QPointer<TicketsView> v) -> QCoro::Task<> {
             if (v) co_await v->model()->sendReply(QStringLiteral("还是连不上"));
           }(view),
                       QStringLiteral("gallery"));
         },
     .settleMs = 800},
    {.name = "account_ticket_new",
     .size = kPhone,
     .build = [] { return new TicketsView(ticketSteps()); },
     .prepare = [](Navigator&, QWidget* page) {
       runDetached(find<TicketsView>(page)->showCreateTicketDialog(), QStringLiteral("gallery"));
     }},
    {.name = "account_traffic", .size = kPhone, .build = [] { return new TrafficView(answer(trafficLog(20))); }},
    {.name = "account_traffic_week", .size = kDesktop, .build = [] { return new TrafficView(answer(trafficLog(7))); }},
    {.name = "account_traffic_empty", .size = kPhone, .build = [] { return new TrafficView(answer(Json::array())); }},
    {.name = "account_traffic_failed", .size = kPhone, .build = [] { return new TrafficView(serverError()); }},
}};

}  // namespace
