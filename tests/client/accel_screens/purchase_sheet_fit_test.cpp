// The purchase sheet with every payment method the panel offers (six ordinary
// ones, or two with long names), opened from the plans page against a local
// panel at the window's default size and at its smallest, at text scale 1 and
// the largest, in each of the client's languages: every method, the coupon
// field and both buttons can be brought into sight inside the window (by the
// keyboard's Tab and by the wheel) and take a press there; at the default
// size the sheet grows to show them all at once.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "accel/accel_support.h"
#include "account_views/plans/plan_card.h"
#include "account_views/plans/plans_view.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "centre_on_panel.h"
#include "dialog_sight.h"
#include "language_sight.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

// Named: the screens' tests are built in batches of one unit.
namespace purchase_sheet_fit {

using Methods = std::vector<std::string>;

const Methods kSixMethods{"支付宝", "微信支付", "USDT (TRC20)", "信用卡 Visa / MasterCard", "PayPal", "银联云闪付"};
const Methods kLongMethods{"信用卡 Visa / MasterCard / American Express / JCB / Discover / 银联国际卡",
                           "PayPal Express Checkout: balance, bank account or any major card"};

fake::Response envelope(Json data) {
  return fake::Response{200,
                        {{"Content-Type", "application/json"}},
                        QByteArray::fromStdString(Json{{"status", "success"}, {"data", std::move(data)}}.dump())};
}

// The panel's answers: one plan, and the methods, numbered from 1.
fake::Response answer(const QByteArray& call, const Methods& methods) {
  if (call == "/user/getSubscribe")
    return envelope(Json{{"email", "demo@lumvik.test"}, {"plan_id", 1}, {"plan", {{"name", "Pro"}}},
                         {"transfer_enable", 1LL << 34}});
  if (call == "/user/comm/config") return envelope(Json{{"currency_symbol", "¥"}, {"withdraw_close", 0}});
  if (call == "/user/info") return envelope(Json{{"balance", 1234}, {"auto_renewal", 0}});
  if (call == "/user/plan/fetch")
    return envelope(Json::array({Json{{"id", 1}, {"name", "Pro"}, {"month_price", 1990}, {"transfer_enable", 100},
                                      {"content", "高速节点"}}}));
  if (call == "/user/order/getPaymentMethod") {
    Json list = Json::array();
    for (size_t i = 0; i < methods.size(); ++i) list.push_back(Json{{"id", i + 1}, {"name", methods[i]}});
    return envelope(std::move(list));
  }
  return fake::Response{404, {{"Content-Type", "application/json"}}, R"({"message":"unknown"})"};
}

struct Look {
  const char* name;
  QSize navigator;  // the window's content below its 40 px header
  double scale;
  const char* language;
  // Whether everything fits at once, the sheet grown to its content.
  bool allAtOnce;
};
const Look kLooks[] = {
    {"default_window", {1024, 728}, 1.0, "zh_CN", true},
    {"default_window_largest_text", {1024, 728}, metrics::kMaxTextScale, "zh_CN", true},
    {"default_window_ru", {1024, 728}, 1.0, "ru", true},
    {"default_window_ja_largest_text", {1024, 728}, metrics::kMaxTextScale, "ja", true},
    {"default_window_en", {1024, 728}, 1.0, "en", true},
    {"smallest_window", {380, 360}, 1.0, "zh_CN", false},
    {"smallest_window_largest_text_ru", {380, 360}, metrics::kMaxTextScale, "ru", false},
    {"smallest_window_largest_text_ja", {380, 360}, metrics::kMaxTextScale, "ja", false},
};

struct Offer {
  const char* name;
  const Methods* methods;
};
const Offer kOffers[] = {{"six_methods", &kSixMethods}, {"two_long_names", &kLongMethods}};

void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }
void PrintTo(const Offer& offer, std::ostream* out) { *out << offer.name; }

std::string partName(const QWidget* w) {
  if (!w) return "nothing";
  const auto* button = qobject_cast<const QAbstractButton*>(w);
  return QStringLiteral("%1 %2 %3")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), button ? button->text() : QString())
      .toStdString();
}

// Whether a press at the middle of `part` lands on it (nothing lies over it).
bool takesAPress(const QWidget* part) {
  const QWidget* window = part->window();
  const QWidget* hit = window->childAt(rectInWindow(part).center());
  return hit && (hit == part || part->isAncestorOf(hit));
}

class PurchaseSheetFit : public ::testing::TestWithParam<std::tuple<Look, Offer>>, public accel_test::CentreOnPanel {
 protected:
  void SetUp() override {
    const auto& [look, offer] = GetParam();
    for (const auto& language : language_sight::languages())
      if (language.name == std::string(look.language)) AppLocalizations::load(language.locale);
    theme().setTextScale(look.scale);
    openCentre([methods = *offer.methods](const QByteArray& call) { return answer(call, methods); }, look.navigator);
  }
  void TearDown() override {
    closeCentre();
    theme().setTextScale(1.0);
  }

  // The plans page, then 立即订阅 on its plan: the sheet, its methods loaded.
  PurchaseSheet* openSheet() {
    if (!pushPage(new PlansView(true))) return nullptr;
    auto* plans = top()->findChild<PlansView*>();
    if (!QTest::qWaitFor([&] { return !plans->isLoading() && plans->cards().size() == 1; }, waitMs)) return nullptr;
    press(plans->cards().front()->subscribeButton());
    PurchaseSheet* sheet = nullptr;
    const auto methods = std::get<1>(GetParam()).methods->size();
    if (!QTest::qWaitFor(
            [&] {
              sheet = top()->findChild<PurchaseSheet*>();
              return sheet && !navigator->isAnimating() && chips(sheet).size() == methods;
            },
            waitMs))
      return nullptr;
    // The sheet has followed its content: as tall as it asks, within the window.
    auto* surface = qobject_cast<SheetSurface*>(navigator->topRoute()->frame()->findChild<SheetSurface*>());
    if (!surface || !QTest::qWaitFor(
                        [&] { return surface->height() == std::min(surface->sizeHint().height(), navigator->height()); },
                        waitMs))
      return nullptr;
    return sheet;
  }
  static std::vector<AccountButton*> chips(const PurchaseSheet* sheet) {
    std::vector<AccountButton*> all;
    for (auto* chip : sheet->findChildren<AccountButton*>(QStringLiteral("methodChip")))
      if (!chip->isHidden()) all.push_back(chip);
    std::sort(all.begin(), all.end(), [](const QWidget* a, const QWidget* b) {
      return std::pair(rectInWindow(a).top(), rectInWindow(a).left()) <
             std::pair(rectInWindow(b).top(), rectInWindow(b).left());
    });
    return all;
  }
  // What the user must reach: the coupon field, 验证, every method, 确认支付.
  static std::vector<QWidget*> parts(PurchaseSheet* sheet) {
    std::vector<QWidget*> all{sheet->couponField(), sheet->findChild<QWidget*>(QStringLiteral("verifyButton"))};
    for (auto* chip : chips(sheet)) all.push_back(chip);
    all.push_back(sheet->payButton());
    return all;
  }
};

TEST_P(PurchaseSheetFit, EveryMethodTheCouponAndBothButtonsAreSeenAndTakeAPress) {
  const auto& [look, offer] = GetParam();
  PurchaseSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr) << "the sheet opens with its methods";
  const auto all = parts(sheet);

  if (look.allAtOnce) {
    for (QWidget* part : all) {
      EXPECT_TRUE(seenWhole(part)) << partName(part) << " at " << rectInWindow(part).y() << "+"
                                   << part->height() << " in a window of " << navigator->height();
      EXPECT_TRUE(takesAPress(part)) << partName(part);
    }
  }

  // Tab from the coupon field to 确认支付: each stop comes into sight whole,
  // and a press there lands on it.
  sheet->couponField()->editor()->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_TRUE(seenWhole(sheet->couponField())) << "the coupon field";
  for (size_t i = 1; i < all.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), all[i]) << i << ": " << partName(QApplication::focusWidget());
    EXPECT_TRUE(seenWhole(all[i])) << partName(all[i]) << " at " << rectInWindow(all[i]).y() << "+"
                                   << all[i]->height() << " in a window of " << navigator->height();
    EXPECT_TRUE(takesAPress(all[i])) << partName(all[i]);
  }

  // Each method chosen by a press where it shows.
  const auto methods = chips(sheet);
  for (size_t i = 0; i < methods.size(); ++i) {
    methods[i]->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(seenWhole(methods[i])) << i;
    QTest::mouseClick(methods[i], Qt::LeftButton, {}, methods[i]->rect().center());
    EXPECT_EQ(sheet->selectedMethodId(), static_cast<long long>(i + 1)) << i;
  }

  // The wheel over the sheet: from its top, it brings 确认支付 into sight.
  sheet->couponField()->editor()->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  QWidget* pay = sheet->payButton();
  const QRect sheetBox = rectInWindow(sheet->parentWidget());
  const QPoint over = sheetBox.topLeft() + QPoint(sheetBox.width() / 2, 8);
  for (int turn = 0; turn < 40 && !seenWhole(pay); ++turn) {
    QWidget* under = navigator->childAt(over);
    ASSERT_NE(under, nullptr);
    const QPointF at = under->mapFrom(navigator.get(), over);
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(seenWhole(pay)) << "the wheel brings 确认支付 into sight";
  EXPECT_TRUE(takesAPress(pay));
}

INSTANTIATE_TEST_SUITE_P(Looks, PurchaseSheetFit, ::testing::Combine(::testing::ValuesIn(kLooks), ::testing::ValuesIn(kOffers)),
                         [](const ::testing::TestParamInfo<PurchaseSheetFit::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace purchase_sheet_fit
