#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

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
      case Type::checkbox: out << QStringLiteral("c") + (item.checked ? "+" : "") + ":" + item.label; break;
      case Type::submenu: {
        QStringList members;
        for (const auto& m : item.submenu) members << m.label + (m.checked ? "*" : "");
        out << QStringLiteral("s:") + item.label + "[" + members.join(",") + "]";
        break;
      }
    }
  }
  return out;
}

class TrayMenuTest : public StateTest {};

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
  TrayState stopped;
  stopped.mode = Mode::global;
  TrayState running;
  running.isStart = true;
  running.tunEnable = true;
  running.autoLaunch = true;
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
    actions.selectedProxy = [&](const QString& g) -> std::optional<QString> {
      const auto it = c.selected.find(g);
      if (it == c.selected.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(shape(TrayMenu::build(c.state, actions)).join(" | "), c.expected.join(" | ")) << c.what;
  }
}

TEST_F(TrayMenuTest, EnvironmentCommandIsExact) {
  EXPECT_EQ(TrayMenu::envCommand(7890), QStringLiteral("$env:all_proxy=\"http://127.0.0.1:7890\""));
}

TEST_F(TrayMenuTest, ActionsResumePaintingFirstAndPaintBrieflyAfterAnyClick) {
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
  find(group->menu(), "b")->trigger();
  EXPECT_EQ(calls, QStringList({"resume", "select G/b", "active"}));
  calls.clear();
  QAction* direct = find(tray.menu(), "Direct");
  direct->trigger();
  EXPECT_EQ(calls, QStringList({"resume", "mode 2", "active"}));
  EXPECT_FALSE(direct->isChecked()) << "the mark waits for the state";
  (void)tray.update([&] {
    TrayState next = state;
    next.mode = Mode::direct;
    return next;
  }());
  EXPECT_TRUE(find(tray.menu(), "Direct")->isChecked());
  calls.clear();
  find(tray.menu(), "Copying environment variables")->trigger();
  EXPECT_EQ(calls, QStringList({"copy $env:all_proxy=\"http://127.0.0.1:7890\"", "active"}));
}

TEST_F(TrayMenuTest, TraylessDesktopStillBuildsWithoutErrors) {
  // The offscreen platform has no tray: the menu is still built, nothing is shown.
  SystemTray tray({});
  EXPECT_FALSE(tray.available());
  TrayState state;
  (void)tray.update(state);
  (void)tray.update(state);
  EXPECT_EQ(tray.rebuildCount(), 2);
}

}  // namespace
