/*
 * Checks by table the rules that turn the panel's loosely typed JSON into money texts, payable
 * amounts, plan features and checkout labels. The tests share no fixture or state: they build
 * their inputs in place, call the rule functions directly and compare the result, so neither a
 * window nor a panel answer is needed and their order does not matter. Amounts are whole
 * hundredths of the currency throughout, so 1990 stands for ¥19.90. Many rows hold null, a wrong
 * type or an out-of-range number, because the rules must give a defined answer for these too.
 */
#include <gtest/gtest.h>

#include "account_views/account_text.h"
#include "account_views/payment/checkout.h"
#include "account_views/payment/money.h"
#include "account_views/plans/plan_rules.h"

namespace {

TEST(Money, FormatsPanelAmounts) {
  struct Case {
    Json value;
    QString text;
  };
  // Fractions of a cent are cut, not rounded: 1999.7 becomes 1999 and shows ¥19.99, where rounding
  // would show ¥20.00. The row -5 guards the sign, since -5 / 100 is 0 in whole numbers and would
  // lose it. Null counts as zero, but a value that gives no usable amount shows "-"; 1e300 is far
  // outside the range of long long.
  const std::vector<Case> cases{
      {nullptr, QStringLiteral("¥0.00")},
      {0, QStringLiteral("¥0.00")},
      {5, QStringLiteral("¥0.05")},
      {1990, QStringLiteral("¥19.90")},
      {1990.7, QStringLiteral("¥19.90")},
      {1999.7, QStringLiteral("¥19.99")},
      {-400, QStringLiteral("¥-4.00")},
      {-5, QStringLiteral("¥-0.05")},
      // Texts are read as numbers, never shown as 0 by a failed read.
      {"1000", QStringLiteral("¥10.00")},
      {"1990.5", QStringLiteral("¥19.90")},
      {"abc", QStringLiteral("-")},
      {Json::array(), QStringLiteral("-")},
      {1e300, QStringLiteral("-")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(Money::format(c.value), c.text);
  }
  EXPECT_EQ(Money::text(1234, QStringLiteral("$")), QStringLiteral("$12.34"));
}

TEST(Money, DiscountsNeverGoBelowZeroNorAboveThePrice) {
  struct Case {
    long long price;
    Json coupon;
    long long payable;
  };
  // Type 1 takes off a fixed amount and type 2 a percentage. The fixed value is cut to whole cents
  // first (500.9 takes off 500, leaving 1499), while a percentage result is rounded: 1999 less 15%
  // is 1699.15, giving 1699, and 999 less 50% is 499.5, giving 500. A coupon whose type or value
  // cannot be used leaves the price as it was, and the text "2" is not accepted as type 2.
  const std::vector<Case> cases{
      {1999, nullptr, 1999},
      {1999, {{"type", 1}, {"value", 500}}, 1499},
      {1999, {{"type", 1}, {"value", 3000}}, 0},
      {1999, {{"type", 1}, {"value", 500.9}}, 1499},
      {1999, {{"type", 2}, {"value", 15}}, 1699},
      {999, {{"type", 2}, {"value", 50}}, 500},
      {2000, {{"type", 2}, {"value", 120}}, 0},
      {2000, {{"type", 2}, {"value", -10}}, 2000},
      {1999, {{"type", 2}, {"value", 0}}, 1999},
      {1999, {{"type", "2"}, {"value", 50}}, 1999},
      {1999, {{"type", 3}, {"value", 50}}, 1999},
      {1999, {{"type", 1}, {"value", "x"}}, 1999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coupon.dump());
    EXPECT_EQ(Money::discounted(c.price, c.coupon), c.payable);
  }
}

TEST(Money, TopUpAmountsReadToCents) {
  // One decimal digit counts as tens of cents, so "10.5" is 1050. A third decimal is refused
  // instead of rounded, as are zero, exponents and a number too large for long long.
  const std::vector<std::pair<QString, std::optional<long long>>> cases{
      {QStringLiteral("20"), 2000},  {QStringLiteral(" 500 "), 50000}, {QStringLiteral("0"), std::nullopt},
      {QStringLiteral("-5"), std::nullopt}, {QStringLiteral("10.5"), 1050}, {QStringLiteral("10.05"), 1005},
      {QStringLiteral("10.055"), std::nullopt}, {QString(), std::nullopt}, {QStringLiteral("1e3"), std::nullopt},
      {QStringLiteral("99999999999999999999"), std::nullopt},
  };
  for (const auto& [text, amount] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(account_text::parseCents(text), amount);
  }
}

// Repeats several inputs of the test above to keep the two parsers apart: "10.5" is 1050 there and
// no amount here.
TEST(Money, WalletTopUpsAreWholeAmounts) {
  // The wallet's own amount: a decimal point is refused, never dropped into another number.
  const std::vector<std::pair<QString, std::optional<long long>>> cases{
      {QStringLiteral("20"), 2000},         {QStringLiteral(" 500 "), 50000},   {QStringLiteral("10.5"), std::nullopt},
      {QStringLiteral("20."), std::nullopt}, {QStringLiteral("20.00"), std::nullopt}, {QStringLiteral("0"), std::nullopt},
      {QStringLiteral("-5"), std::nullopt}, {QString(), std::nullopt},
  };
  for (const auto& [text, amount] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(account_text::parseWholeUnits(text), amount);
  }
}

TEST(PlanRules, PeriodsInTableOrderAndOneTimePlans) {
  // The prices are written out of order on purpose: the result must follow the table of periods,
  // not the JSON. The null quarter price gives no period, so four keys yield three entries.
  const Json plan{{"onetime_price", 4990}, {"year_price", 19900}, {"month_price", 1990}, {"quarter_price", nullptr}};
  const auto periods = PlanRules::periods(plan);
  // Must stop the test on a wrong size, because the lines below index up to 2.
  ASSERT_EQ(periods.size(), 3U);
  EXPECT_EQ(periods[0].key, QStringLiteral("month_price"));
  EXPECT_EQ(periods[0].unit, QStringLiteral("/月"));
  EXPECT_EQ(periods[1].period, QStringLiteral("年付"));
  EXPECT_EQ(periods[2].period, QStringLiteral("永久"));
  EXPECT_EQ(periods[2].unit, QString());

  struct Case {
    Json plan;
    bool oneTime;
  };
  // One-time does not mean that no other price is set: a two-year price beside it changes nothing,
  // while a month price makes the plan recurring. A null price counts as absent.
  const std::vector<Case> cases{
      {{{"onetime_price", 100}}, true},
      {{{"onetime_price", 100}, {"two_year_price", 100}}, true},
      {{{"onetime_price", 100}, {"month_price", 100}}, false},
      {{{"onetime_price", 100}, {"month_price", nullptr}}, true},
      {{{"onetime_price", nullptr}}, false},
      {Json::object(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan.dump());
    EXPECT_EQ(PlanRules::isOneTime(c.plan), c.oneTime);
  }
  // Plan 3 has no price at all. Filter 0 keeps it with the others, and filter 2 keeps only the
  // one-time plan.
  const Json plans = Json::array({{{"id", 1}, {"month_price", 1}}, {{"id", 2}, {"onetime_price", 1}}, {{"id", 3}}});
  EXPECT_EQ(PlanRules::filtered(plans, 0).size(), 3U);
  EXPECT_EQ(PlanRules::filtered(plans, 1).size(), 2U);
  ASSERT_EQ(PlanRules::filtered(plans, 2).size(), 1U);
  EXPECT_EQ(PlanRules::filtered(plans, 2)[0]["id"], 2);
  EXPECT_EQ(PlanRules::formatTraffic(nullptr), QStringLiteral("0 GB"));
  EXPECT_EQ(PlanRules::formatTraffic(100.9), QStringLiteral("100 GB"));
  // Both limits are exclusive: a width of exactly 720 or 420 still gets the smaller number of
  // columns.
  EXPECT_EQ(PlanRules::columnsFor(721), 3);
  EXPECT_EQ(PlanRules::columnsFor(720), 2);
  EXPECT_EQ(PlanRules::columnsFor(421), 2);
  EXPECT_EQ(PlanRules::columnsFor(420), 1);
}

TEST(PlanRules, FeatureListsInTheirThreeForms) {
  using F = PlanRules::PlanFeature;
  struct Case {
    QString content;
    std::optional<std::vector<F>> features;  // none: the content shows as HTML (or nothing when empty)
  };
  // Plain text splits at line breaks and ";", drops blank pieces and stops after six features. In
  // a JSON list only a boolean false marks a feature unsupported; the text "no" does not. Empty
  // and null entries are skipped, but an empty object makes the whole list fall back to none. Text
  // that opens with "[" and does not parse is judged again as HTML or plain text.
  const std::vector<Case> cases{
      {QString(), std::nullopt},
      {QStringLiteral("a; b\n;c"), std::vector<F>{{"a", true}, {"b", true}, {"c", true}}},
      {QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"),
       std::vector<F>{{"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", true}, {"6", true}}},
      {QStringLiteral(R"([{"feature":"x","support":false},"y",{"feature":"z","support":"no"}])"),
       std::vector<F>{{"x", false}, {"y", true}, {"z", true}}},
      {QStringLiteral(R"([{"name":"first value"},3,"",null])"),
       std::vector<F>{{"first value", true}, {"3", true}}},
      {QStringLiteral("[]"), std::nullopt},
      {QStringLiteral(R"([{"feature":"x"},{}])"), std::nullopt},
      {QStringLiteral("<p>HTML</p>"), std::nullopt},
      {QStringLiteral("[not json"), std::vector<F>{{"[not json", true}}},
      {QStringLiteral("[<b>broken</b>"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.toStdString());
    EXPECT_EQ(PlanRules::cardFeatures(Json{{"content", c.content.toStdString()}}), c.features);
  }
  // Surrounding blanks do not hide a JSON list, and a lone "<" is not enough to count as HTML.
  EXPECT_EQ(PlanRules::contentType(QStringLiteral(" [1] ")), PlanRules::ContentType::json);
  EXPECT_EQ(PlanRules::contentType(QStringLiteral("a <br> b")), PlanRules::ContentType::html);
  EXPECT_EQ(PlanRules::contentType(QStringLiteral("a < b")), PlanRules::ContentType::text);
}

TEST(Checkout, PaymentIconsLinksAndOrderLabels) {
  // Names match on a part of the text, whatever its case. The order of the checks matters: "card
  // usdt" fits two kinds, and the card must win.
  const std::vector<std::pair<QString, QString>> icons{
      {QStringLiteral("AliPay"), QStringLiteral("account_balance_wallet")},
      {QStringLiteral("支付宝余额"), QStringLiteral("account_balance_wallet")},
      {QStringLiteral("WeChat Pay"), QStringLiteral("chat")},
      {QStringLiteral("Gift card"), QStringLiteral("credit_card")},
      {QStringLiteral("card usdt"), QStringLiteral("credit_card")},
      {QStringLiteral("USDT-TRC20"), QStringLiteral("currency_bitcoin")},
      {QStringLiteral("虚拟货币"), QStringLiteral("currency_bitcoin")},
      {QStringLiteral("PayPal"), QStringLiteral("payment")},
      {QStringLiteral("银行"), QStringLiteral("payment")},
  };
  for (const auto& [name, icon] : icons) EXPECT_EQ(Checkout::paymentIcon(name), icon) << name.toStdString();

  // A null "url" lets "payment_url" be used, but a "url" of the wrong type ends the search: with 5
  // there, the valid second link is not taken.
  const std::vector<std::pair<Json, std::optional<QString>>> links{
      {"https://pay.test/1", QStringLiteral("https://pay.test/1")},
      {{{"url", "https://pay.test/2"}}, QStringLiteral("https://pay.test/2")},
      {{{"payment_url", "https://pay.test/3"}}, QStringLiteral("https://pay.test/3")},
      {{{"url", nullptr}, {"payment_url", "https://pay.test/4"}}, QStringLiteral("https://pay.test/4")},
      {{{"url", 5}, {"payment_url", "https://pay.test/5"}}, std::nullopt},
      {"", std::nullopt},
      {Json::object(), std::nullopt},
      {7, std::nullopt},
      {true, std::nullopt},
  };
  for (const auto& [data, url] : links) EXPECT_EQ(Checkout::paymentUrl(data), url) << data.dump();

  EXPECT_EQ(Checkout::orderStatus(0).label, QStringLiteral("待支付"));
  EXPECT_EQ(Checkout::orderStatus(3).tone, StatusTone::paid);
  EXPECT_EQ(Checkout::orderStatus(7).label, QStringLiteral("未知"));
  EXPECT_EQ(Checkout::orderStatus(nullptr).label, QStringLiteral("未知"));
  // The text "0" is not read as the number 0, which would give the label for an unpaid order.
  EXPECT_EQ(Checkout::orderStatus("0").label, QStringLiteral("未知"));
  EXPECT_EQ(Checkout::orderType(4), QStringLiteral("重置流量"));
  EXPECT_EQ(Checkout::orderType(nullptr), QStringLiteral("其他"));
  // Only the first method is looked at; when it has no id, the second one's 2 is not used in its
  // place.
  EXPECT_EQ(Checkout::firstMethodId(Json::array({{{"name", "x"}}, {{"id", 2}}})), std::nullopt);
}

}  // namespace
