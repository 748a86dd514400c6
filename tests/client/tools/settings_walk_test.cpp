// The settings pages as the user meets them: opened from the tools page as the
// window opens them, in a window short enough to scroll, every row used once
// by mouse (a click at its control, the row last in view) and once by keyboard
// (Tab to it, Space or Return). Using a row changes its setting alone (the
// whole stored settings are compared), the keyboard focus stays on that row
// (after a dialog the row opened, it comes back to it), and the page does not
// move.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "views/application_setting/application_setting_view.h"
#include "views/config/dns_items.h"
#include "views/config/general_items.h"
#include "views/config/network_items.h"
#include "views/config/port_dialog.h"
#include "views/hotkey/hot_key_view.h"
#include "views/theme/theme_view.h"
#include "views/tools/tools_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/input/input_pages.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

namespace {

QString text(const char* key) { return AppLocalizations::messageForKey(QString::fromLatin1(key)); }

// The paths where two JSON documents differ; a list counts as one value.
void differences(const Json& before, const Json& after, const std::string& path, std::set<std::string>& found) {
  if (before.is_object() && after.is_object()) {
    for (const auto& [key, value] : before.items()) {
      differences(value, after.contains(key) ? after.at(key) : Json(), path + "/" + key, found);
    }
    for (const auto& [key, value] : after.items()) {
      if (!before.contains(key)) found.insert(path + "/" + key);
    }
    return;
  }
  if (before != after) found.insert(path);
}

// The changed paths, each inside one of `known` counted as that one (an entry of a map).
std::set<std::string> changesSince(const Json& before, const std::set<std::string>& known = {}) {
  std::set<std::string> found;
  differences(before, globalState().config.toJson(), "", found);
  std::set<std::string> named;
  for (const auto& path : found) {
    std::string as = path;
    for (const auto& k : known)
      if (path.rfind(k + "/", 0) == 0) as = k;
    named.insert(as);
  }
  return named;
}

std::string shown(const std::set<std::string>& paths) {
  std::string joined;
  for (const auto& path : paths) joined += (joined.empty() ? "" : ", ") + path;
  return "{" + joined + "}";
}

QString rowTitle(const ListItem* row) {
  const auto labels = row->findChildren<QLabel*>();
  return labels.isEmpty() ? QString() : labels.first()->text();
}

// The widget the window has under the centre of `part` gets a left click, as
// a pointer would give it (press and release, the focus a click gives).
void clickAt(QWidget* part) {
  QWidget* window = part->window();
  const QPoint at = part->mapTo(window, part->rect().center());
  QWidget* target = window->childAt(at);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target == part || part->isAncestorOf(target)) << "something covers the control";
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, at));
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  QTest::keyClick(focused, key, modifiers);
}

// A few frames and what they queue.
void settleAWhile() {
  for (int i = 0; i < 8; ++i) {
    frameClock().pump(100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// How a row is used, by mouse or by keyboard.
enum class Hand { mouse, keyboard };

struct RowCase {
  QString title;
  // The stored settings' paths the row changes.
  std::set<std::string> changes;
  // What an input row is given.
  QString typed = {};
};

struct PageCase {
  const char* name;
  // The tools page's row that opens it.
  QString tool;
  std::function<QWidget*(QWidget* within)> find;
  std::vector<RowCase> rows;
};

template <class Page>
std::function<QWidget*(QWidget*)> page() {
  return [](QWidget* within) -> QWidget* { return within->findChild<Page*>(); };
}

std::vector<PageCase> pages() {
  const QString ipv6 = QStringLiteral("IPv6");
  return {
      {"basic configuration",
       text("basicConfig"),
       page<ConfigView>(),
       {
           {text("logLevel"), {"/patchKarvoConfig/log-level"}},
           {QStringLiteral("UA"), {"/patchKarvoConfig/global-ua"}},
           {text("keepAliveIntervalDesc"), {"/patchKarvoConfig/keep-alive-interval"}, QStringLiteral("45")},
           {text("testUrl"), {"/appSetting/testUrl"}, QStringLiteral("https://example.com/generate_204")},
           {text("port"), {"/patchKarvoConfig/mixed-port"}},
           {QStringLiteral("Hosts"), {"/patchKarvoConfig/hosts"}},
           {ipv6, {"/patchKarvoConfig/ipv6"}},
           {text("allowLan"), {"/patchKarvoConfig/allow-lan"}},
           {text("unifiedDelay"), {"/patchKarvoConfig/unified-delay"}},
           {text("appendSystemDns"), {"/networkProps/appendSystemDns"}},
           {text("findProcessMode"), {"/patchKarvoConfig/find-process-mode"}},
           {text("tcpConcurrent"), {"/patchKarvoConfig/tcp-concurrent"}},
           {text("geodataLoader"), {"/patchKarvoConfig/geodata-loader"}},
           {text("externalController"), {"/patchKarvoConfig/external-controller"}},
       }},
      {"network",
       text("network"),
       page<NetworkListView>(),
       {
           {text("systemProxy"), {"/networkProps/systemProxy"}},
           {text("bypassDomain"), {"/networkProps/bypassDomain"}},
           {text("tun"), {"/patchKarvoConfig/tun/enable"}},
           {text("stackMode"), {"/patchKarvoConfig/tun/stack"}},
       }},
      {"DNS",
       QStringLiteral("DNS"),
       page<DnsListView>(),
       {
           {text("overrideDns"), {"/overrideDns"}},
           {text("status"), {"/patchKarvoConfig/dns/enable"}},
           {text("listen"), {"/patchKarvoConfig/dns/listen"}, QStringLiteral("0.0.0.0:1055")},
           {text("useHosts"), {"/patchKarvoConfig/dns/use-hosts"}},
           {text("useSystemHosts"), {"/patchKarvoConfig/dns/use-system-hosts"}},
           {ipv6, {"/patchKarvoConfig/dns/ipv6"}},
           {text("respectRules"), {"/patchKarvoConfig/dns/respect-rules"}},
           {QStringLiteral("PreferH3"), {"/patchKarvoConfig/dns/prefer-h3"}},
           {text("dnsMode"), {"/patchKarvoConfig/dns/enhanced-mode"}},
           {text("fakeipRange"), {"/patchKarvoConfig/dns/fake-ip-range"}, QStringLiteral("198.18.0.1/15")},
           {text("fakeipFilter"), {"/patchKarvoConfig/dns/fake-ip-filter"}},
           {text("defaultNameserver"), {"/patchKarvoConfig/dns/default-nameserver"}},
           {text("nameserverPolicy"), {"/patchKarvoConfig/dns/nameserver-policy"}},
           {text("nameserver"), {"/patchKarvoConfig/dns/nameserver"}},
           {text("fallback"), {"/patchKarvoConfig/dns/fallback"}},
           {text("proxyNameserver"), {"/patchKarvoConfig/dns/proxy-server-nameserver"}},
           {QStringLiteral("Geoip"), {"/patchKarvoConfig/dns/fallback-filter/geoip"}},
           {text("geoipCode"), {"/patchKarvoConfig/dns/fallback-filter/geoip-code"}, QStringLiteral("US")},
           {QStringLiteral("Geosite"), {"/patchKarvoConfig/dns/fallback-filter/geosite"}},
           {text("ipcidr"), {"/patchKarvoConfig/dns/fallback-filter/ipcidr"}},
           {text("domain"), {"/patchKarvoConfig/dns/fallback-filter/domain"}},
       }},
      {"application",
       text("application"),
       page<ApplicationSettingView>(),
       {
           {text("minimizeOnExit"), {"/appSetting/minimizeOnExit"}},
           {text("autoLaunch"), {"/appSetting/autoLaunch"}},
           {text("silentLaunch"), {"/appSetting/silentLaunch"}},
           {text("autoRun"), {"/appSetting/autoRun"}},
           {text("tabAnimation"), {"/appSetting/isAnimateToPage"}},
           {text("logcat"), {"/appSetting/openLogs"}},
           {text("autoCloseConnections"), {"/appSetting/closeConnections"}},
           {text("onlyStatisticsProxy"), {"/appSetting/onlyStatisticsProxy"}},
           {text("autoCheckUpdate"), {"/appSetting/autoCheckUpdate"}},
       }},
      {"hot keys",
       text("hotkeyManagement"),
       page<HotKeyView>(),
       {
           {text("action_start"), {"/hotKeyActions"}},
           {text("action_view"), {"/hotKeyActions"}},
           {text("action_mode"), {"/hotKeyActions"}},
           {text("action_proxy"), {"/hotKeyActions"}},
           {text("action_tun"), {"/hotKeyActions"}},
       }},
      {"theme",
       text("theme"),
       page<ThemeView>(),
       {
           {text("pureBlackMode"), {"/themeProps/pureBlack"}},
           {text("textScale"), {"/themeProps/textScale/enable"}},
       }},
  };
}

class SettingsWalkTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    frameClock().setManual(true);
    navigator_ = std::make_unique<Navigator>();
    // Wide enough that the pages open beside the tools page, as on a desktop;
    // short enough that each page scrolls.
    navigator_->resize(1100, 420);
    navigator_->setRoot(new ToolsView());
    navigator_->show();
    navigator_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator_.get()));
  }
  void TearDown() override {
    navigator_.reset();
    settleAWhile();
    frameClock().setManual(false);
    StateTest::TearDown();
  }

  // Opens the page from the tools page's row, as the user does.
  QWidget* open(const PageCase& page) {
    ListItem* tool = nullptr;
    for (ListItem* row : navigator_->findChildren<ListItem*>())
      if (rowTitle(row) == page.tool && row->isVisible()) tool = row;
    EXPECT_NE(tool, nullptr) << page.tool.toStdString();
    if (!tool) return nullptr;
    tool->tap();
    QWidget* shown = nullptr;
    EXPECT_TRUE(settle([&] {
      shown = page.find(navigator_.get());
      return navigator_->depth() == 2 && shown && shown->isVisible() && !navigator_->isAnimating();
    }));
    return shown;
  }

  void close() {
    press(Qt::Key_Escape);
    EXPECT_TRUE(settle([&] { return navigator_->depth() == 1 && !navigator_->isAnimating(); }));
  }

  // The shown, tappable rows of a page, top to bottom.
  static std::vector<ListItem*> rowsOf(QWidget* page) {
    std::vector<ListItem*> rows;
    for (ListItem* row : page->findChildren<ListItem*>())
      if (row->isVisibleTo(page) && row->isTappable()) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [page](ListItem* a, ListItem* b) {
      return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
    });
    return rows;
  }

  static QScrollArea* areaOf(QWidget* row) {
    for (QWidget* up = row->parentWidget(); up; up = up->parentWidget())
      if (auto* area = qobject_cast<CommonScrollView*>(up); area && area->orientation() == Qt::Vertical) return area;
    return nullptr;
  }

  // Scrolls the row to the bottom of the view: the last row the user sees.
  static void lastInView(ListItem* row) {
    QScrollArea* area = areaOf(row);
    ASSERT_NE(area, nullptr);
    const int bottom = row->mapTo(area->widget(), QPoint(0, row->height())).y();
    area->verticalScrollBar()->setValue(std::max(0, bottom - area->viewport()->height()));
    settleAWhile();
  }

  // Tab until the row holds the focus.
  static void tabTo(ListItem* row) {
    for (int i = 0; i < 80 && QApplication::focusWidget() != row; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row) << "Tab reaches " << rowTitle(row).toStdString();
    settleAWhile();
  }

  // Whatever the row opened is answered with a change, by the same hand; the
  // stored settings' paths it is expected to change are given back.
  std::set<std::string> answer(ListItem* row, const RowCase& c, Hand hand) {
    const std::set<std::string> none;
    const auto& delegate = row->delegate();
    if (std::holds_alternative<SwitchDelegate>(delegate)) return c.changes;
    if (std::holds_alternative<OptionsDelegateErased>(delegate)) {
      OptionsDialog* dialog = nullptr;
      EXPECT_TRUE(settle([&] {
        return (dialog = topDialog<OptionsDialog>(navigator_.get())) && dialog->isVisible() && !navigator_->isAnimating();
      }));
      if (!dialog) return none;
      const int current = std::get<OptionsDelegateErased>(delegate).current;
      const auto& options = dialog->rows();
      ListItem* other = options.at(static_cast<std::size_t>(current + 1) % options.size());
      if (hand == Hand::mouse) {
        clickAt(other);
      } else {
        for (int i = 0; i < 20 && QApplication::focusWidget() != other; ++i) press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), other) << "Tab reaches the other option";
        press(Qt::Key_Space);
      }
      return c.changes;
    }
    if (std::holds_alternative<InputDelegate>(delegate)) {
      InputDialog* dialog = nullptr;
      EXPECT_TRUE(settle([&] {
        return (dialog = topDialog<InputDialog>(navigator_.get())) && dialog->isVisible() && !navigator_->isAnimating();
      }));
      if (!dialog) return none;
      EXPECT_EQ(QApplication::focusWidget(), dialog->field()->editor()) << "the dialog takes the keys";
      press(Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(dialog->field()->editor(), c.typed);
      if (hand == Hand::mouse) {
        clickAt(dialog->submitButton());
      } else {
        press(Qt::Key_Return);
      }
      // The second pass types the same value again: nothing to change then.
      return c.changes;
    }
    if (std::holds_alternative<OpenDelegate>(delegate)) {
      InputPage* list = nullptr;
      EXPECT_TRUE(settle([&] {
        return (list = topDialog<InputPage>(navigator_.get())) && list->isVisible() && !navigator_->isAnimating();
      }));
      if (!list) return none;
      // The list loses its first entry; an empty one stays as it is.
      const bool hadEntries = !list->model().entries().empty();
      if (hadEntries) {
        list->handleSelected(list->model().entries().front().id);
        list->handleDelete();
      }
      press(Qt::Key_Escape);
      return hadEntries ? c.changes : none;
    }
    // A row with an action of its own: the hot key recorder, or the port dialog.
    if (ancestorOf<HotKeyView>(row)) {
      HotKeyRecorder* recorder = nullptr;
      EXPECT_TRUE(settle([&] {
        return (recorder = topDialog<HotKeyRecorder>(navigator_.get())) && recorder->isVisible() &&
               !navigator_->isAnimating();
      }));
      if (!recorder) return none;
      QTest::keyClick(recorder, static_cast<Qt::Key>(Qt::Key_A + combination_++), Qt::ControlModifier | Qt::ShiftModifier);
      QWidget* confirm = buttonIn(ancestorOf<CommonDialog>(recorder), AppLocalizations::current().confirm());
      if (hand == Hand::mouse) {
        clickAt(confirm);
      } else {
        // Tab leaves the recorder for its buttons without being recorded.
        for (int i = 0; i < 5 && QApplication::focusWidget() != confirm; ++i) press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), confirm) << "Tab reaches Confirm";
        press(Qt::Key_Return);
      }
      return c.changes;
    }
    CommonDialog* ports = nullptr;
    EXPECT_TRUE(settle([&] {
      return (ports = topDialog<CommonDialog>(navigator_.get())) && ports->isVisible() && !navigator_->isAnimating();
    }));
    if (!ports) return none;
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()), nullptr) << "the port dialog takes the keys";
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QString::number(freePort()));
    if (hand == Hand::mouse) {
      clickAt(buttonIn(ports, AppLocalizations::current().submit()));
    } else {
      press(Qt::Key_Return);
    }
    return c.changes;
  }

  template <class T>
  static T* ancestorOf(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget())
      if (auto* found = qobject_cast<T*>(up)) return found;
    return nullptr;
  }

  static QWidget* buttonIn(QWidget* within, const QString& label) {
    for (auto* button : within->findChildren<QAbstractButton*>())
      if (button->text() == label && button->isVisible()) return button;
    ADD_FAILURE() << "no button " << label.toStdString();
    return within;
  }

  // A port nobody holds now, in the range the port dialog takes.
  static quint16 freePort() {
    static quint16 next = 20000;
    for (quint16 port = next; port < 40000; port += 7) {
      next = port + 7;
      QTcpServer probe;
      if (probe.listen(QHostAddress::Any, port)) return port;
    }
    return 20000;
  }

  // Uses the row as the hand does and checks what changed, where the focus is
  // and that the page stayed.
  void use(ListItem* found, const RowCase& c, Hand hand) {
    SCOPED_TRACE(testing::Message() << rowTitle(found).toStdString() << (hand == Hand::mouse ? " by mouse" : " by keyboard"));
    QPointer<ListItem> row(found);
    QScrollArea* area = areaOf(row);
    ASSERT_NE(area, nullptr);
    if (hand == Hand::mouse) {
      lastInView(row);
    } else {
      tabTo(row);
    }
    const Json before = globalState().config.toJson();
    const int scroll = area->verticalScrollBar()->value();
    const QPoint place = row->mapTo(navigator_.get(), QPoint());
    const int depth = navigator_->depth();

    if (hand == Hand::mouse) {
      clickAt(row->switchControl() ? static_cast<QWidget*>(row->switchControl()) : row.data());
    } else {
      press(std::holds_alternative<SwitchDelegate>(row->delegate()) ? Qt::Key_Space : Qt::Key_Return);
    }
    settleAWhile();
    std::set<std::string> expected = c.changes;
    if (navigator_->depth() > depth) {
      if (!row) return ADD_FAILURE() << "the row went while its dialog was open";
      expected = answer(row, c, hand);
      ASSERT_TRUE(settle([&] { return navigator_->depth() == depth && !navigator_->isAnimating(); }))
          << "what the row opened closes";
    }
    settleAWhile();

    const auto changed = changesSince(before, c.changes);
    if (hand == Hand::keyboard && !c.typed.isEmpty()) {
      // The keyboard pass gives an input row the text the mouse pass gave it.
      EXPECT_TRUE(changed.empty()) << shown(changed);
    } else {
      EXPECT_EQ(changed, expected) << "changed " << shown(changed) << ", expected " << shown(expected);
    }
    ASSERT_TRUE(row) << "the row stays: it is updated in place";
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), row.data()) << "the focus stays on the row";
    EXPECT_EQ(area->verticalScrollBar()->value(), scroll) << "the page did not scroll";
    EXPECT_EQ(row->mapTo(navigator_.get(), QPoint()), place) << "the row did not move";
  }

  std::unique_ptr<Navigator> navigator_;
  int combination_ = 0;
};

TEST_F(SettingsWalkTest, EveryRowOfEverySettingsPageChangesItsSettingAloneAndKeepsTheFocusAndThePage) {
  for (const PageCase& page : pages()) {
    SCOPED_TRACE(page.name);
    QWidget* shownPage = open(page);
    ASSERT_NE(shownPage, nullptr);
    const std::vector<ListItem*> rows = rowsOf(shownPage);
    QStringList titles;
    for (ListItem* row : rows) titles << rowTitle(row);
    QStringList expected;
    for (const RowCase& c : page.rows) expected << c.title;
    ASSERT_EQ(titles, expected) << "every row of the page is walked";
    ASSERT_TRUE(areaOf(rows.back())->verticalScrollBar()->maximum() > 0 || rows.size() < 8) << "the page scrolls";
    for (const Hand hand : {Hand::mouse, Hand::keyboard}) {
      if (hand == Hand::keyboard) {
        // The keyboard starts at the top of the page.
        areaOf(rowsOf(shownPage).front())->verticalScrollBar()->setValue(0);
        rowsOf(shownPage).front()->setFocus(Qt::TabFocusReason);
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        use(rowsOf(shownPage).at(i), page.rows[i], hand);
        if (HasFatalFailure()) return;
      }
    }
    close();
  }
}

}  // namespace
