// The panel's texts of any length (10^3, 10^5 and 10^7 characters, with and
// without blanks) on every account page that shows one, through the real
// panel client against a local panel: the page shows (a page that laid the
// whole text out would keep the test from ending), what it shows of each text
// is a readable opening ending with "…", and every part that shows one stays
// within the window.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QUrlQuery>

#include "account/api/api_client.h"
#include "account/config/app_config_service.h"
#include "accel/accel_support.h"
#include "account_views/invite/invite_view.h"
#include "account_views/orders/orders_view.h"
#include "account_views/plans/plan_card.h"
#include "account_views/plans/plans_view.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_views/ticket/tickets_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_views/wallet/deposit_order_page.h"
#include "account_views/wallet/wallet_view.h"
#include "account_widgets/account_button.h"
#include "base/outside_text.h"
#include "common/detached.h"
#include "centre_on_panel.h"
#include "fake_http_server.h"
#include "views/tools/tool_pages.h"
#include "widgets/icons/texts.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/route.h"

// Named: the screens' tests are built in batches of one unit.
namespace panel_long_texts {

using namespace std::chrono_literals;

constexpr int kWait = 120000;
constexpr QChar kEllipsis(0x2026);

// The kinds of text, each `length` characters long; each opens with a mark the
// test finds it by.
struct Kind {
  const char* what;
  QString (*make)(qsizetype length);
};
const Kind kKinds[] = {
    {"letters", [](qsizetype n) { return QStringLiteral("Zq") + QString(n - 2, QLatin1Char('y')); }},
    {"words", [](qsizetype n) { return QStringLiteral("Zq ") + QStringLiteral("panel text ").repeated(n / 11 + 1).left(n - 3); }},
};
const qsizetype kLengths[] = {1000, 100000, 10000000};

fake::Response envelope(Json data) {
  return fake::Response{200,
                        {{"Content-Type", "application/json"}},
                        QByteArray::fromStdString(Json{{"status", "success"}, {"data", std::move(data)}}.dump())};
}

// The panel's answers, every text in them `text`.
fake::Response answer(const QByteArray& call, const std::string& text) {
  const long long now = QDateTime::currentSecsSinceEpoch();
  if (call == "/user/getSubscribe")
    return envelope(Json{{"email", text}, {"plan_id", 1}, {"plan", {{"name", text}}}, {"transfer_enable", 1LL << 34}});
  if (call == "/user/comm/config")
    return envelope(Json{{"currency_symbol", text}, {"withdraw_methods", {text}}, {"withdraw_close", 0}});
  if (call == "/user/ticket/fetch")
    return envelope(Json::array({Json{{"id", 1}, {"subject", text}, {"status", 0}, {"level", 1}, {"updated_at", now}}}));
  if (call == "/user/ticket/fetch?id")
    return envelope(Json{{"id", 1}, {"subject", text}, {"status", 0}, {"message", {{{"is_me", 0}, {"message", text}}}}});
  if (call == "/user/order/fetch")
    return envelope(Json::array({Json{{"trade_no", text}, {"status", 0}, {"type", 1}, {"plan", {{"name", text}}},
                                      {"total_amount", 1990}, {"created_at", now}}}));
  if (call == "/user/info") return envelope(Json{{"balance", 1234}, {"auto_renewal", 0}});
  if (call == "/user/invite/fetch")
    return envelope(Json{{"codes", {{{"code", text}, {"pv", 3}}}}, {"stat", {2, 300, 100, 10, 500}}});
  if (call == "/user/invite/details")
    return envelope(Json{{"total", 1}, {"data", {{{"order_amount", 1990}, {"get_amount", 199}, {"trade_no", text}}}}});
  if (call == "/user/plan/fetch")
    // Features from plain content, and content as HTML.
    return envelope(Json::array({Json{{"id", 1}, {"name", text}, {"month_price", 1990}, {"year_price", 19900},
                                      {"transfer_enable", 100}, {"content", text}},
                                 Json{{"id", 2}, {"name", text}, {"month_price", 990}, {"transfer_enable", 10},
                                      {"content", "<p><b>" + text + "</b></p>"}}}));
  if (call == "/user/order/getPaymentMethod") return envelope(Json::array({Json{{"id", 7}, {"name", text}}}));
  if (call == "/user/order/detail") return envelope(Json{{"status", 0}, {"total_amount", 5000}});
  return fake::Response{404, {{"Content-Type", "application/json"}}, R"({"message":"unknown"})"};
}

class PanelLongTexts;

struct PageCase {
  const char* name;
  // Opens the page over the user centre and waits until it shows the panel's answer.
  bool (*open)(PanelLongTexts&);
};
void PrintTo(const PageCase& page, std::ostream* out) { *out << page.name; }

class PanelLongTexts : public ::testing::TestWithParam<std::tuple<PageCase, qsizetype, Kind>>,
                       public accel_test::CentreOnPanel {
 protected:
  void SetUp() override {
    const auto& [page, length, kind] = GetParam();
    text = kind.make(length);
    waitMs = kWait;
    openCentre([body = text.toStdString()](const QByteArray& call) { return answer(call, body); }, {900, 700});
  }
  void TearDown() override { closeCentre(); }

 public:
  // Waits for a part under the top layer that shows the panel's text.
  bool waitForText() {
    return QTest::qWaitFor([&] { return !shownParts().empty(); }, kWait);
  }

  // What each part on screen shows of the panel's text, and where it stands in the window.
  struct Shown {
    QString what;
    QString text;
    QRect place;
  };
  [[nodiscard]] std::vector<Shown> shownParts() const {
    std::vector<Shown> parts;
    QWidget* root = top();
    if (!root) return parts;
    const auto add = [&](QWidget* part, const QString& what, const QString& shown) {
      if (!part->isVisible() || !shown.contains(QStringLiteral("Zq"))) return;
      parts.push_back({what, shown, {part->mapTo(navigator.get(), QPoint()), part->size()}});
    };
    for (auto* label : root->findChildren<QLabel*>()) add(label, QStringLiteral("label"), label->text());
    for (auto* wrapped : root->findChildren<WrappedText*>())
      add(wrapped, QStringLiteral("wrapped ") + wrapped->objectName(), wrapped->shownLines().join(QLatin1Char('\n')));
    for (auto* row : root->findChildren<TooltipText*>())
      add(row, QStringLiteral("row ") + row->objectName(), row->isCut() ? row->tooltip().value_or(QString()) : row->text());
    for (auto* button : root->findChildren<AccountButton*>())
      add(button, QStringLiteral("button"), button->text());
    return parts;
  }

  QString text;
};

bool openCentre(PanelLongTexts& t) { return t.waitForText(); }
bool openTickets(PanelLongTexts& t) { return t.openFromCentre(QStringLiteral("我的工单")) && t.waitForText(); }
bool openTicket(PanelLongTexts& t) {
  if (!openTickets(t)) return false;
  QWidget* card = nullptr;
  if (!QTest::qWaitFor([&] { return (card = t.top()->findChild<QWidget*>(QStringLiteral("ticketCard"))) && card->isVisible(); }, kWait))
    return false;
  PanelLongTexts::press(card);
  auto* view = t.top()->findChild<TicketsView*>();
  return QTest::qWaitFor([&] { return view->mode() == 1 && !view->model()->detailLoading() && !view->conversation().isEmpty(); }, kWait);
}
bool openOrders(PanelLongTexts& t) {
  return t.openFromCentre(QStringLiteral("订单记录")) &&
         QTest::qWaitFor([&] { return t.top()->findChild<OrdersView*>()->cards().size() == 1; }, kWait);
}
bool openWallet(PanelLongTexts& t) {
  return t.openFromCentre(QStringLiteral("我的钱包")) &&
         QTest::qWaitFor([&] { return !t.top()->findChild<WalletView*>()->isLoading(); }, kWait) && t.waitForText();
}
bool openInvite(PanelLongTexts& t) { return t.openFromCentre(QStringLiteral("邀请管理")) && t.waitForText(); }
bool openInviteRecords(PanelLongTexts& t) {
  if (!openInvite(t)) return false;
  t.top()->findChild<InviteView*>()->showTab(1);
  return QTest::qWaitFor([&] { return !t.top()->findChildren<QWidget*>(QStringLiteral("recordRow")).isEmpty(); }, kWait);
}
bool openDeposit(PanelLongTexts& t) {
  if (!t.pushPage(new DepositOrderPage(t.text, 5000, std::nullopt, {}))) return false;
  auto* page = t.top()->findChild<DepositOrderPage*>();
  return QTest::qWaitFor([&] { return !page->isLoading() && page->methodTiles().size() == 1; }, kWait);
}
bool openPlans(PanelLongTexts& t) {
  if (!t.pushPage(new PlansView(true))) return false;
  auto* plans = t.top()->findChild<PlansView*>();
  return QTest::qWaitFor([&] { return !plans->isLoading() && plans->cards().size() == 2; }, kWait);
}
bool openPurchaseSheet(PanelLongTexts& t) {
  if (!openPlans(t)) return false;
  PanelLongTexts::press(t.top()->findChild<PlansView*>()->cards().front()->subscribeButton());
  if (!QTest::qWaitFor([&] { return t.top()->findChild<PurchaseSheet*>() && !t.navigator->isAnimating(); }, kWait))
    return false;
  auto* sheet = t.top()->findChild<PurchaseSheet*>();
  return QTest::qWaitFor([&] { return sheet->selectedMethodId() == 7; }, kWait);
}

const PageCase kPages[] = {
    {"userCentre", openCentre},     {"tickets", openTickets},     {"ticketConversation", openTicket},
    {"orders", openOrders},         {"wallet", openWallet},       {"invite", openInvite},
    {"inviteRecords", openInviteRecords}, {"deposit", openDeposit}, {"plans", openPlans},
    {"purchaseSheet", openPurchaseSheet},
};

TEST_P(PanelLongTexts, ShowsAReadableOpeningWithinTheWindow) {
  const auto& [page, length, kind] = GetParam();
  ASSERT_TRUE(page.open(*this)) << "the page shows";
  QCoreApplication::processEvents();
  const auto parts = shownParts();
  ASSERT_FALSE(parts.empty()) << "the panel's text shows";
  for (const Shown& part : parts) {
    SCOPED_TRACE(part.what.toStdString() + ": " + part.text.left(80).toStdString());
    // A readable opening: bounded, cut with "…" (markup keeps its closing tags
    // after it); a body shows a thousand characters whole.
    EXPECT_LE(part.text.size(), outside_text::kLongLength + 1000);
    EXPECT_TRUE(part.text.contains(kEllipsis) || (length <= outside_text::kLongLength && part.text.contains(text)));
    // Within the window, across.
    EXPECT_GE(part.place.left(), 0);
    EXPECT_LE(part.place.right(), navigator->width());
  }
  // A picture of the page is taken whole (painting lays out only what shows).
  EXPECT_FALSE(navigator->grab().isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PanelLongTexts, ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kLengths), ::testing::ValuesIn(kKinds)),
    [](const ::testing::TestParamInfo<PanelLongTexts::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "_" +
             std::get<2>(info.param).what;
    });

}  // namespace panel_long_texts
