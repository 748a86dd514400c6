/*
 * Tests the tray menu first as data and then as a live menu. TrayMenu::build turns a TrayState
 * plus the TrayActions callbacks into a list of items, which shape() flattens into strings so that
 * a whole menu can be compared at once. The SystemTray tests go on to trigger or click the QMenu
 * made by update(), with callbacks that either record the calls or change the state and update the
 * tray again. The last tests cover the icon and a platform without a tray.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QTest>
#include <memory>

#include "manager/tray_manager.h"
#include "providers/state_fixture.h"

namespace {

using Type = TrayMenuItem::Type;

// "n:Show", "c+:Stop", "-", "s:GLOBAL[a,b*]"
QStringList shape(const std::vector<TrayMenuItem>& items) {
  QStringList out;
  for (const auto& item : items) {
    switch (item.type) {
      case Type::separator: out << QStringLiteral("-"); break;
      case Type::normal: out << QStringLiteral("n:") + item.label; break;
      // The leading QStringLiteral makes the whole chain QString concatenation, as two bare
      // literals cannot be added. A checked item labelled Stop gives "c+:Stop", an unchecked one
      // "c:Stop".
      case Type::checkbox: out << QStringLiteral("c") + (item.checked ? "+" : "") + ":" + item.label; break;
      case Type::submenu: {
        QStringList members;
        // Only the label and the mark of a member are compared, not its type.
        for (const auto& m : item.submenu) members << m.label + (m.checked ? "*" : "");
        out << QStringLiteral("s:") + item.label + "[" + members.join(",") + "]";
        break;
      }
    }
  }
  return out;
}

class TrayMenuTest : public StateTest {};

// Sets nothing but names; every other field of the group and its proxies keeps its default.
Group selector(const QString& name, std::vector<QString> proxies) {
  Group g;
  g.name = name;
  for (auto& p : proxies) {
    Proxy proxy;
    proxy.name = p;
    g.all.push_back(proxy);
  }
  return g;
}

TEST_F(TrayMenuTest, MenuFollowsTheStateItemByItem) {
  struct Case {
    const char* what;
    TrayState state;
    std::map<QString, QString> selected;
    QStringList expected;
  };
  // Everything but the mode keeps its default here, so the expected list also pins the defaults:
  // not started and no auto launch.
  TrayState stopped;
  stopped.mode = Mode::global;
  TrayState running;
  running.isStart = true;
  running.tunEnable = true;
  running.autoLaunch = true;
  // The mode is left at its default, which the expected list shows as Rule. H is given a selection
  // that names none of its members, so "s:H[x]" carries no mark, while G marks b.
  running.groups = {selector("G", {"a", "b"}), selector("H", {"x"})};
  const std::vector<Case> cases = {
      {"stopped, no groups: no TUN entries and one separator after the modes",
       stopped,
       {},
       {"n:Show", "c:Start", "-", "c:Rule", "c+:Global", "c:Direct", "-", "c:Auto launch", "n:Copying environment variables",
        "-", "n:Exit"}},
      {"running with groups: submenus, their separator, TUN and system proxy",
       running,
       {{"G", "b"}, {"H", "not-a-member"}},
       {"n:Show", "c+:Stop", "-", "c+:Rule", "c:Global", "c:Direct", "-", "s:G[a,b*]", "s:H[x]", "-", "c+:TUN",
        "c:System proxy", "-", "c+:Auto launch", "n:Copying environment variables", "-", "n:Exit"}},
  };
  for (const auto& c : cases) {
    TrayActions actions;
    // A group missing from the map answers nullopt, which is different from answering with a name
    // that is not in the group.
    actions.selectedProxy = [&](const QString& g) -> std::optional<QString> {
      const auto it = c.selected.find(g);
      if (it == c.selected.end()) return std::nullopt;
      return it->second;
    };
    // Joined into one string, a mismatch prints the full menu, expected against actual.
    EXPECT_EQ(shape(TrayMenu::build(c.state, actions)).join(" | "), c.expected.join(" | ")) << c.what;
  }
}

TEST_F(TrayMenuTest, EnvironmentCommandIsExact) {
  // The inner quotes are part of the command, which is a PowerShell assignment to an environment
  // variable.
  EXPECT_EQ(TrayMenu::envCommand(7890), QStringLiteral("$env:all_proxy=\"http://127.0.0.1:7890\""));
}

TEST_F(TrayMenuTest, ActionsResumePaintingFirstAndPaintBrieflyAfterAnyClick) {
  // All the callbacks append to this one list, so comparing it checks their order as well as their
  // arguments.
  QStringList calls;
  TrayActions actions;
  actions.renderResume = [&] { calls << "resume"; };
  actions.renderActive = [&] { calls << "active"; };
  actions.selectProxy = [&](const QString& g, const QString& p) { calls << "select " + g + "/" + p; };
  actions.changeMode = [&](Mode m) { calls << QStringLiteral("mode %1").arg(static_cast<int>(m)); };
  actions.copy = [&](const QString& text) { calls << "copy " + text; };
  SystemTray tray(actions);
  TrayState state;
  state.port = 7890;
  state.groups = {selector("G", {"a", "b"})};
  (void)tray.update(state);
  ASSERT_NE(tray.menu(), nullptr);
  EXPECT_EQ(tray.rebuildCount(), 1);

  auto find = [&](QMenu* menu, const QString& text) -> QAction* {
    for (auto* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  QAction* group = find(tray.menu(), "G");
  ASSERT_TRUE(group && group->menu());
  // trigger() runs the connected handlers before it returns, so the calls can be checked on the
  // next line without an event loop.
  find(group->menu(), "b")->trigger();
  EXPECT_EQ(calls, QStringList({"resume", "select G/b", "active"}));
  calls.clear();
  QAction* direct = find(tray.menu(), "Direct");
  direct->trigger();
  EXPECT_EQ(calls, QStringList({"resume", "mode 2", "active"}));
  // changeMode only records here, so the state still has its old mode. Qt toggles a checkable
  // action when it is triggered, and that toggle must not be left showing.
  EXPECT_FALSE(direct->isChecked()) << "the mark waits for the state";
  (void)tray.update([&] {
    // Works on a copy that differs only in the mode, so the port stays 7890 for the copy command
    // below.
    TrayState next = state;
    next.mode = Mode::direct;
    return next;
  }());
  // Looked up again because update() may have replaced the menu, which would leave `direct`
  // pointing at a deleted action.
  EXPECT_TRUE(find(tray.menu(), "Direct")->isChecked());
  calls.clear();
  find(tray.menu(), "Copying environment variables")->trigger();
  // Copying calls no resume, unlike the proxy and mode items: the text is copied, then active
  // follows.
  EXPECT_EQ(calls, QStringList({"copy $env:all_proxy=\"http://127.0.0.1:7890\"", "active"}));
}

// Searches the menu's own actions only, not those inside its submenus, and returns null when no
// text matches.
QAction* findAction(QMenu* menu, const QString& text) {
  for (auto* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// Clicks `text` in an open `menu` as the pointer does (press, release).
void clickItem(QMenu* menu, const QString& text) {
  QAction* action = findAction(menu, text);
  ASSERT_NE(action, nullptr) << text.toStdString();
  // The geometry is in the menu's own coordinates, as QTest expects for a widget. The menu has to
  // be popped up first so that its items are laid out.
  const QPoint at = menu->actionGeometry(action).center();
  QTest::mousePress(menu, Qt::LeftButton, {}, at);
  QTest::mouseRelease(menu, Qt::LeftButton, {}, at);
}

// An item whose action changes what the tray shows: the controller rebuilds the
// tray from inside the click. The clicked menu (and, for a proxy, the menu that
// opened its submenu) must outlive the click; the new menu follows once it has
// returned. Before, the menus were freed under the click (heap corruption).
TEST_F(TrayMenuTest, AClickThatChangesTheTrayRebuildsTheMenuAfterTheClick) {
  struct Case {
    const char* what;
    // Empty when the item sits in the top menu itself.
    QString submenu;
    QString item;
    QString checkedAfter;
  };
  const std::vector<Case> cases = {
      {"a mode, in the menu itself", {}, QStringLiteral("Direct"), QStringLiteral("Direct")},
      {"a proxy, in a group's submenu", QStringLiteral("G"), QStringLiteral("b"), QStringLiteral("b")},
  };
  for (const auto& c : cases) {
    // Declared before the callbacks, which capture it by reference, and filled after them, because
    // the constructor takes the finished actions.
    std::unique_ptr<SystemTray> tray;
    TrayState state;
    state.groups = {selector("G", {"a", "b"})};
    QString selected = QStringLiteral("a");
    TrayActions actions;
    // As the controller's tray listener does: the state changes, the tray is updated at once.
    actions.changeMode = [&](Mode mode) {
      // The state has to change before update() reads it, or the rebuilt menu would still mark the
      // old mode.
      state.mode = mode;
      (void)tray->update(state);
    };
    actions.selectProxy = [&](const QString&, const QString& proxy) {
      selected = proxy;
      (void)tray->update(state);
    };
    actions.selectedProxy = [&](const QString&) -> std::optional<QString> { return selected; };
    tray = std::make_unique<SystemTray>(actions);
    (void)tray->update(state);

    QMenu* top = tray->menu();
    // QPointer turns null when the menu is deleted, which is how the end of the replaced menu is
    // seen below.
    const QPointer<QMenu> old(top);
    // popup() returns at once, where exec() would block the test in a loop of its own.
    top->popup(QPoint(0, 0));
    QMenu* menu = top;
    if (!c.submenu.isEmpty()) {
      menu = findAction(top, c.submenu)->menu();
      menu->popup(QPoint(0, 0));
    }
    clickItem(menu, c.item);
    // The 1 comes from the first update() above. The click has already called update() again
    // through the callback, yet the count must not have moved.
    EXPECT_EQ(tray->rebuildCount(), 1) << c.what << ": nothing is replaced inside the click";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray->rebuildCount() == 2; }, 5000))
        << c.what << ": the menu is rebuilt once after the click, count " << tray->rebuildCount();
    // Both menus are fetched anew, since the ones clicked belong to the replaced tree.
    QMenu* now = tray->menu();
    if (!c.submenu.isEmpty()) now = findAction(now, c.submenu)->menu();
    EXPECT_TRUE(findAction(now, c.checkedAfter)->isChecked()) << c.what;
    // The replaced menu goes once the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, 5000))
        << c.what << ": the replaced menu is deleted";
  }
}

TEST_F(TrayMenuTest, TheTrayShowsTheClientsOwnIcon) {
  // Not the desktop's icon theme (which may have no such icon) nor the window's.
  const QString theme = QIcon::themeName();
  // The made-up theme is in force only while the tray is constructed. The theme name is shared by
  // the whole process, so it is put back straight away for the other tests.
  QIcon::setThemeName(QStringLiteral("no-such-theme"));
  SystemTray tray({});
  QIcon::setThemeName(theme);
  const QIcon& icon = tray.icon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 32}) {
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // The centre pixel must be nearly opaque (alpha runs to 255); a pixmap of the right size could
    // still be empty.
    EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << size << " px: the icon is painted, not blank";
  }
  // Each size a tray or title bar asks for is the picture drawn at that size
  // (drawn when first asked for); a size between two is the larger one scaled down.
  QSvgRenderer svg(QStringLiteral(":/assets/images/icon.svg"));
  const QList<QSize> offered = icon.availableSizes();
  EXPECT_EQ(offered.size(), 9);
  for (const QSize& size : offered) {
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the picture is drawn over it.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    // Both sides are brought to the same premultiplied format, so that the comparison is about the
    // pixels and not about how they are stored.
    EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn)
        << size.width();
  }
  EXPECT_EQ(icon.pixmap(30, 30).toImage(), icon.pixmap(32, 32).scaled(30, 30, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation).toImage());
}

TEST_F(TrayMenuTest, TraylessDesktopStillBuildsWithoutErrors) {
  // The offscreen platform has no tray: the menu is still built, nothing is shown.
  SystemTray tray({});
  EXPECT_FALSE(tray.available());
  TrayState state;
  (void)tray.update(state);
  (void)tray.update(state);
  // The second update has the same state and still counts, so an unchanged state is not skipped.
  // With no click in progress the count rises at once.
  EXPECT_EQ(tray.rebuildCount(), 2);
}

}  // namespace
