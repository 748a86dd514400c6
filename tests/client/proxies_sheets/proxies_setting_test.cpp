/*
 * Clicks and scrolls the proxies settings sheet as a user would and compares what it shows with
 * the stored ProxiesStyle. The first tests build the sheet alone and read
 * `proxiesStyleSettingProvider()` after each tap. The parameterised group opens it through a
 * Navigator in Russian, at several window sizes and text scales, and measures its cards. The last
 * test starts the controller and follows a sort choice to the groups and to the saved settings.
 * Cards are found by their English labels, so the Russian group loads English again when it ends.
 */
#include "views/proxies/proxies_setting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <memory>

#include "l10n/app_localizations.h"
#include "providers/state_fixture.h"
#include "proxies_sheets/proxies_sheets_fixture.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// A null card records a fatal failure and leaves this helper before the click; the calling test
// then goes on with its next statement.
void press(CommonCard* card) {
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
}

// The labels of the selected cards that show, in order.
QStringList selectedLabels(QWidget* root) {
  QStringList labels;
  for (auto* card : root->findChildren<CommonCard*>()) {
    // isVisibleTo asks whether the card would show once `root` does, so a selected card in a
    // hidden section is left out. That is why the default style gives two "Standard" entries for
    // the tab type and three for the list type.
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
  // The order counts. "List" comes first because the icon style section shows only for that type,
  // and "Icon" is tapped later. Each tap also picks a value its field does not hold yet: the sort
  // goes from default to name to delay, the layout from standard to tight to loose.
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
    // Each comparison adds 0 or 1, so 1 means that the tapped field moved and the other four
    // stayed. A tap that stored nothing would give 0.
    EXPECT_EQ(changed, 1);
  }
  // The last choice of each field stands: "Name" gave way to "Delay" and "Tight" to "Loose".
  EXPECT_EQ(selectedLabels(&setting), (QStringList{"List", "Delay", "Loose", "Min", "Icon"}));
  // Tapping the selected card stores the same value again.
  press(cardLabeled(&setting, QStringLiteral("Loose")));
  EXPECT_EQ(proxiesStyleSettingProvider().value().layout, ProxiesLayout::loose);
}

TEST_F(ProxiesSettingTest, TheIconStyleSectionShowsOnlyForTheListLayout) {
  ProxiesSetting setting;
  setting.resize(400, 900);
  setting.show();
  // Looks the card up again on each call, so the answer holds whether the section is hidden or
  // absent.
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
  // Members that a designated initialiser leaves out keep ProxiesStyle's own defaults, so each
  // expected value names just the fields its JSON holds.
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
  // Built after the provider is set, so the stored type has to be picked up while the sheet is
  // built and not through a later change.
  ProxiesSetting setting;
  setting.show();
  EXPECT_EQ(selectedLabels(&setting),
            (QStringList{"List", "Default", "Standard", "Standard", "Standard"}));
}

// The sheet as the proxies page opens it, in a window of `size`, in the
// longest texts (Russian) at a text scale: every choice is whole inside the
// sheet, a card is as wide as its label asks, and a choice below the sheet's
// fold comes into sight with the ordinary wheel over the cards. A bottom sheet
// on the narrowest window, a side sheet beside a wide page, each short enough
// to scroll at the largest scale.
struct SheetCase {
  double textScale;
  QSize window;
};

// GoogleTest finds this by argument-dependent lookup and prints a case as "380x560 at 1" instead
// of its bytes.
void PrintTo(const SheetCase& c, std::ostream* out) {
  *out << c.window.width() << "x" << c.window.height() << " at " << c.textScale;
}

// Each case changes the process-wide frame clock, text scale and language, and TearDown puts them
// back. The window is a member, not a local of the test, so that TearDown can destroy it before
// that happens.
class ProxiesSettingSheet : public StateTest, public ::testing::WithParamInterface<SheetCase> {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    Theme::registerFonts();
    frameClock().setManual(true);
    theme().setTextScale(GetParam().textScale);
    AppLocalizations::load(AppLocale{QStringLiteral("ru")});
  }
  void TearDown() override {
    navigator_.reset();
    // deleteLater only posts an event. Sending it here destroys such objects while the language
    // and the scale they were built with still stand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    theme().setTextScale(1.0);
    frameClock().setManual(false);
    StateTest::TearDown();
  }

  // Moves the manual clock by 24 steps of 50. Events are handled after each step, so that layout
  // work caused by one frame is done before the next.
  void settle() {
    for (int i = 0; i < 24; ++i) {
      frameClock().pump(50);
      QCoreApplication::processEvents();
    }
  }

  // A wheel turned over `point` of the window, delivered as the system delivers
  // it: to the widget under the pointer, and on to its parents while ignored
  // (an event a test sends itself goes to its receiver only).
  void wheelAt(QPoint point, QPoint delta) {
    QWidget* target = navigator_->childAt(point);
    ASSERT_NE(target, nullptr);
    const QPointF global = navigator_->mapToGlobal(QPointF(point));
    for (QWidget* w = target; w; w = w->parentWidget()) {
      // Each receiver gets an event of its own, because the local position differs from widget to
      // widget and the accepted flag must not carry over from the one before.
      QWheelEvent wheel(w->mapFrom(navigator_.get(), QPointF(point)), global, QPoint(), delta, Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &wheel);
      if (wheel.isAccepted() || w == navigator_.get() || w->testAttribute(Qt::WA_NoMousePropagation)) break;
    }
  }

  std::unique_ptr<Navigator> navigator_;
};

TEST_P(ProxiesSettingSheet, EveryChoiceIsWholeInsideTheSheetAndTheWheelReachesIt) {
  proxiesStyleSettingProvider().updateState([](ProxiesStyle s) {
    s.type = ProxiesType::list;  // all five sections
    return s;
  });
  navigator_ = std::make_unique<Navigator>();
  navigator_->resize(GetParam().window);
  auto* page = new CommonScaffold({.title = AppLocalizations::current().proxies(), .body = new QWidget()});
  navigator_->setRoot(page);
  navigator_->show();
  QCoreApplication::processEvents();
  SheetBuilder builder = [](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new ProxiesSetting(), AppLocalizations::current().settings());
  };
  const SheetProps props{.isScrollControlled = true};
  // Held but not awaited, as nothing in this test closes the sheet.
  auto shown = showSheet<bool>(page, std::move(builder), props);
  settle();
  auto* setting = navigator_->findChild<ProxiesSetting*>();
  ASSERT_NE(setting, nullptr);
  auto* view = setting->findChild<CommonScrollView*>();
  ASSERT_NE(view, nullptr);
  QWidget* viewport = view->viewport();
  // The visible part of the scroll view in window coordinates. Cards are mapped to the same
  // coordinates, so the two can be compared while the content moves.
  const QRect sight(viewport->mapTo(navigator_.get(), QPoint()), viewport->size());
  ASSERT_LE(sight.right(), navigator_->rect().right()) << "the sheet lies inside the window";

  const auto cards = setting->findChildren<CommonCard*>();
  // Without the exact count, a sheet with a choice missing would pass the loop with fewer cards.
  ASSERT_EQ(cards.size(), 14);
  bool scrolled = false;
  for (CommonCard* card : cards) {
    QStringList labels;
    for (auto* label : card->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) labels << label->text();
    }
    SCOPED_TRACE(labels.join(QLatin1Char(' ')).toStdString());
    const auto placed = [&] { return QRect(card->mapTo(navigator_.get(), QPoint()), card->size()); };
    // Down with the wheel over the sheet's cards until the card is in.
    for (int step = 0; step < 60 && placed().bottom() > sight.bottom(); ++step) {
      // One wheel notch, 120 in Qt's units; a negative y scrolls down. At most 60 notches are
      // spent on a card, so content that does not move fails the check below instead of looping
      // for ever.
      wheelAt(sight.center(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep));
      settle();
      scrolled = true;
    }
    EXPECT_TRUE(sight.contains(placed())) << "the card lies inside the sheet's view";
    EXPECT_GE(card->width(), card->sizeHint().width()) << "the card is as wide as it asks";
    for (auto* label : card->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
      EXPECT_TRUE(card->rect().contains(QRect(label->mapTo(card, QPoint()), label->size())));
    }
  }
  if (GetParam().textScale > 1.0) {
    EXPECT_TRUE(scrolled) << "the case reaches a card below the fold";
  }
}

INSTANTIATE_TEST_SUITE_P(Russian, ProxiesSettingSheet,
                         ::testing::Values(SheetCase{1.0, {380, 560}}, SheetCase{metrics::kMaxTextScale, {380, 560}},
                                           SheetCase{1.0, {860, 560}}, SheetCase{metrics::kMaxTextScale, {860, 560}}));

// Against the kernel: the sort order reaches the groups and the style the saved settings.
class ProxiesSettingE2E : public ProvidersE2E {};

// Gives an empty list both for an unknown group and for one without members, so the waits can poll
// it before the groups have arrived.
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
  // The profile lists b before a, and with no sort chosen that order stays. Only the first two
  // names are compared.
  EXPECT_EQ(memberNames(QStringLiteral("Proxy")).mid(0, 2), (QStringList{"b", "a"}));

  ProxiesSetting setting;
  setting.resize(400, 900);
  setting.show();
  // Counted before the tap, so that earlier fetches cannot satisfy the wait below.
  const int fetches = recorder_->count(ActionMethod::getProxies);
  press(cardLabeled(&setting, QStringLiteral("Name")));
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
  advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return recorder_->count(ActionMethod::getProxies) > fetches; }, 15000));
  // A recorded fetch does not mean that its answer has reached the provider, hence this second
  // wait. value(0) gives an empty string for an empty list, so polling early does no harm.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return memberNames(QStringLiteral("Proxy")).value(0) == "a"; }, 15000));
  EXPECT_EQ(memberNames(QStringLiteral("Proxy")), (QStringList{"a", "b"}));

  // Saved with the settings, three seconds after the change.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::savePreferences));
  advance(std::chrono::milliseconds(3000));
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        // The store may hold no configuration yet, so `saved` is tested before it is read.
        const auto saved = store_->getConfig();
        return saved && saved->proxiesStyle.sortType == ProxiesSortType::name;
      },
      15000));
}

}  // namespace
