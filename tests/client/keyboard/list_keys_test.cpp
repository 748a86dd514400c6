// The painted lists by keys alone: the settings list pages (Hosts, bypass
// domains, the DNS lists), the added rules of a profile's overrides and the
// profiles' sort sheet, and the rows of the connections and requests pages.
// Each list is one Tab stop whose current row shows a ring that stands out;
// a page has no Tab stop that shows nothing; every action a row offers to the
// pointer is there for the keys.

#include <gtest/gtest.h>

#include <QLabel>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "common/detached.h"
#include "features/overwrite/overwrite_view.h"
#include "features/overwrite/rule_widgets.h"
#include "keyboard/keys.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "views/config/added_rules_view.h"
#include "views/config/dns_items.h"
#include "views/config/general_items.h"
#include "views/config/network_items.h"
#include "views/connection/tracker_info_list.h"
#include "views/profiles/profiles_sort_sheet.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/input/input_pages.h"
#include "widgets/list/list_item.h"
#include "widgets/list/selectable_card_list.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

using keys::focused;
using keys::nameOf;
using keys::press;
using keys::rest;
using keys::rowTitle;

// Whether a check box's picture turned: an eighth of it or more (its fill,
// not a stray edge) stands out (3:1) from its picture before.
bool boxTurned(const QImage& now, const QImage& before) {
  if (now.isNull() || now.size() != before.size()) return false;
  int changed = 0;
  for (int y = 0; y < now.height(); ++y)
    for (int x = 0; x < now.width(); ++x) changed += contrastOf(now.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0;
  return changed * 8 >= now.width() * now.height();
}

class ListKeys : public keys::KeysWindow {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    openWindow({1100, 600});
  }

  // Tab round the top route from its start: every stop, once.
  std::vector<QWidget*> tabRound() {
    std::vector<QWidget*> stops;
    QWidget* frame = navigator_->topRoute()->frame();
    frame->setFocus();
    for (int i = 0; i < 60; ++i) {
      if (!press(Qt::Key_Tab)) break;
      rest(2);
      QWidget* now = focused();
      if (!now || !frame->isAncestorOf(now)) break;
      if (std::find(stops.begin(), stops.end(), now) != stops.end()) break;
      stops.push_back(now);
    }
    return stops;
  }

  // Whether the stop shows where the keyboard is: a painted list's ring on
  // its current row, any other part's ring along its edge.
  static bool stopShows(QWidget* stop) {
    if (auto* list = qobject_cast<InputListView*>(stop)) {
      const int row = list->currentRow();
      if (row < 0) return false;
      const QRect rect = list->rowRect(row);
      const QImage ringed = pictureOf(list->viewport(), rect);
      list->clearFocus();
      QCoreApplication::processEvents();
      const QImage plain = pictureOf(list->viewport(), rect);
      list->setFocus(Qt::TabFocusReason);
      QCoreApplication::processEvents();
      return markShows(ringed, plain);
    }
    return ringStandsOut(stop);
  }
};

// Every list page the settings open, Tab round it in light and dark: every
// stop shows a ring that stands out, and there is no stop that shows nothing
// (the list itself is one stop, the empty list none).
TEST_F(ListKeys, EverySettingsListPageIsWalkedWithARingAtEveryStop) {
  patchKarvoConfigProvider().updateState([](KarvoConfig config) {
    config.hosts = {{QStringLiteral("a.test"), QStringLiteral("1.1.1.1")}};
    return config;
  });
  const auto l10n = AppLocalizations::current();
  struct Case {
    const char* name;
    std::function<QWidget*()> page;
    QString row;
  };
  const Case cases[] = {
      {"Hosts", [] { return new ConfigView(); }, QStringLiteral("Hosts")},
      {"bypass domains", [] { return new NetworkListView(); }, l10n.bypassDomain()},
      {"fake-ip filter", [] { return new DnsListView(); }, l10n.fakeipFilter()},
      {"nameserver policy", [] { return new DnsListView(); }, l10n.nameserverPolicy()},
      {"nameservers", [] { return new DnsListView(); }, l10n.nameserver()},
  };
  for (const Brightness look : {Brightness::light, Brightness::dark}) {
    theme().setBrightness(look);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (look == Brightness::dark ? ", dark" : ", light"));
      navigator_->setRoot(c.page());
      rest();
      ListItem* opener = nullptr;
      for (ListItem* r : navigator_->findChildren<ListItem*>())
        if (rowTitle(r) == c.row) opener = r;
      ASSERT_NE(opener, nullptr);
      opener->tap();
      rest(12);
      ASSERT_EQ(navigator_->depth(), 2);
      auto* page = navigator_->topRoute()->frame()->findChild<InputPage*>();
      ASSERT_NE(page, nullptr);
      const auto stops = tabRound();
      ASSERT_FALSE(stops.empty());
      bool listReached = page->model().size() == 0;
      for (QWidget* stop : stops) {
        stop->setFocus(Qt::TabFocusReason);
        rest(2);
        EXPECT_TRUE(stopShows(stop)) << "a stop that shows nothing: " << nameOf(stop);
        if (stop == page->view()) listReached = true;
      }
      EXPECT_TRUE(listReached) << "Tab never reached the list";
      navigator_->pop();
      rest(12);
    }
  }
}

// A list page by keys alone: the arrow keys move the current row, Return
// opens its entry, Space selects it (the delete button comes) and unselects
// it, Ctrl+Down moves it, Delete removes it.
TEST_F(ListKeys, AnEntryIsOpenedSelectedMovedAndDeletedByKeysAlone) {
  navigator_->setRoot(new QWidget);
  auto* page = new ListInputPage(QStringLiteral("Domains"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  navigator_->pushRoute(page, PageTransition::none);
  rest();
  InputListView* list = page->view();
  list->setFocus(Qt::TabFocusReason);
  rest(2);
  ASSERT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(stopShows(list));
  press(Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 1);
  press(Qt::Key_Return);
  rest();
  auto* dialog = navigator_->findChild<AddDialog*>();
  ASSERT_NE(dialog, nullptr) << "Return opened nothing";
  EXPECT_EQ(dialog->valueField()->text(), QStringLiteral("b"));
  press(Qt::Key_Escape);
  rest();
  ASSERT_EQ(focused(), list) << "the keyboard is back on the list";
  press(Qt::Key_Space);
  rest();
  EXPECT_TRUE(page->model().isSelecting());
  EXPECT_TRUE(page->deleteButton()->isVisible());
  press(Qt::Key_Space);
  EXPECT_FALSE(page->model().isSelecting());
  press(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(page->model().list(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
  EXPECT_EQ(list->currentRow(), 2) << "the keyboard moves with the entry";
  press(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(page->model().list(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  press(Qt::Key_Delete);
  rest();
  EXPECT_EQ(page->model().list(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
  EXPECT_EQ(focused(), list);
  EXPECT_EQ(list->currentRow(), 1);
}

// The keyboard stays on a list page when its entries go by keys: deleting
// the last entry (Delete on it, or the delete button of a selection) leaves
// the keyboard on Add, with its ring, not outside the page.
TEST_F(ListKeys, DeletingTheLastEntryByKeysLeavesTheKeyboardOnAdd) {
  navigator_->setRoot(new QWidget);
  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "the delete button" : "Delete on the entry");
    auto* page = new ListInputPage(QStringLiteral("Domains"), {QStringLiteral("a")});
    navigator_->pushRoute(page, PageTransition::none);
    rest();
    page->view()->setFocus(Qt::TabFocusReason);
    rest(2);
    if (byButton) {
      press(Qt::Key_Space);
      rest();
      ASSERT_TRUE(page->deleteButton()->isVisible());
      page->deleteButton()->setFocus(Qt::TabFocusReason);
      press(Qt::Key_Space);
    } else {
      press(Qt::Key_Delete);
    }
    rest();
    ASSERT_TRUE(page->isShowingEmpty());
    EXPECT_EQ(focused(), page->addButton()) << nameOf(focused());
    EXPECT_TRUE(stopShows(page->addButton()));
    navigator_->popRoute(navigator_->topRoute());
    rest();
  }
}

// The added rules page likewise: once the last rule is deleted by keys and
// the question confirmed, the keyboard is on Add, with its ring.
TEST_F(ListKeys, DeletingTheLastAddedRuleByKeysLeavesTheKeyboardOnAdd) {
  rulesProvider().set({Rule{.id = QStringLiteral("r1"), .value = QStringLiteral("DOMAIN,a.test,DIRECT")}});
  navigator_->setRoot(new QWidget);
  auto* page = new AddedRulesView();
  navigator_->pushRoute(page, PageTransition::none);
  rest();
  auto* list = page->findChild<SelectableCardList*>();
  ASSERT_NE(list, nullptr);
  list->setFocus(Qt::TabFocusReason);
  rest(2);
  press(Qt::Key_Delete);
  rest();
  auto* question = navigator_->findChildren<CommonDialog*>().last();
  ASSERT_NE(question, nullptr);
  press(Qt::Key_Tab);
  press(Qt::Key_Return);
  rest();
  ASSERT_TRUE(rulesProvider().value().empty());
  EXPECT_EQ(focused(), page->addButton()) << nameOf(focused());
  EXPECT_TRUE(stopShows(page->addButton()));
}

// A profile's added rules by keys alone: Tab reaches the list (a ring on its
// first rule), Space turns a rule's check box, Return opens it, Ctrl+Down
// moves it, Delete asks (on Cancel) and deletes it once confirmed.
TEST_F(ListKeys, AProfilesAddedRulesAreTurnedMovedAndDeletedByKeysAlone) {
  Profile profile;
  profile.id = QStringLiteral("p1");
  profile.overwrite.standardOverwrite.addedRules = {Rule{.id = QStringLiteral("r1"), .value = QStringLiteral("DOMAIN,a.test,DIRECT")},
                                                    Rule{.id = QStringLiteral("r2"), .value = QStringLiteral("DOMAIN,b.test,DIRECT")}};
  profilesProvider().set({profile});
  const auto rules = [] {
    std::vector<QString> ids;
    for (const Rule& r : profilesProvider().value().front().overwrite.standardOverwrite.addedRules) ids.push_back(r.id);
    return ids;
  };
  navigator_->setRoot(new OverwriteView(QStringLiteral("p1")));
  rest();
  auto* list = navigator_->findChild<SelectableCardList*>();
  ASSERT_NE(list, nullptr);
  navigator_->setFocus();
  for (int i = 0; i < 30 && focused() != list; ++i) press(Qt::Key_Tab);
  ASSERT_EQ(focused(), list) << "Tab reaches the rules";
  rest(2);
  ASSERT_EQ(list->currentRow(), 0);
  {
    const QRect row = list->cardRect(0);
    const QImage ringed = pictureOf(list, row);
    list->clearFocus();
    const QImage plain = pictureOf(list, row);
    list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(markShows(ringed, plain)) << "no ring on the current rule";
  }
  // Space turns the check box: it shows, and the rule is selected (the delete button comes).
  auto* header = navigator_->findChild<StandardContent*>();
  ASSERT_NE(header, nullptr);
  const auto selection = [header] { return selectedItemsProvider(header->selectionKey()).value(); };
  const QImage off = pictureOf(list, list->checkBoxRect(0));
  press(Qt::Key_Space);
  rest();
  ASSERT_EQ(focused(), list);
  EXPECT_TRUE(boxTurned(pictureOf(list, list->checkBoxRect(0)), off)) << "the check box shows no change";
  EXPECT_EQ(selection(), std::set<QString>{QStringLiteral("r1")});
  EXPECT_TRUE(header->deleteButton()->isVisible()) << "the selection's delete button";
  press(Qt::Key_Space);
  rest();
  EXPECT_EQ(pictureOf(list, list->checkBoxRect(0)), off) << "the check box shows it on";
  EXPECT_TRUE(selection().empty());
  EXPECT_FALSE(header->deleteButton()->isVisible());
  press(Qt::Key_Return);
  rest();
  ASSERT_NE(navigator_->findChild<AddOrEditRuleDialog*>(), nullptr) << "Return opened the rule";
  press(Qt::Key_Escape);
  rest();
  ASSERT_EQ(focused(), list);
  press(Qt::Key_Down, Qt::ControlModifier);
  rest();
  EXPECT_EQ(rules(), (std::vector<QString>{QStringLiteral("r2"), QStringLiteral("r1")}));
  EXPECT_EQ(list->currentRow(), 1);
  press(Qt::Key_Delete);
  rest();
  auto* question = navigator_->findChildren<CommonDialog*>().last();
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(question->isAncestorOf(focused())) << "the question has the keyboard";
  press(Qt::Key_Tab);
  press(Qt::Key_Return);
  rest();
  EXPECT_EQ(rules(), (std::vector<QString>{QStringLiteral("r2")})) << "the current rule is deleted";
}

// A list page with entries selected: Delete removes the selection, as the
// delete button does (after the same question, where the button asks one),
// never the entry that only holds the keyboard's ring.
TEST_F(ListKeys, DeleteWithEntriesSelectedRemovesTheSelection) {
  const auto l10n = AppLocalizations::current();
  const std::vector<Rule> three = {Rule{.id = QStringLiteral("r1"), .value = QStringLiteral("DOMAIN,a.test,DIRECT")},
                                   Rule{.id = QStringLiteral("r2"), .value = QStringLiteral("DOMAIN,b.test,DIRECT")},
                                   Rule{.id = QStringLiteral("r3"), .value = QStringLiteral("DOMAIN,c.test,DIRECT")}};
  const auto values = [](const std::vector<Rule>& rules) {
    QStringList list;
    for (const Rule& r : rules) list << r.value;
    return list;
  };
  struct Case {
    const char* name;
    // Opens the page and gives its list.
    std::function<QWidget*(Navigator*)> open;
    // The entries as they are now.
    std::function<QStringList()> entries;
    // The delete button's question, if it asks one.
    std::optional<QString> question;
  };
  const Case cases[] = {
      {"a settings list page",
       [](Navigator* navigator) -> QWidget* {
         navigator->setRoot(new QWidget);
         auto* page = new ListInputPage(QStringLiteral("Domains"), {QStringLiteral("DOMAIN,a.test,DIRECT"),
                                                                    QStringLiteral("DOMAIN,b.test,DIRECT"),
                                                                    QStringLiteral("DOMAIN,c.test,DIRECT")});
         navigator->pushRoute(page, PageTransition::none);
         return page->view();
       },
       [this] {
         auto* page = navigator_->findChild<ListInputPage*>();
         return page ? page->model().list() : QStringList();
       },
       std::nullopt},
      {"the added rules",
       [three](Navigator* navigator) -> QWidget* {
         rulesProvider().set(three);
         navigator->setRoot(new QWidget);
         auto* page = new AddedRulesView();
         navigator->pushRoute(page, PageTransition::none);
         return page->findChild<SelectableCardList*>();
       },
       [values] { return values(rulesProvider().value()); }, l10n.deleteMultipTip(l10n.rule())},
      {"a profile's added rules",
       [three](Navigator* navigator) -> QWidget* {
         Profile profile;
         profile.id = QStringLiteral("p1");
         profile.overwrite.standardOverwrite.addedRules = three;
         profilesProvider().set({profile});
         auto* page = new OverwriteView(QStringLiteral("p1"));
         navigator->setRoot(page);
         return page->findChild<SelectableCardList*>();
       },
       [values] { return values(profilesProvider().value().front().overwrite.standardOverwrite.addedRules); },
       l10n.deleteMultipTip(l10n.rule())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* list = c.open(navigator_.get());
    rest();
    ASSERT_NE(list, nullptr);
    list->setFocus(Qt::TabFocusReason);
    rest(2);
    // The first and the last selected; the ring on the middle one.
    press(Qt::Key_Space);
    press(Qt::Key_End);
    press(Qt::Key_Space);
    press(Qt::Key_Up);
    rest();
    press(Qt::Key_Delete);
    rest();
    if (c.question) {
      auto* question = navigator_->findChildren<CommonDialog*>().last();
      ASSERT_NE(question, nullptr);
      ASSERT_TRUE(question->isAncestorOf(focused())) << "no question";
      bool asked = false;
      for (auto* label : question->findChildren<QLabel*>()) asked = asked || label->text() == *c.question;
      EXPECT_TRUE(asked) << "not the delete button's question";
      press(Qt::Key_Tab);
      press(Qt::Key_Return);
      rest();
    }
    EXPECT_EQ(c.entries(), QStringList{QStringLiteral("DOMAIN,b.test,DIRECT")});
    EXPECT_EQ(focused(), list) << nameOf(focused());
  }
}

// The profiles' sort sheet: its list takes the keyboard and Ctrl+Down moves a profile.
TEST_F(ListKeys, TheProfilesSortSheetMovesAProfileByKeys) {
  std::vector<Profile> profiles(3);
  for (int i = 0; i < 3; ++i) {
    profiles[static_cast<std::size_t>(i)].id = QStringLiteral("p%1").arg(i);
    profiles[static_cast<std::size_t>(i)].label = QStringLiteral("Profile %1").arg(i);
  }
  profilesProvider().set(profiles);
  navigator_->setRoot(new ReorderableProfilesSheet(profiles, SheetType::page));
  rest();
  auto* list = navigator_->findChild<SelectableCardList*>();
  ASSERT_NE(list, nullptr);
  navigator_->setFocus();
  for (int i = 0; i < 20 && focused() != list; ++i) press(Qt::Key_Tab);
  ASSERT_EQ(focused(), list);
  press(Qt::Key_Down);
  press(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(list->currentRow(), 2);
  // On to the sheet's confirming button.
  for (int i = 0; i < 10 && !qobject_cast<FilledIconButton*>(focused()); ++i) press(Qt::Key_Tab);
  ASSERT_NE(qobject_cast<FilledIconButton*>(focused()), nullptr) << nameOf(focused());
  press(Qt::Key_Return);
  rest();
  std::vector<QString> ids;
  for (const Profile& p : profilesProvider().value()) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("p0"), QStringLiteral("p2"), QStringLiteral("p1")}));
}

TrackerInfo connection(const QString& id, QStringList chains) {
  TrackerInfo info;
  info.id = id;
  info.metadata.host = id + QStringLiteral(".test");
  for (const QString& chain : chains) info.chains.push_back(chain);
  return info;
}

// The connections' rows: Up and Down move between them, Return or Space opens
// one, Right goes to its chips (Return searches for the chip's name) and its
// close button, Delete closes the connection; the keyboard stays on its
// record when new rows arrive. Each place the keyboard is shows a ring.
TEST_F(ListKeys, ConnectionRowsOpenSearchAndCloseByKeys) {
  std::vector<QString> opened;
  std::vector<QString> searched;
  std::vector<QString> closed;
  auto* list = new TrackerInfoList(
      false, {.onKeyword = [&](const QString& keyword) { searched.push_back(keyword); },
              .onTap = [&](const TrackerInfo& info) { opened.push_back(info.id); },
              .onClose = [&](const TrackerInfo& info) { closed.push_back(info.id); }});
  navigator_->setRoot(list);
  list->setItems({connection(QStringLiteral("c1"), {QStringLiteral("Proxy"), QStringLiteral("n1")}),
                  connection(QStringLiteral("c2"), {QStringLiteral("DIRECT")})});
  rest();
  list->setFocus(Qt::TabFocusReason);
  rest(2);
  ASSERT_TRUE(list->currentIndex().isValid());
  EXPECT_EQ(list->currentIndex().row(), 0);
  const auto ringShows = [&] {
    const QModelIndex index = list->currentIndex();
    const auto ring = list->ringRect(index, list->visualRect(index));
    if (!ring) return false;
    const QRect area = ring->toAlignedRect().adjusted(-1, -1, 1, 1);
    const QImage ringed = pictureOf(list->viewport(), area);
    list->clearFocus();
    const QImage plain = pictureOf(list->viewport(), area);
    list->setFocus(Qt::TabFocusReason);
    return markShows(ringed, plain, 5);
  };
  EXPECT_TRUE(ringShows()) << "on the row";
  press(Qt::Key_Return);
  press(Qt::Key_Space);
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("c1"), QStringLiteral("c1")}));
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  EXPECT_EQ(list->currentPart(), 1);
  EXPECT_TRUE(ringShows()) << "on the chip";
  press(Qt::Key_Return);
  EXPECT_EQ(searched, (std::vector<QString>{QStringLiteral("n1")}));
  // New rows arrive above: the keyboard stays on c1 and on its chip.
  list->setItems({connection(QStringLiteral("c0"), {QStringLiteral("DIRECT")}),
                  connection(QStringLiteral("c1"), {QStringLiteral("Proxy"), QStringLiteral("n1")}),
                  connection(QStringLiteral("c2"), {QStringLiteral("DIRECT")})});
  rest(2);
  ASSERT_TRUE(list->currentIndex().isValid());
  EXPECT_EQ(list->trackerModel()->at(list->currentIndex().row()).id, QStringLiteral("c1"));
  EXPECT_EQ(list->currentPart(), 1);
  press(Qt::Key_Right);
  EXPECT_TRUE(ringShows()) << "on the close button";
  press(Qt::Key_Return);
  press(Qt::Key_Down);
  press(Qt::Key_Delete);
  EXPECT_EQ(closed, (std::vector<QString>{QStringLiteral("c1"), QStringLiteral("c2")}));
}

}  // namespace
