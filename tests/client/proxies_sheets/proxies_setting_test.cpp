#include "views/proxies/proxies_setting.h"

#include <gtest/gtest.h>

#include "providers/state_fixture.h"
#include "proxies_sheets/proxies_sheets_fixture.h"

namespace {

void press(CommonCard* card) {
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
}

// The labels of the selected cards that show, in order.
QStringList selectedLabels(QWidget* root) {
  QStringList labels;
  for (auto* card : root->findChildren<CommonCard*>()) {
    if (!card->isSelected() || !card->isVisibleTo(root)) continue;
    for (auto* text : card->findChildren<QLabel*>())
      if (!text->text().isEmpty()) labels << text->text();
  }
  return labels;
}

class ProxiesSettingTest : public StateTest {};

TEST_F(ProxiesSettingTest, EachTapStoresItsFieldAndOnlyThatField) {
  ProxiesSetting setting;
  setting.resize(400, 900);
  setting.show();
  EXPECT_EQ(selectedLabels(&setting), (QStringList{"Tab", "Default", "Standard", "Standard"}))
      << "defaults: tab, no sort, standard layout, standard size (icon style hidden)";

  struct Case {
    const char* label;
    std::function<bool(const ProxiesStyle&)> holds;
  };
  const Case cases[] = {
      {"List", [](const ProxiesStyle& s) { return s.type == ProxiesType::list; }},
      {"Name", [](const ProxiesStyle& s) { return s.sortType == ProxiesSortType::name; }},
      {"Tight", [](const ProxiesStyle& s) { return s.layout == ProxiesLayout::tight; }},
      {"Min", [](const ProxiesStyle& s) { return s.cardType == ProxyCardType::min; }},
      {"Icon", [](const ProxiesStyle& s) { return s.iconStyle == ProxiesIconStyle::icon; }},
      {"Delay", [](const ProxiesStyle& s) { return s.sortType == ProxiesSortType::delay; }},
      {"Loose", [](const ProxiesStyle& s) { return s.layout == ProxiesLayout::loose; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProxiesStyle before = proxiesStyleSettingProvider().value();
    CommonCard* card = cardLabeled(&setting, QString::fromLatin1(c.label));
    press(card);
    const ProxiesStyle after = proxiesStyleSettingProvider().value();
    EXPECT_TRUE(c.holds(after));
    EXPECT_TRUE(card->isSelected());
    EXPECT_EQ(globalState().config.proxiesStyle, after) << "stored in the settings record";
    // Every other field is kept.
    int changed = (before.type != after.type) + (before.sortType != after.sortType) +
                  (before.layout != after.layout) + (before.cardType != after.cardType) +
                  (before.iconStyle != after.iconStyle);
    EXPECT_EQ(changed, 1);
  }
  EXPECT_EQ(selectedLabels(&setting), (QStringList{"List", "Delay", "Loose", "Min", "Icon"}));
  // Tapping the selected card stores the same value again.
  press(cardLabeled(&setting, QStringLiteral("Loose")));
  EXPECT_EQ(proxiesStyleSettingProvider().value().layout, ProxiesLayout::loose);
}

TEST_F(ProxiesSettingTest, TheIconStyleSectionShowsOnlyForTheListLayout) {
  ProxiesSetting setting;
  setting.resize(400, 900);
  setting.show();
  auto iconStyleShown = [&] {
    CommonCard* card = cardLabeled(&setting, QStringLiteral("Icon"));
    return card != nullptr && card->isVisibleTo(&setting);
  };
  EXPECT_FALSE(iconStyleShown());
  press(cardLabeled(&setting, QStringLiteral("List")));
  EXPECT_TRUE(iconStyleShown());
  // A change from elsewhere is followed too.
  proxiesStyleSettingProvider().updateState([](ProxiesStyle s) {
    s.type = ProxiesType::tab;
    return s;
  });
  EXPECT_FALSE(iconStyleShown());
}

TEST_F(ProxiesSettingTest, AStoredStyleLackingFieldsReadsBackTheirDefaults) {
  struct Case {
    const char* stored;
    ProxiesStyle expected;
  };
  const Case cases[] = {
      {R"({"type":"list"})", ProxiesStyle{.type = ProxiesType::list}},
      {R"({"sortType":"name","cardType":"min"})",
       ProxiesStyle{.sortType = ProxiesSortType::name, .cardType = ProxyCardType::min}},
      {R"({})", ProxiesStyle{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(ProxiesStyle::fromJson(Json::parse(c.stored)), c.expected);
  }
  // The sheet shows what was read: the stored type, defaults elsewhere.
  proxiesStyleSettingProvider().set(ProxiesStyle::fromJson(Json::parse(R"({"type":"list"})")));
  ProxiesSetting setting;
  setting.show();
  EXPECT_EQ(selectedLabels(&setting),
            (QStringList{"List", "Default", "Standard", "Standard", "Standard"}));
}

// Against the kernel: the sort order reaches the groups and the style the saved settings.
class ProxiesSettingE2E : public ProvidersE2E {};

QStringList memberNames(const QString& group) {
  for (const auto& g : groupsProvider().value()) {
    if (g.name != group) continue;
    QStringList names;
    for (const auto& p : g.all) names << p.name;
    return names;
  }
  return {};
}

TEST_F(ProxiesSettingE2E, ChoosingTheNameSortRefreshesTheGroupsAndTheStyleIsSaved) {
  startWithProviders();
  currentPageLabelProvider().set(PageLabel::proxies);
  advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return !memberNames(QStringLiteral("Proxy")).isEmpty(); }, 15000));
  EXPECT_EQ(memberNames(QStringLiteral("Proxy")).mid(0, 2), (QStringList{"b", "a"}));

  ProxiesSetting setting;
  setting.resize(400, 900);
  setting.show();
  const int fetches = recorder_->count(ActionMethod::getProxies);
  press(cardLabeled(&setting, QStringLiteral("Name")));
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
  advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return recorder_->count(ActionMethod::getProxies) > fetches; }, 15000));
  ASSERT_TRUE(
      QTest::qWaitFor([] { return memberNames(QStringLiteral("Proxy")).value(0) == "a"; }, 15000));
  EXPECT_EQ(memberNames(QStringLiteral("Proxy")), (QStringList{"a", "b"}));

  // Saved with the settings, three seconds after the change.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::savePreferences));
  advance(std::chrono::milliseconds(3000));
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        const auto saved = store_->getConfig();
        return saved && saved->proxiesStyle.sortType == ProxiesSortType::name;
      },
      15000));
}

}  // namespace
