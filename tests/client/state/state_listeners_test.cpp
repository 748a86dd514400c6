/*
 * Checks which follow-up operations start when a setting or a piece of state changes. Every hook
 * is replaced by a counter in fired, and the proxy hook also keeps the states it was given. A test
 * creates the listeners, usually clears what their creation counted, makes a change and compares
 * the counts; comparing the whole map catches an extra operation as well as a missing one. The
 * listeners work only while the object returned by listen() is alive.
 */
#include <gtest/gtest.h>

#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "controller/state_listeners.h"

namespace {

class StateListenersTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    Profile p;
    p.id = QStringLiteral("p");
    Profile q;
    q.id = QStringLiteral("q");
    // Written straight into the configuration before any listeners exist, so nothing fires for it.
    // The second profile gives the tests one to switch to.
    globalState().config.profiles = {p, q};
    globalState().config.currentProfileId = QStringLiteral("p");
    // Leaves out the network detection card, so creating the listeners starts no IP check.
    globalState().config.appSetting.dashboardWidgets = {DashboardWidget::trafficUsage};
  }

  std::unique_ptr<StateListeners> listen(bool deferStart = false) {
    StateHooks hooks;
    // An entry is created by the first call, so a name missing from fired means that the hook was
    // not called at all.
    const auto count = [this](const char* name) { return [this, name] { ++fired[name]; }; };
    hooks.savePreferencesDebounce = count("save");
    hooks.handleChangeProfile = count("changeProfile");
    hooks.updateKarvoConfigDebounce = count("updateConfig");
    hooks.setupKarvoConfigDebounce = count("setup");
    hooks.applySystemProxy = [this](const ProxyState& s) {
      ++fired["systemProxy"];
      proxyStates.push_back(s);
    };
    hooks.updateGroupsDebounce = count("groups");
    hooks.startIpCheck = count("ipCheck");
    hooks.updateTray = count("tray");
    return std::make_unique<StateListeners>(std::move(hooks), deferStart);
  }

  std::map<std::string, int> fired;
  std::vector<ProxyState> proxyStates;
};

TEST_F(StateListenersTest, TheSystemProxyIsClearedOnceAtStartUp) {
  const auto listeners = listen();
  EXPECT_EQ(fired, (std::map<std::string, int>{{"systemProxy", 1}}));
  ASSERT_EQ(proxyStates.size(), 1U);
  EXPECT_FALSE(proxyStates[0].isStart);
}

// A deferred start clears the system proxy once, when asked; a proxy change
// before that applies the new state and leaves nothing to make up.
TEST_F(StateListenersTest, ADeferredStartAppliesTheProxyStateOnceWhenAsked) {
  auto listeners = listen(true);
  EXPECT_TRUE(fired.empty());
  listeners->runDeferredStart();
  // The second call must find nothing left to do.
  listeners->runDeferredStart();
  EXPECT_EQ(fired, (std::map<std::string, int>{{"systemProxy", 1}}));
  ASSERT_EQ(proxyStates.size(), 1U);
  EXPECT_FALSE(proxyStates[0].isStart);

  // Destroyed first on purpose: plain assignment would build the new listeners while the old ones
  // still listen, and both would count.
  listeners.reset();
  listeners = listen(true);
  fired.clear();
  proxyStates.clear();
  // This change applies the proxy state itself and cancels the deferred call, so the count below
  // is 1 and not 2.
  proxyRunStateProvider().set(ProxyRunState::running);
  listeners->runDeferredStart();
  // Only this entry is compared, because a running proxy also updates the tray.
  EXPECT_EQ(fired["systemProxy"], 1);
  ASSERT_EQ(proxyStates.size(), 1U);
  EXPECT_TRUE(proxyStates[0].isStart);

  // Without deferral the start-up call was made already.
  listeners.reset();
  listeners = listen();
  fired.clear();
  listeners->runDeferredStart();
  EXPECT_TRUE(fired.empty());
}

// Each change sets off exactly the operations that carry it on.
TEST_F(StateListenersTest, EachChangeSetsOffItsOperations) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::map<std::string, int> expected;
  };
  // Wraps an edit of the patch configuration in a function, so that the change is made when its
  // case runs and not while the table is built.
  const auto patch = [](auto edit) {
    return [edit] {
      patchKarvoConfigProvider().update([edit](KarvoConfig c) {
        edit(c);
        return c;
      });
    };
  };
  // Changes to stored settings include "save"; the running state, the open page and the two
  // counters do not. The mixed port sets off the most, since the kernel, the tray and the system
  // proxy all depend on it.
  const std::vector<Case> cases{
      {"another profile", [] { currentProfileIdProvider().set(QStringLiteral("q")); },
       {{"save", 1}, {"changeProfile", 1}}},
      {"the override kind",
       [] {
         profilesProvider().updateProfile(QStringLiteral("p"), [](Profile p) {
           p.overwrite.type = OverwriteType::script;
           return p;
         });
       },
       {{"save", 1}, {"setup", 1}}},
      {"a global rule", [] { rulesProvider().set({Rule{QStringLiteral("r"), QStringLiteral("DOMAIN,x,DIRECT")}}); },
       {{"save", 1}, {"setup", 1}}},
      {"a set-up-only patch field", patch([](KarvoConfig& c) { c.socksPort = 1080; }), {{"save", 1}, {"setup", 1}}},
      {"the geo data URLs", patch([](KarvoConfig& c) { c.geoXUrl.mmdb = QStringLiteral("https://x.test/a"); }),
       {{"save", 1}, {"setup", 1}}},
      {"a live kernel setting", patch([](KarvoConfig& c) { c.logLevel = LogLevel::debug; }),
       {{"save", 1}, {"updateConfig", 1}}},
      {"the mode", patch([](KarvoConfig& c) { c.mode = Mode::global; }),
       {{"save", 1}, {"updateConfig", 1}, {"tray", 1}}},
      {"the mixed port", patch([](KarvoConfig& c) { c.mixedPort = 7000; }),
       {{"save", 1}, {"updateConfig", 1}, {"tray", 1}, {"systemProxy", 1}}},
      {"DNS under override", [] { overrideDnsProvider().set(true); }, {{"save", 1}, {"changeProfile", 1}}},
      {"the proxy runs", [] { proxyRunStateProvider().set(ProxyRunState::running); }, {{"tray", 1}, {"systemProxy", 1}}},
      {"the proxies page", [] { currentPageLabelProvider().set(PageLabel::proxies); }, {{"groups", 1}}},
      {"a re-sort", [] { sortNumProvider().add(); }, {{"groups", 1}}},
      {"an IP re-check without the card", [] { checkIpNumProvider().add(); }, {}},
      {"a theme setting",
       [] {
         themeSettingProvider().updateState([](ThemeProps t) {
           t.pureBlack = true;
           return t;
         });
       },
       {{"save", 1}}},
  };
  for (const auto& c : cases) {
    // Resets the configuration for each case, as the changes would otherwise pile up. The
    // listeners of the previous case are already gone.
    SetUp();
    fired.clear();
    const auto listeners = listen();
    // Drops the system proxy call that creating the listeners makes.
    fired.clear();
    c.change();
    EXPECT_EQ(fired, c.expected) << c.what;
  }
}

TEST_F(StateListenersTest, TheIpCheckStartsAtOnceAndOnChangesWhileItsCardShows) {
  // The card has to be there before the listeners are created, as the first check starts with
  // them.
  globalState().config.appSetting.dashboardWidgets = {DashboardWidget::networkDetection};
  const auto listeners = listen();
  EXPECT_EQ(fired["ipCheck"], 1);
  checkIpNumProvider().add();
  EXPECT_EQ(fired["ipCheck"], 2);
}

TEST_F(StateListenersTest, NothingFiresOnceTheListenersAreGone) {
  // Created and destroyed at once, which must undo every subscription.
  listen().reset();
  fired.clear();
  currentProfileIdProvider().set(QStringLiteral("q"));
  EXPECT_TRUE(fired.empty());
  // The derived cell is released too, so nothing keeps recomputing it.
  EXPECT_FALSE(configStateProvider().isMounted());
}

}  // namespace
