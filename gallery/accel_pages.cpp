// Gallery pages of the account screens: the gate's loading, error and update
// screens, the sign-in page with its checks and banner, the registration page
// with a domain whitelist, the password reset page after a success, the
// human-verification dialog, and the account home with the stand-in panel's
// demo data and its popup notice (also with its banner arriving late).

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <utility>

#include "account/accel_module.h"
#include "account_views/home/home_view.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/forgot_password_page.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/login_page.h"
#include "account_widgets/recaptcha_dialog.h"
#include "account_widgets/register_page.h"
#include "account_widgets/sidebar.h"
#include "account_widgets/splash_page.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/url_launcher.h"
#include "gallery.h"
#include "models/profile.h"
#include "state/proxy_run_state.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/proxies/proxies_view.h"
#include "views/tools/tool_pages.h"
#include "views/tools/tools_view.h"
#include "widgets/icons/network_picture.h"
#include "widgets/layout/builder.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/popup/common_popup.h"

namespace {

constexpr QSize kPhone{480, 860};
constexpr QSize kDesktop{900, 760};
constexpr QSize kNarrowPhone{360, 780};
constexpr long long kDay = 86400;

ApiResponse answer(Json data) { return ApiResponse{true, std::move(data), std::nullopt, 200}; }

// Form steps that answer as the stand-in panel does, without a network.
AuthFormSteps formSteps(SiteSettings settings) {
  AuthFormSteps steps;
  steps.login = [](QString, QString) -> QCoro::Task<ApiResponse> {
    co_return ApiResponse{false, nullptr, QStringLiteral("邮箱或密码错误"), 422};
  };
  steps.registerAccount = [](QString, QString, std::optional<QString>, QString,
                             std::optional<QString>) -> QCoro::Task<ApiResponse> { co_return answer(true); };
  steps.sendEmailVerify = [](QString, std::optional<QString>, bool) -> QCoro::Task<ApiResponse> {
    co_return answer(true);
  };
  steps.resetPassword = [](QString, QString, QString) -> QCoro::Task<ApiResponse> { co_return answer(true); };
  steps.fetchSiteConfig = []() -> QCoro::Task<bool> { co_return true; };
  steps.siteSettings = [settings] { return settings; };
  steps.verify = [](QString) -> QCoro::Task<RecaptchaResult> { co_return RecaptchaResult::cancelled(); };
  steps.showSent = [](const QString&) {};
  return steps;
}

SiteSettings plainSite() {
  SiteSettings settings;
  settings.loaded = true;
  return settings;
}

SiteSettings whitelistSite() {
  SiteSettings settings = plainSite();
  settings.whitelist = {QStringLiteral("gmail.com"), QStringLiteral("qq.com")};
  settings.inviteForce = true;
  return settings;
}

// The gate's loads: `config` false leaves the error screen, a forced update the update screen.
SplashGateSteps gateSteps(bool config, bool forced, bool hang = false) {
  SplashGateSteps steps;
  steps.fetchConfig = [config, hang]() -> QCoro::Task<bool> {
    if (hang) {
      static Completer<bool> never;
      co_return co_await never.future();
    }
    co_return config;
  };
  steps.loadAuth = []() -> QCoro::Task<> { co_return; };
  steps.loadVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("0.1.0"); };
  steps.checkForUpdate = [forced](const QString&) -> std::optional<UpdateCheckResult> {
    if (!forced) return std::nullopt;
    UpdateCheckResult result;
    result.hasUpdate = true;
    result.forced = true;
    result.version = QStringLiteral("1.2.0");
    result.notes = QStringLiteral("修复了节点切换后偶尔断开的问题\n新增流量明细图表");
    result.downloadUrl = QStringLiteral("https://example.com/download");
    return result;
  };
  steps.isLoggedIn = [] { return false; };
  steps.checkLogin = []() -> QCoro::Task<SessionCheck> { co_return SessionCheck::valid; };
  steps.logout = []() -> QCoro::Task<> { co_return; };
  steps.importSubscription = []() -> QCoro::Task<bool> { co_return false; };
  return steps;
}

QWidget* gate(bool config, bool forced, bool hang = false) {
  return new AccelSplashPage([] { return new QWidget; }, gateSteps(config, forced, hang), formSteps(plainSite()));
}

Json notices(int count) {
  Json list = Json::array();
  const char* titles[] = {"系统维护通知：本周六凌晨 2:00-4:00 进行线路升级", "新年优惠：专业版套餐限时九折",
                          "客户端 1.2 版已发布"};
  for (int i = 0; i < count; ++i) {
    list.push_back(Json{{"id", i + 1},
                        {"title", titles[i % 3]},
                        {"content", "<p>尊敬的用户：</p><p>为提升服务质量，我们将于本周六凌晨进行<b>线路升级</b>，"
                                    "期间部分节点可能短暂不可用。详情见 <a href=\"https://example.com\">公告页</a>。</p>"},
                        {"img_url", i == 0 ? Json("https://i.lumvik.test/notice-banner.png") : Json(nullptr)},
                        {"tags", Json::array({i == 0 ? "弹窗" : "公告"})},
                        {"show", 1}});
  }
  return list;
}

// The popup notice's picture: a wide banner, cropped to the dialog's shape.
QByteArray noticeBannerPng() {
  QImage image(960, 360, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient fill(0, 0, image.width(), image.height());
  fill.setColorAt(0, QColor(0x1e, 0x3a, 0x8a));
  fill.setColorAt(1, QColor(0x3b, 0x82, 0xf6));
  painter.fillRect(image.rect(), fill);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(72);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("线路升级"));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The home's popup notice waits on these; only the popup's own page moves them on,
// so no other picture depends on how long a render takes.
ManualTimers& homePopupTimers() {
  static ManualTimers timers;
  return timers;
}

enum class PlanAnswer { plan, none, failed, slow };

// The plan of a slow panel: it never answers within the picture.
Completer<void>& slowPlan() {
  static Completer<void> never;
  return never;
}

// Whose subscription the current profile holds: the account's own, or
// another account's while this account's import failed or still runs.
enum class NodesAnswer { own, failed, syncing };

AccelHomeSteps homeSteps(int noticeCount, PlanAnswer plan, NodesAnswer nodes = NodesAnswer::own) {
  AccelHomeSteps steps;
  steps.timers = &homePopupTimers();
  const long long now = 1'800'000'000;
  steps.now = [now] { return now; };
  steps.getUserInfo = []() -> QCoro::Task<ApiResponse> { co_return answer(Json::object()); };
  steps.getSubscribe = [now, plan]() -> QCoro::Task<ApiResponse> {
    if (plan == PlanAnswer::slow) {
      const Completer<void> answer = slowPlan();
      co_await answer.future();
    }
    if (plan == PlanAnswer::failed) co_return ApiResponse{false, nullptr, QStringLiteral("请求失败: 500"), 500};
    if (plan == PlanAnswer::none) co_return answer(Json{{"u", 0}, {"d", 0}});
    co_return answer(Json{{"plan_id", 2},
                          {"expired_at", now + 23 * kDay + 3600},
                          {"transfer_enable", 500LL * 1073741824LL},
                          {"u", 3LL * 1073741824LL},
                          {"d", 18LL * 1073741824LL + 536870912LL}});
  };
  steps.getNotices = [noticeCount]() -> QCoro::Task<ApiResponse> { co_return answer(notices(noticeCount)); };
  NetworkPicture::setFetcher([](const QUrl&, NetworkPicture::Reply reply) { reply(noticeBannerPng()); });
  steps.refreshSubscription = []() -> QCoro::Task<bool> { co_return true; };
  steps.notify = [](const QString&) {};
  steps.updateStatus = [](bool) {};
  steps.showNoPlan = [] {};
  steps.hasSubscriptionProfile = [nodes] { return nodes == NodesAnswer::own; };
  steps.currentProfileOfAnother = [nodes] { return nodes != NodesAnswer::own; };
  steps.importUnderWay = [nodes] { return nodes == NodesAnswer::syncing; };
  steps.importSettled = [nodes]() -> QCoro::Task<> {
    // The start-up's import does not end within the picture.
    if (nodes == NodesAnswer::syncing) {
      const Completer<void> answer = slowPlan();
      co_await answer.future();
    }
  };
  return steps;
}

// The kernel's groups as the stand-in reports them, with a chosen node.
void seedGroups(bool running) {
  Profile profile = Profile::normal(QStringLiteral("lumvik演示"));
  profile.id = QStringLiteral("gallery-accel");
  profile.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("🇭🇰 香港 01 | IPLC")}};
  profilesProvider().set({profile});
  currentProfileIdProvider().set(profile.id);
  Group proxy{.type = GroupType::Selector, .hidden = false, .name = QStringLiteral("Proxy")};
  proxy.all = {{.name = QStringLiteral("🇭🇰 香港 01 | IPLC"), .type = QStringLiteral("Shadowsocks")},
               {.name = QStringLiteral("🇯🇵 东京 02"), .type = QStringLiteral("Vmess")}};
  groupsProvider().set({proxy});
  runTimeProvider().set(running ? std::optional<std::int64_t>(3600) : std::nullopt);
  proxyRunStateProvider().set(running ? ProxyRunState::running : ProxyRunState::stopped);
}

QWidget* home(int noticeCount, bool running, PlanAnswer plan = PlanAnswer::plan, NodesAnswer nodes = NodesAnswer::own) {
  seedGroups(running);
  AccelHomeModel::resetPopupForTesting();
  return new AccelHomeView(homeSteps(noticeCount, plan, nodes));
}

// The popup's banner held back until the dialog has opened and been measured.
NetworkPicture::Reply& heldBanner() {
  static NetworkPicture::Reply reply;
  return reply;
}

QWidget* homeWithLateBanner() {
  QWidget* page = home(2, false);
  heldBanner() = {};
  NetworkPicture::setFetcher([](const QUrl&, NetworkPicture::Reply reply) { heldBanner() = std::move(reply); });
  return page;
}

// Opens the popup, lets it open and settle, then serves its banner.
void openPopupThenServeBanner() {
  homePopupTimers().advance(std::chrono::seconds(1));
  for (int round = 0; round < 4; ++round) {
    frameClock().pump(250);
    QCoreApplication::processEvents();
  }
  if (auto reply = std::exchange(heldBanner(), {})) reply(noticeBannerPng());
}

// The proxies page as the account home's node card opens it: in the account palette.
QWidget* proxiesInPalette(QSize size) {
  seedGroups(true);
  viewSizeProvider().set(QSizeF(size));
  auto style = proxiesStyleSettingProvider().value();
  style.type = ProxiesType::tab;
  proxiesStyleSettingProvider().set(style);
  DelayMap delays;
  delays[appSettingProvider().value().testUrl] = {{QStringLiteral("🇭🇰 香港 01 | IPLC"), 86},
                                                  {QStringLiteral("🇯🇵 东京 02"), 143}};
  delayDataSourceProvider().set(delays);
  return inAccelProxiesPalette(new proxies::ProxiesView());
}

// The side bar beside an empty page area, on `current`; `loading` runs its mark.
QWidget* sidebar(PageLabel current, bool loading) {
  loadingProvider().set(loading);
  auto* side = new AccelSidebar;
  side->setItems(AccelNavigation::getItems());
  side->setCurrent(current);
  auto* area = new QWidget;
  fillWithPage(area);
  return Row{side, Item{area, 1}}.widget();
}

const GalleryRegistration kPages{{
    {.name = "accel_gate_loading", .size = kPhone, .build = [] { return gate(true, false, true); }, .settleMs = 300},
    {.name = "accel_gate_error", .size = kPhone, .build = [] { return gate(false, false); }},
    {.name = "accel_gate_update", .size = kPhone, .build = [] { return gate(true, true); }},
    {.name = "accel_login", .size = kPhone, .build = [] { return new LoginPage({}, formSteps(plainSite())); }},
    {.name = "accel_login_checks",
     .size = kPhone,
     .build = [] { return new LoginPage({}, formSteps(plainSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* login = page->findChild<LoginPage*>();
           login->emailField()->editor()->setText(QStringLiteral("demo"));
           runDetached(login->form()->handleLogin(), QStringLiteral("gallery"));
         }},
    {.name = "accel_login_error",
     .size = kPhone,
     .build = [] { return new LoginPage({}, formSteps(plainSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* login = page->findChild<LoginPage*>();
           login->emailField()->editor()->setText(QStringLiteral("demo@lumvik.test"));
           login->passwordField()->editor()->setText(QStringLiteral("wrong-password"));
           runDetached(login->form()->handleLogin(), QStringLiteral("gallery"));
         }},
    {.name = "accel_register",
     .size = kPhone,
     .build = [] { return new RegisterPage({}, formSteps(whitelistSite())); }},
    {.name = "accel_register_suffix",
     .size = kPhone,
     .build = [] { return new RegisterPage({}, formSteps(whitelistSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* reg = page->findChild<RegisterPage*>();
           if (auto* chooser = reg->suffixChooser()) static_cast<QAbstractButton*>(chooser->target())->click();
         },
     .settleMs = 500},
    {.name = "accel_register_code",
     .size = kPhone,
     .build = [] { return new RegisterPage({}, formSteps(plainSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* reg = page->findChild<RegisterPage*>();
           reg->field(QStringLiteral("email"))->editor()->setText(QStringLiteral("newcomer@lumvik.test"));
           runDetached(reg->form()->sendEmailCode(), QStringLiteral("gallery"));
           runDetached(reg->form()->handleRegister(), QStringLiteral("gallery"));
         },
     .settleMs = 3000},
    // The page's own answer to a sent code: the green bar at the bottom.
    {.name = "accel_register_code_sent",
     .size = kPhone,
     .build =
         [] {
           AuthFormSteps steps = formSteps(plainSite());
           steps.showSent = {};
           return new RegisterPage({}, std::move(steps));
         },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* reg = page->findChild<RegisterPage*>();
           reg->field(QStringLiteral("email"))->editor()->setText(QStringLiteral("newcomer@lumvik.test"));
           runDetached(reg->form()->sendEmailCode(), QStringLiteral("gallery"));
         },
     .settleMs = 1000},
    {.name = "accel_reset",
     .size = kPhone,
     .build = [] { return new ForgotPasswordPage(formSteps(plainSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* reset = page->findChild<ForgotPasswordPage*>();
           reset->field(QStringLiteral("email"))->editor()->setText(QStringLiteral("demo@lumvik.test"));
           reset->field(QStringLiteral("code"))->editor()->setText(QStringLiteral("123456"));
           reset->field(QStringLiteral("password"))->editor()->setText(QStringLiteral("new-password"));
           reset->field(QStringLiteral("confirmation"))->editor()->setText(QStringLiteral("new-password"));
           runDetached(reset->form()->handleResetPassword(), QStringLiteral("gallery"));
         },
     .settleMs = 500},
    {.name = "accel_recaptcha",
     .size = kPhone,
     .build = [] { return new LoginPage({}, formSteps(plainSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           UrlLauncher::setOpener([](const QUrl&) { return true; });
           runDetached(showRecaptchaDialog(page, QStringLiteral("6LeGallerySiteKey")), QStringLiteral("gallery"));
         },
     .settleMs = 500},
    {.name = "accel_recaptcha_no_browser",
     .size = kPhone,
     .build = [] { return new LoginPage({}, formSteps(plainSite())); },
     .prepare =
         [](Navigator&, QWidget* page) {
           UrlLauncher::setOpener([](const QUrl&) { return false; });
           runDetached(showRecaptchaDialog(page, QStringLiteral("6LeGallerySiteKey")), QStringLiteral("gallery"));
         },
     .settleMs = 500},
    {.name = "accel_sidebar", .size = kDesktop, .build = [] { return sidebar(PageLabel::home, false); }, .settleMs = 300},
    {.name = "accel_sidebar_loading",
     .size = kDesktop,
     .build = [] { return sidebar(PageLabel::profile, true); },
     .settleMs = 300},
    {.name = "accel_home", .size = kDesktop, .build = [] { return home(3, false); }, .settleMs = 300},
    {.name = "accel_home_running", .size = kDesktop, .build = [] { return home(1, true); }},
    {.name = "accel_home_no_plan", .size = kPhone, .build = [] { return home(0, false, PlanAnswer::none); }},
    // The panel failed the plan: its failure with "重试" in the summary's place.
    {.name = "accel_home_plan_failed", .size = kPhone, .build = [] { return home(1, false, PlanAnswer::failed); }},
    // A slow panel: the stored subscription profile can connect while the plan loads.
    {.name = "accel_home_plan_loading", .size = kPhone, .build = [] { return home(1, false, PlanAnswer::slow); }},
    // Another account's subscription stored and this account's import failed:
    // the failure with "重试" in the node card's place.
    {.name = "accel_home_nodes_failed",
     .size = kDesktop,
     .build = [] { return home(1, false, PlanAnswer::plan, NodesAnswer::failed); }},
    {.name = "accel_home_nodes_failed_phone",
     .size = kNarrowPhone,
     .build = [] { return home(0, false, PlanAnswer::plan, NodesAnswer::failed); }},
    // The start-up's import may still replace it: the nodes are being synchronised.
    {.name = "accel_home_nodes_syncing",
     .size = kPhone,
     .build = [] { return home(1, false, PlanAnswer::plan, NodesAnswer::syncing); }},
    {.name = "accel_home_phone", .size = kNarrowPhone, .build = [] { return home(2, true); }, .settleMs = 300},
    {.name = "accel_home_phone_short", .size = {360, 560}, .build = [] { return home(0, false); }},
    {.name = "accel_proxies_palette", .size = kDesktop, .build = [] { return proxiesInPalette(kDesktop); }},
    {.name = "accel_proxies_palette_phone",
     .size = kNarrowPhone,
     .build = [] { return proxiesInPalette(kNarrowPhone); }},
    {.name = "accel_tools_palette", .size = kDesktop, .build = [] { return inAccelToolsPalette(new ToolsView()); }},
    {.name = "accel_tools_palette_theme",
     .size = kDesktop,
     .build = [] { return inAccelToolsPalette(tool_pages::theme()); }},
    {.name = "accel_home_popup",
     .size = kDesktop,
     .build = [] { return home(2, false); },
     .prepare = [](Navigator&, QWidget*) { homePopupTimers().advance(std::chrono::seconds(1)); },
     .settleMs = 1500},
    // The banner arrives after the dialog was measured: the text stays below it, inside the dialog.
    {.name = "accel_home_popup_late_picture",
     .size = kDesktop,
     .build = homeWithLateBanner,
     .prepare = [](Navigator&, QWidget*) { openPopupThenServeBanner(); },
     .settleMs = 1500},
}};

}  // namespace
