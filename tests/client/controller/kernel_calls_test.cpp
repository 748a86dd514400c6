// Every caller of the kernel while no kernel runs (it went away while the
// proxy was off, or while it ran and before its loss was handled). What the
// user asks for (a delay test, the proxies or connections page, a provider's
// or the geo data's update, a profile's preview) brings a kernel up first and
// is done on it; when none can be brought up nothing is sent, the delays,
// groups, providers and connections stay as shown, and the user reads why. A
// read nobody asked for finds no kernel to ask: it keeps what is shown and
// says nothing (the loss is told as such). No request that was not sent reads
// as an empty answer: no emptied list, no time-out, no zero traffic.

#include "controller/scripted_kernel.h"

#include <QDir>
#include <QTest>

#include "cells/cell.h"
#include "controller/controller_listeners.h"
#include "controller/provider_operations.h"
#include "controller/proxy_run.h"
#include "controller/selection.h"
#include "core/event_manager.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "providers/computed_cells.h"
#include "views/connection/connections_view.h"
#include "views/connection/tracker_info_list.h"
#include "views/proxies/common.h"
#include "views/resources/resources_view.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCallGuardMs = 10000;

const QString kWhy = QStringLiteral("The kernel exited before connecting (exit code 1)");

Proxy node(const QString& name) {
  Proxy proxy;
  proxy.name = name;
  proxy.type = QStringLiteral("Shadowsocks");
  return proxy;
}

// The groups the home's node card, the tray and the proxies page show.
std::vector<Group> shownGroups() {
  Group group;
  group.name = QStringLiteral("Proxy");
  group.type = GroupType::Selector;
  group.all = std::vector<Proxy>{node(QStringLiteral("a")), node(QStringLiteral("b"))};
  group.now = QStringLiteral("a");
  return {group};
}

ExternalProvider shownProvider() {
  ExternalProvider provider;
  provider.name = QStringLiteral("rp");
  provider.type = QStringLiteral("Proxy");
  provider.path = QDir(appPath().getProvidersDirPath(QStringLiteral("p1"))).filePath(QStringLiteral("rp.yaml"));
  provider.count = 2;
  provider.vehicleType = QStringLiteral("HTTP");
  return provider;
}

TrackerInfo shownConnection(const QString& id) {
  TrackerInfo info;
  info.id = id;
  return info;
}

QString testUrl() { return appSettingProvider().value().testUrl; }

std::optional<int> delayOf(const QString& name) {
  const auto& map = delayDataSourceProvider().value();
  const auto outer = map.find(testUrl());
  if (outer == map.end()) return std::nullopt;
  const auto inner = outer->second.find(name);
  return inner == outer->second.end() ? std::nullopt : inner->second;
}

enum class Kind {
  // The user asked for it: a kernel is brought up first, or the user reads why not.
  need,
  // Nobody asked for it: no kernel is brought up, and nothing is said.
  quiet,
};

enum class Before {
  // The kernel went away while the proxy was off, and its loss was handled.
  lostWhileOff,
  // The kernel went away while the proxy ran, its loss not handled yet.
  goneWhileRunning,
};

class KernelCalls;

struct KernelCallCase {
  const char* name;
  Kind kind;
  Before before;
  // The kernel method the caller asks.
  ActionMethod method;
  // The caller, as the user's action or the client reaches it, run to its
  // end; what it told the user by its own channel (a failure it ended with),
  // or nothing.
  std::function<QString(KernelCalls&)> call;
  // Why the user reads nothing came of it, with the kernel's reason for not
  // coming up in its place (for needs).
  std::function<QString(const QString& reason)> told;
  // What the caller shows once a kernel came up (for needs).
  std::function<bool(KernelCalls&)> doneOnTheKernel;
};

// Whether the kernel that a need brings up can start.
struct KernelCallRun {
  KernelCallCase call;
  bool kernelComesUp;
};

void PrintTo(const KernelCallRun& r, std::ostream* os) { *os << r.call.name << (r.kernelComesUp ? "/Up" : "/NoKernel"); }

class KernelCalls : public ControllerTest, public ::testing::WithParamInterface<KernelCallRun> {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    cells::listen(&noticeOwner_, queue_.shownMessages(),
                  [this](const std::vector<CommonMessage>&, const std::vector<CommonMessage>& shown) {
                    for (const auto& message : shown) shownNotices_.push_back(message.text);
                  });
    // A kernel brought up answers as one running profile p1 would.
    kernel_.answers[ActionMethod::getProxies] = Json::parse(R"({
      "GLOBAL": {"name":"GLOBAL","type":"Selector","all":["Proxy"]},
      "Proxy": {"name":"Proxy","type":"Selector","all":["a","b"],"now":"a"},
      "a": {"name":"a","type":"Shadowsocks"}, "b": {"name":"b","type":"Shadowsocks"}})");
    kernel_.answers[ActionMethod::getExternalProviders] =
        Json(R"([{"name":"rp","type":"Proxy","count":2,"vehicle-type":"HTTP","update-at":"2024-05-01T10:00:00Z"}])");
    kernel_.answers[ActionMethod::getExternalProvider] = Json("");
    kernel_.answers[ActionMethod::updateExternalProvider] = Json("");
    kernel_.answers[ActionMethod::sideLoadExternalProvider] = Json("");
    kernel_.answers[ActionMethod::updateGeoData] = Json("");
    kernel_.answers[ActionMethod::changeProxy] = Json("");
    kernel_.answers[ActionMethod::getConnections] = Json(
        R"({"connections":[{"id":"k1","upload":5,"download":7,"start":"2024-05-01T10:00:00Z","chains":["DIRECT"],)"
        R"("rule":"MATCH","rulePayload":"","metadata":{"host":"example.com","network":"tcp"}}]})");
    kernel_.answerFor = [](ActionMethod method, const Json& data) -> std::optional<Json> {
      if (method != ActionMethod::asyncTestDelay) return std::nullopt;
      const Json asked = Json::parse(data.get<std::string>());
      return Json(Json{{"name", asked.at("proxy-name")}, {"url", asked.at("test-url")}, {"value", 42}}.dump());
    };
  }

  void TearDown() override {
    listeners_.reset();
    resources_.reset();
    connections_.reset();
    globalState().setAppController(nullptr);
    ControllerTest::TearDown();
  }

 public:
  using ControllerTest::controller;
  using ControllerTest::dialogs;
  using ControllerTest::kernel_;

  // The proxies page open: the user's reads of the groups go to the controller.
  void listen() { listeners_ = std::make_unique<ControllerListeners>(controller(), events_, nullptr); }

  ConnectionsView& connectionsPage() {
    if (!connections_) {
      connections_ = std::make_unique<ConnectionsView>();
      connections_->showConnections({shownConnection(QStringLiteral("c1"))});
    }
    return *connections_;
  }

  GeoDataListItem& geoRow() {
    if (!resources_) {
      resources_ = std::make_unique<ResourcesView>();
      resources_->resize(600, 900);
      resources_->show();
    }
    for (auto* row : resources_->findChildren<GeoDataListItem*>())
      if (row->item().label == QStringLiteral("ASN")) return *row;
    throw std::runtime_error("no ASN row");
  }

  [[nodiscard]] std::vector<QString> shownConnections() {
    std::vector<QString> ids;
    for (const auto& info : connectionsPage().list()->trackerModel()->items()) ids.push_back(info.id);
    return ids;
  }

  // What the user may read about it: the notices and the dialogs shown.
  [[nodiscard]] std::vector<QString> everythingTold(const QString& byTheCaller) {
    std::vector<QString> all = shownNotices_;
    for (const auto& dialog : dialogs) all.push_back(dialog);
    if (!byTheCaller.isEmpty()) all.push_back(byTheCaller);
    const QString stopped = AppLocalizations::current().proxyStateKernelStopped();
    std::erase(all, stopped);
    return all;
  }

  // Every notice shown, in order.
  std::vector<QString> shownNotices_;
  QObject noticeOwner_;
  CoreEventManager events_;
  std::unique_ptr<ControllerListeners> listeners_;
  std::unique_ptr<ConnectionsView> connections_;
  std::unique_ptr<ResourcesView> resources_;
};

// The sentence a caller's failure reads when no kernel came up.
std::function<QString(const QString&)> sentence(const char* key) {
  return [key](const QString& reason) {
    return message_text::ended(message_text::sentence(QString::fromLatin1(key), {reason}));
  };
}

QString thrownBy(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

template <class T>
QString whatItThrew(QCoro::Task<T> task) {
  try {
    awaitTask(std::move(task));
  } catch (...) {
    return thrownBy(std::current_exception());
  }
  return {};
}

const KernelCallCase kCalls[] = {
    {"DelayTestOfAGroup", Kind::need, Before::lostWhileOff, ActionMethod::asyncTestDelay,
     [](KernelCalls&) {
       awaitTask(proxies::delayTest({node(QStringLiteral("a")), node(QStringLiteral("b"))}, std::nullopt));
       return QString();
     },
     sentence("delayTestNotRun"),
     [](KernelCalls&) { return delayOf(QStringLiteral("a")) == 42 && delayOf(QStringLiteral("b")) == 42; }},
    {"DelayTestOfOneNode", Kind::need, Before::lostWhileOff, ActionMethod::asyncTestDelay,
     [](KernelCalls&) {
       awaitTask(proxies::proxyDelayTest(node(QStringLiteral("a")), std::nullopt));
       return QString();
     },
     sentence("delayTestNotRun"), [](KernelCalls&) { return delayOf(QStringLiteral("a")) == 42; }},
    {"ProxiesPageOpened", Kind::need, Before::lostWhileOff, ActionMethod::getProxies,
     [](KernelCalls& test) {
       test.listen();
       const int asked = test.kernel_.count(ActionMethod::getProxies);
       const std::size_t told = test.shownNotices_.size();
       currentPageLabelProvider().set(PageLabel::proxies);
       // The read ends with the kernel's groups, or with the user told why there are none.
       EXPECT_TRUE(QTest::qWaitFor(
           [&] {
             return test.kernel_.count(ActionMethod::getProxies) > asked || test.shownNotices_.size() > told ||
                    groupsProvider().value() != shownGroups();
           },
           kCallGuardMs));
       EXPECT_TRUE(QTest::qWaitFor(
           [] { return !debouncer().isPending(FunctionTag::updateGroups) && !globalState().appState.loading; },
           kCallGuardMs));
       return QString();
     },
     sentence("groupsNotRead"), [](KernelCalls&) { return groupsProvider().value().size() == 1; }},
    {"ProvidersUpdated", Kind::need, Before::lostWhileOff, ActionMethod::updateExternalProvider,
     [](KernelCalls& test) { return awaitTask(provider_ops::updateAll(test.controller())).join(QString()); },
     sentence("providersNotUpdated"),
     [](KernelCalls& test) { return test.kernel_.count(ActionMethod::updateExternalProvider) == 1; }},
    {"ProviderUpdated", Kind::need, Before::lostWhileOff, ActionMethod::updateExternalProvider,
     [](KernelCalls& test) { return whatItThrew(provider_ops::updateOne(test.controller(), QStringLiteral("rp"))); },
     sentence("providersNotUpdated"),
     [](KernelCalls& test) { return test.kernel_.count(ActionMethod::updateExternalProvider) == 1; }},
    {"ProviderFileLoaded", Kind::need, Before::lostWhileOff, ActionMethod::sideLoadExternalProvider,
     [](KernelCalls& test) {
       return whatItThrew(provider_ops::sideLoad(test.controller(), shownProvider(), QByteArray("proxies: []\n")));
     },
     sentence("providersNotUpdated"),
     [](KernelCalls& test) { return test.kernel_.count(ActionMethod::sideLoadExternalProvider) == 1; }},
    {"GeoDataUpdated", Kind::need, Before::lostWhileOff, ActionMethod::updateGeoData,
     [](KernelCalls& test) {
       awaitTask(test.geoRow().handleUpdate());
       return QString();
     },
     [](const QString& reason) {
       return AppLocalizations::current().tip() + QStringLiteral(": ") + sentence("geoDataNotUpdated")(reason);
     },
     [](KernelCalls& test) { return test.dialogs.empty(); }},
    {"ConnectionsPageOpened", Kind::need, Before::lostWhileOff, ActionMethod::getConnections,
     [](KernelCalls& test) {
       awaitTask(test.connectionsPage().updateConnections());
       return QString();
     },
     sentence("connectionsNotRead"),
     [](KernelCalls& test) { return test.shownConnections() == std::vector<QString>{QStringLiteral("k1")}; }},
    {"ProfilePreviewed", Kind::need, Before::lostWhileOff, ActionMethod::getConfig,
     [](KernelCalls& test) {
       awaitTask(test.controller().getConfigMap(QStringLiteral("p1")));
       return QString();
     },
     [](const QString& reason) { return AppLocalizations::current().profilePreviewNotMade(reason); },
     [](KernelCalls& test) { return test.kernel_.count(ActionMethod::getConfig) >= 1; }},
    // Reads nobody asked for: the ones a set-up, a choice or the update loop make.
    {"GroupsRead", Kind::quiet, Before::lostWhileOff, ActionMethod::getProxies,
     [](KernelCalls& test) {
       awaitTask(test.controller().updateGroups());
       return QString();
     },
     {}, {}},
    {"ProvidersRead", Kind::quiet, Before::lostWhileOff, ActionMethod::getExternalProviders,
     [](KernelCalls& test) { return whatItThrew(test.controller().updateProviders()); }, {}, {}},
    {"ChoiceSent", Kind::quiet, Before::lostWhileOff, ActionMethod::changeProxy,
     [](KernelCalls& test) {
       awaitTask(SelectionOperations(test.controller()).changeProxy(QStringLiteral("Proxy"), QStringLiteral("b")));
       return QString();
     },
     {}, {}},
    {"TrafficRead", Kind::quiet, Before::goneWhileRunning, ActionMethod::getTraffic,
     [](KernelCalls& test) {
       awaitTask(test.controller().updateTraffic());
       return QString();
     },
     {}, {}},
};

std::vector<KernelCallRun> runs() {
  std::vector<KernelCallRun> all;
  for (const auto& call : kCalls) {
    all.push_back({call, false});
    if (call.kind == Kind::need) all.push_back({call, true});
  }
  return all;
}

TEST_P(KernelCalls, ANeedBringsTheKernelUpOrKeepsWhatIsShownAndSaysWhy) {
  const KernelCallCase& c = GetParam().call;
  const bool comesUp = GetParam().kernelComesUp;
  auto& ctl = controller();
  globalState().setAppController(&ctl);
  if (c.before == Before::lostWhileOff) {
    lostWhileOff();
    if (HasFatalFailure()) return;
  } else {
    kernel_.silentWhileDown = true;
    running();
    if (HasFatalFailure()) return;
    // Gone; the end of its connection is not handled yet.
    kernel_.connected = false;
  }
  if (!comesUp) kernel_.startError = kWhy;

  // What the screens show now.
  groupsProvider().set(shownGroups());
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("a"), testUrl(), 120});
  providersProvider().set({shownProvider()});
  trafficsProvider().addTraffic(Traffic{3, 4});
  totalTrafficProvider().set(Traffic{30, 40});
  const auto traffics = trafficsProvider().value().list();
  SelectionOperations(ctl).updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("b"));
  if (c.method == ActionMethod::getConnections) connectionsPage();
  const int preloads = kernel_.preloads;
  const int asked = kernel_.count(c.method);

  const QString byTheCaller = c.call(*this);
  const auto told = everythingTold(byTheCaller);

  if (c.kind == Kind::need && comesUp) {
    EXPECT_EQ(kernel_.preloads, preloads + 1) << "no kernel was brought up";
    EXPECT_GT(kernel_.count(c.method), asked) << "the need did not reach the kernel";
    EXPECT_TRUE(c.doneOnTheKernel(*this)) << "what the kernel answered is not shown";
    for (const auto& text : told) ADD_FAILURE() << "told: " << text.toStdString();
    return;
  }

  EXPECT_EQ(kernel_.count(c.method), asked) << "a request went to no kernel";
  if (c.kind == Kind::need) {
    EXPECT_EQ(kernel_.preloads, preloads + 1) << "the need did not try to bring a kernel up";
    const QString expected = c.told(StartFailure{StartStep::kernel, kWhy}.reason());
    EXPECT_NE(std::find(told.begin(), told.end(), expected), told.end())
        << "not told why: " << expected.toStdString() << "\n told: "
        << (told.empty() ? std::string("nothing") : told.front().toStdString());
  } else {
    EXPECT_EQ(kernel_.preloads, preloads) << "a read nobody asked for brought a kernel up";
    for (const auto& text : told) ADD_FAILURE() << "told: " << text.toStdString();
  }
  // Everything shown stays as it was.
  EXPECT_EQ(groupsProvider().value(), shownGroups()) << "the groups went with a request never sent";
  EXPECT_EQ(delayOf(QStringLiteral("a")), 120) << "a delay changed for a test never sent";
  EXPECT_EQ(delayOf(QStringLiteral("b")), std::nullopt) << "a delay changed for a test never sent";
  EXPECT_EQ(providersProvider().value(), std::vector<ExternalProvider>{shownProvider()}) << "the providers changed";
  EXPECT_EQ(trafficsProvider().value().list(), traffics) << "a figure was drawn for no answer";
  EXPECT_EQ(totalTrafficProvider().value(), (Traffic{30, 40}));
  EXPECT_EQ(cells::read(getSelectedProxyNameProvider()(QStringLiteral("Proxy"))), QStringLiteral("b"))
      << "the choice went with a request never sent";
  if (connections_) {
    EXPECT_EQ(shownConnections(), std::vector<QString>{QStringLiteral("c1")}) << "the connections went";
  }
}

// The kernel's log stream is switched on for each kernel that comes up with
// the log option on: a kernel pushes no log until it is asked, and none was
// asked while none ran.
TEST_F(ControllerTest, EachKernelThatComesUpIsAskedForItsLogStream) {
  auto& ctl = controller();
  CoreEventManager events;
  appSettingProvider().update([](AppSettingProps props) {
    props.openLogs = true;
    return props;
  });
  lostWhileOff();
  if (HasFatalFailure()) return;
  const ControllerListeners listeners(ctl, events, nullptr);
  const int asked = kernel_.count(ActionMethod::startLog);
  awaitTask(ctl.updateStatus(true));
  ASSERT_EQ(ctl.runState(), ProxyRunState::running);
  EXPECT_TRUE(QTest::qWaitFor([&] { return kernel_.count(ActionMethod::startLog) > asked; }, kCallGuardMs))
      << "the kernel brought up was never asked for its logs";
}

INSTANTIATE_TEST_SUITE_P(NoKernel, KernelCalls, ::testing::ValuesIn(runs()),
                         [](const auto& info) {
                           return std::string(info.param.call.name) + (info.param.kernelComesUp ? "Up" : "");
                         });

}  // namespace
