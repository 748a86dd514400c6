#include "account_views/home/home_view.h"

#include <QBoxLayout>
#include <QPainter>

#include "account/navigation/accel_navigation.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "base/outside_text.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/selection.h"
#include "models/app_state.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "state/proxy_run_state.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/network_picture.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/notice/toast.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

AppController* controller() { return qobject_cast<AppController*>(globalState().appController()); }

// What the node card names: the first shown group's selection, followed as the
// groups, the mode or a pick change it.
const cells::Computed<QString>& nodeLabelCell() {
  static const cells::Computed<QString> cell(QStringLiteral("accelHomeNodeLabel"), [](cells::Reader& r) {
    const auto& groups = r.watch(currentGroupsStateProvider()).value;
    std::optional<QString> selected;
    if (!groups.empty()) selected = r.watch(getSelectedProxyNameProvider()(groups.front().name));
    return AccelHomeRules::nodeLabel(!groups.empty(), selected);
  });
  return cell;
}

IconWidget* smallIcon(const QString& name, AppColorRole color) {
  auto* icon = new IconWidget(name, metrics::kHomeSmallIcon);
  icon->setBesideText(TextRole::bodySmall);
  onThemeChanged(icon, [icon, color] { icon->setColor(appColors().*color); });
  return icon;
}

// A card's heading: a badge, the title and the line under it.
QWidget* cardHeading(const QString& icon, const QString& title, const QString& subtitle) {
  return Row{Spacing{kGap}, new AccelBadge(icon, metrics::kHomeBadge, false),
             Column{Spacing{2}, text(title, TextRole::titleSmall, &AppColors::text, true),
                    text(subtitle, TextRole::bodySmall, &AppColors::muted)},
             Stretch{}}
      .widget();
}

// The notice body's style: no margins, links underlined in the account
// palette's link colour. Rich text takes its link colour from a style sheet,
// never from the label's palette.
const QString kNoticeStyle =
    QStringLiteral("<style>body{margin:0}p{margin:0}a{color:%1;text-decoration:underline}</style>");

// A start without a plan: a snackbar over `view`'s window whose action opens
// the plans page. A start while the plan could not be loaded and no
// subscription is stored: a snackbar that says so, whose action loads again.
AccelHomeSteps withPowerSnackbars(AccelHomeSteps steps, AccelHomeView* view) {
  if (!steps.showNoPlan) {
    steps.showNoPlan = [view = QPointer<QWidget>(view)] {
      MessageAction buy{QStringLiteral("去购买"), [] {
                          if (auto* shell = controller()) shell->toPage(PageLabel::plans);
                        }};
      showSnackbar(view, QStringLiteral("当前没有可用套餐，请先购买套餐"), SnackbarTone::plain,
                   metrics::kSnackbarLongDuration, std::move(buy));
    };
  }
  if (!steps.showNodesUnavailable) {
    steps.showNodesUnavailable = [view = QPointer<AccelHomeView>(view)] {
      if (!view) return;
      MessageAction retry{QStringLiteral("重试"), [view] {
                            if (view) view->model()->handlePowerTap(false);
                          }};
      showSnackbar(view, QStringLiteral("订阅节点加载失败，暂时无法连接"), SnackbarTone::failure,
                   metrics::kSnackbarLongDuration, std::move(retry));
    };
  }
  if (!steps.showPlanUnknown) {
    steps.showPlanUnknown = [view = QPointer<AccelHomeView>(view)] {
      if (!view) return;
      MessageAction retry{QStringLiteral("重试"), [view] {
                            if (view) runDetached(view->model()->retryLoad(), QStringLiteral("[AccelHomeView] retry"));
                          }};
      showSnackbar(view, QStringLiteral("套餐信息加载失败，暂时无法连接"), SnackbarTone::failure,
                   metrics::kSnackbarLongDuration, std::move(retry));
    };
  }
  return steps;
}

}  // namespace

AccelHomeView::AccelHomeView(AccelHomeSteps steps, QWidget* parent)
    : AccountModelPage(Place::fill, parent) {
  setModel(new AccelHomeModel(withPowerSnackbars(std::move(steps), this), this));
  setObjectName(QStringLiteral("accelHomeView"));
  auto* loading = centredSpinner();
  loading->setObjectName(QStringLiteral("homeLoading"));
  addState(loading);
  content_ = buildContent();
  addState(content_);
  QPointer<AccelHomeView> self(this);
  connect(model_, &AccelHomeModel::popupNotice, this, [self](const Notice& notice) {
    if (self) runDetached(self->showNotice(notice, true), QStringLiteral("[AccelHomeView] popup notice"));
  });
  // The power button shows the proxy's state as its owner says it.
  cells::watch(this, proxyRunStateProvider(), [this](ProxyRunState) { showRunState(); });
  cells::watch(this, patchKarvoConfigProvider(), [this](const KarvoConfig& config) {
    tun_->setValue(config.tun.enable);
    mode_->setSelected(QVariant::fromValue(static_cast<int>(config.mode)));
  });
  cells::watch(this, nodeLabelCell(), [this](const QString& label) { node_->setText(label); });
  // Whose subscription the current profile holds decides what the node card shows.
  cells::watch(this, currentProfileProvider(), [this](const std::optional<Profile>&) { sync(); });
  follow(&AccelHomeView::sync);
  runDetached(model_->loadUserData(), QStringLiteral("[AccelHomeView] load"));
  runDetached(model_->followImport(), QStringLiteral("[AccelHomeView] import"));
}

QWidget* AccelHomeView::buildContent() {
  power_ = new PowerButton;
  // A notice's Start pressed on the keyboard hands the keyboard on to it.
  markActionTarget(power_, QString::fromLatin1(kProxySwitchTarget));
  // A tap while a start is under way stops it, as a tap on a running proxy does.
  connect(power_, &QAbstractButton::clicked, this,
          [this] { model_->handlePowerTap(power_->running() || power_->starting()); });
  auto* column = new QWidget;
  column->setMaximumWidth(metrics::kAccountPageMaxWidth);
  auto* cards =
      Row{Spacing{metrics::kHomeNarrowGap}, Item{tunCard(), 1}, Item{modeCard(), 1}}.widget();
  cards_ = static_cast<QBoxLayout*>(cards->layout());
  Column{topBar(), power_, cards, nodesSlot(), summary(), Stretch{}}.attachTo(column);
  column_ = static_cast<QBoxLayout*>(column->layout());
  auto* page = Row{Margins{metrics::kAccountPageWideInset}, Stretch{},
                   Item{column, metrics::kAccountPageMaxWidth}, Stretch{}}
                   .widget();
  page_ = static_cast<QBoxLayout*>(page->layout());
  applyGaps();
  return new CommonScrollView(page);
}

QWidget* AccelHomeView::topBar() {
  banner_ = new NoticeBanner;
  refresh_ = new AccountButton({}, AccountButton::Look::round, QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("refreshSubscription"));
  refresh_->setToolTip(QStringLiteral("刷新订阅"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] {
    runDetached(model_->handleRefreshSubscription(), QStringLiteral("[AccelHomeView] refresh"));
  });
  connect(banner_, &NoticeBanner::indexChanged, model_, &AccelHomeModel::setNoticeIndex);
  connect(banner_, &NoticeBanner::tapped, this, [this](int index) {
    const auto& notices = model_->notices();
    if (index < 0 || index >= static_cast<int>(notices.size())) return;
    runDetached(showNotice(notices[static_cast<size_t>(index)], false), QStringLiteral("[AccelHomeView] notice"));
  });
  // Without notices the banner hides and the refresh button stands alone at the right end.
  return Row{Spacing{kGap}, Item{banner_, 1}, Item{refresh_, 0, Qt::AlignTop | Qt::AlignRight}}.widget();
}

QWidget* AccelHomeView::tunCard() {
  tun_ = new CommonSwitch(false, [](bool enable) {
    patchKarvoConfigProvider().updateState([enable](KarvoConfig config) -> std::optional<KarvoConfig> {
      config.tun.enable = enable;
      return config;
    });
  });
  tun_->setObjectName(QStringLiteral("tunSwitch"));
  auto* card = new AccelCard;
  Row{Margins{AccelCard::kInset}, Spacing{kGap},
      Item{cardHeading(QStringLiteral("desktop_windows"), QStringLiteral("TUN 模式"), QStringLiteral("接管全系统流量")), 1,
           Qt::AlignVCenter},
      Item{tun_, 0, Qt::AlignVCenter}}
      .attachTo(card);
  return card;
}

QWidget* AccelHomeView::modeCard() {
  mode_ = new CommonTabBar({{static_cast<int>(Mode::rule), QStringLiteral("规则")},
                            {static_cast<int>(Mode::global), QStringLiteral("全局")},
                            {static_cast<int>(Mode::direct), QStringLiteral("直连")}},
                           std::nullopt, theme().scheme().secondaryContainer);
  mode_->setObjectName(QStringLiteral("modeBar"));
  onThemeChanged(mode_, [bar = mode_] { bar->setThumbColor(theme().scheme().secondaryContainer); });
  // Every tap, the selected segment's too, goes to the controller.
  mode_->setOnChanged([](const QVariant& value) {
    if (auto* c = controller()) SelectionOperations(*c).changeMode(static_cast<Mode>(value.toInt()));
  });
  auto* card = new AccelCard;
  Column{Margins{AccelCard::kInset}, Spacing{kGap},
         cardHeading(QStringLiteral("alt_route"), QStringLiteral("出站规则"), QStringLiteral("分流策略")), mode_}
      .attachTo(card);
  return card;
}

QWidget* AccelHomeView::buildNodeCard() {
  nodeCard_ = new AccelCard;
  nodeCard_->setObjectName(QStringLiteral("nodeCard"));
  // One line, cut with an ellipsis.
  node_ = new TooltipText(QString(), accelText(TextRole::titleLarge, &AppColors::text, QFont::Bold));
  node_->setObjectName(QStringLiteral("nodeLabel"));
  node_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* chevron = new IconWidget(QStringLiteral("chevron_right"), metrics::kHomeChevron);
  onThemeChanged(chevron, [chevron] { chevron->setColor(appColors().muted); });
  QWidget* texts =
      Column{Spacing{2}, text(QStringLiteral("当前加速节点"), TextRole::bodySmall, &AppColors::muted), node_}.widget();
  Row{Margins{AccelCard::kInset},
      Spacing{kGap},
      new AccelBadge(QStringLiteral("language"), metrics::kHomeBadge, true),
      Item{texts, 1},
      text(QStringLiteral("切换"), TextRole::labelLarge, &AppColors::muted),
      chevron}
      .attachTo(nodeCard_);
  nodeCard_->setOnPressed([this] { runDetached(navigateToProxies(), QStringLiteral("[AccelHomeView] proxies")); });
  return nodeCard_;
}

QWidget* AccelHomeView::nodesSlot() {
  // While the start-up's import may still replace another account's subscription.
  nodesSyncing_ = Row{Spacing{kGap / 2}, Stretch{}, accelSpinner(metrics::kHomeSmallIcon, &AppColors::muted),
                      text(QStringLiteral("正在同步订阅节点…"), TextRole::bodySmall, &AppColors::muted), Stretch{}}
                      .widget();
  nodesSyncing_->setObjectName(QStringLiteral("nodesSyncing"));
  nodesSyncing_->hide();
  // Another account's nodes are never shown as this account's: its own
  // import failed, and 重试 runs it again (as the refresh button does).
  nodesFailure_ = new LoadFailure(LoadFailure::Place::card, QStringLiteral("订阅节点加载失败"));
  nodesFailure_->setObjectName(QStringLiteral("nodesFailure"));
  nodesFailure_->hide();
  connect(nodesFailure_, &LoadFailure::retryRequested, this, [this] {
    runDetached(model_->handleRefreshSubscription(), QStringLiteral("[AccelHomeView] nodes retry"));
  });
  return Column{buildNodeCard(), nodesSyncing_, nodesFailure_}.widget();
}

QWidget* AccelHomeView::summary() {
  expire_ = text(QString(), TextRole::bodySmall, &AppColors::muted);
  expire_->setObjectName(QStringLiteral("expireText"));
  traffic_ = text(QString(), TextRole::bodySmall, &AppColors::muted);
  traffic_->setObjectName(QStringLiteral("trafficText"));
  auto* divider = new QWidget;
  divider->setFixedSize(1, metrics::kHomeDividerHeight);
  divider->setAutoFillBackground(true);
  onThemeChanged(divider, [divider] {
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, appColors().fieldBorder);
    divider->setPalette(p);
  });
  // One centred line where it fits; at phone width with large text, two.
  auto* line = new QWidget;
  auto* flow = new FlowLayout(line, kGap, kGap / 2);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setCentred(true);
  flow->addWidget(Row{Spacing{kGap / 2}, smallIcon(QStringLiteral("schedule"), &AppColors::muted), expire_}.widget());
  flow->addSeparator(divider);
  flow->addWidget(Row{Spacing{kGap / 2}, smallIcon(QStringLiteral("bolt"), &AppColors::muted), traffic_}.widget());
  summaryLine_ = line;
  // In its place while the plan loads (the controls already show).
  summaryLoading_ = Row{Spacing{kGap / 2}, Stretch{}, accelSpinner(metrics::kHomeSmallIcon, &AppColors::muted),
                        text(QStringLiteral("正在加载套餐信息…"), TextRole::bodySmall, &AppColors::muted), Stretch{}}
                        .widget();
  summaryLoading_->setObjectName(QStringLiteral("planLoading"));
  summaryLoading_->hide();
  // In its place while the plan could not be loaded.
  planFailure_ = new LoadFailure(LoadFailure::Place::card, QStringLiteral("套餐信息加载失败"));
  planFailure_->setObjectName(QStringLiteral("planFailure"));
  planFailure_->hide();
  connect(planFailure_, &LoadFailure::retryRequested, this,
          [this] { runDetached(model_->retryLoad(), QStringLiteral("[AccelHomeView] retry")); });
  return Column{line, summaryLoading_, planFailure_}.widget();
}

void AccelHomeView::applyGaps() {
  if (!column_) return;
  const int gap =
      height() >= metrics::kHomeTallEnough ? metrics::kHomeWideGap : metrics::kHomeNarrowGap;
  column_->setSpacing(gap);
  // At phone width the two control cards stack and the page keeps a narrower margin.
  const bool phone = AppStateExt::viewMode(width()) == ViewMode::mobile;
  cards_->setDirection(phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  const int inset = phone ? kInset : metrics::kAccountPageWideInset;
  page_->setContentsMargins(inset, inset, inset, inset);
  // One and a half gaps above and below the power button.
  power_->setPadding(gap / 2);
}

void AccelHomeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyGaps();
}

void AccelHomeView::showRunState() {
  const ProxyRunState state = proxyRunStateProvider().get();
  power_->setRunning(state == ProxyRunState::running);
  // The import of the account's subscription for a start is the start's first step.
  power_->setStarting(state == ProxyRunState::starting || model_->importing());
}

void AccelHomeView::sync() {
  // While the plan loads, a stored subscription can connect: the controls show.
  showState(model_->loading() && !model_->controlsWhileLoading() ? 0 : 1);
  showRunState();
  std::vector<QString> titles;
  for (const auto& notice : model_->notices()) titles.push_back(notice.title);
  banner_->setVisible(!titles.empty());
  banner_->setTitles(std::move(titles), model_->noticeIndex());
  refresh_->setBusy(model_->refreshing());
  const auto shownNodes = model_->nodes();
  nodeCard_->setVisible(shownNodes == AccelHomeModel::Nodes::own);
  nodesSyncing_->setVisible(shownNodes == AccelHomeModel::Nodes::syncing);
  nodesFailure_->setVisible(shownNodes == AccelHomeModel::Nodes::failed);
  nodesFailure_->setBusy(model_->refreshing() || model_->importing());
  // A plan the panel did not tell is never shown as none: while it loads the
  // summary says so, and when it could not be loaded the failure stands there.
  const auto& failure = model_->planFailure();
  const bool planLoading = model_->loading() && !model_->subscription() && !failure;
  summaryLoading_->setVisible(planLoading);
  summaryLine_->setVisible(!failure && !planLoading);
  planFailure_->setVisible(failure.has_value());
  planFailure_->setReason(failure.value_or(QString()));
  planFailure_->setBusy(model_->retrying() || model_->refreshing());
  expire_->setText(failure ? QString() : model_->expireText());
  traffic_->setText(failure ? QString() : QStringLiteral("剩余流量: ") + model_->remainingTrafficText());
}

QString AccelHomeView::nodeLabel() const { return node_->text(); }
QString AccelHomeView::expireText() const { return expire_->text(); }
QString AccelHomeView::trafficText() const { return traffic_->text(); }

QCoro::Task<> AccelHomeView::navigateToProxies() {
  const auto items = Navigation::getOriginalItems();
  if (items.empty()) co_return;
  auto found = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.label == PageLabel::proxies; });
  const NavigationItem& item = found != items.end() ? *found : items.front();
  QWidget* page = item.builder ? item.builder(nullptr) : new QWidget;
  page->setObjectName(QStringLiteral("accelProxiesPage"));
  co_await BaseNavigator::push<bool>(this, inAccelProxiesPalette(page));
}

QWidget* AccelHomeView::noticeContent(const Notice& notice) {
  auto* body = new ThemedLabel(QString(), accelText(TextRole::bodyMedium, &AppColors::text));
  body->setObjectName(QStringLiteral("noticeBody"));
  body->setWordWrap(true);
  body->setTextFormat(Qt::RichText);
  body->setOpenExternalLinks(false);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A notice of any length from the panel: what the dialog lays out of it at most.
  const QString html = outside_text::cutMarkup(notice.content, outside_text::kLongLength);
  onThemeChanged(body, [body, html] { body->setText(kNoticeStyle.arg(appColors().link.name()) + html); });
  if (!notice.imgUrl || notice.imgUrl->trimmed().isEmpty()) return body;
  // The picture above the text; it takes no room until it shows, nor when it cannot.
  auto* picture = new NetworkPicture(notice.imgUrl->trimmed(), NetworkPicture::Fit::cover);
  picture->setObjectName(QStringLiteral("noticePicture"));
  auto* content = Column{Spacing{kGap}, picture, body}.widget();
  content->setObjectName(QStringLiteral("noticeContent"));
  return content;
}

QCoro::Task<> AccelHomeView::showNotice(Notice notice, bool popup) {
  auto* close = new TextButton(popup ? QStringLiteral("我知道了") : QStringLiteral("关闭"));
  auto* dialog = new CommonDialog(notice.title, noticeContent(notice), {close});
  dialog->setObjectName(popup ? QStringLiteral("popupNotice") : QStringLiteral("noticeDetail"));
  // A megaphone before the title (one line, cut with an ellipsis); the body as
  // wide as a dialog may be.
  dialog->setTitleOneLine();
  auto* megaphone = new IconWidget(QStringLiteral("campaign"), metrics::kHomeNoticeIcon);
  megaphone->setObjectName(QStringLiteral("noticeIcon"));
  onThemeChanged(megaphone, [megaphone] { megaphone->setColor(appColors().text); });
  dialog->setTitleLeading(megaphone);
  dialog->setContentWidthRule(&CommonDialog::wideContentWidth);
  Navigator* navigator = Navigator::of(this);
  if (!navigator) {
    delete dialog;
    co_return;
  }
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = !popup;
  Route* route = navigator->showModalRoute(dialog, options);
  QPointer<Navigator> nav(navigator);
  QPointer<Route> guard(route);
  connect(close, &QAbstractButton::clicked, route, [nav, guard] {
    if (nav && guard) nav->popRoute(guard);
  });
  co_await route->result();
}

void registerAccelHomePage() {
  AccelNavigation::registerPage(PageLabel::home, [](QWidget* parent) -> QWidget* { return new AccelHomeView(AccelHomeSteps::defaults(), parent); });
}
