/*
 * Builds the user centre page once and then keeps its widgets in step with a UserCenterModel. The
 * constructor creates the parts, ties sync() to the model's changes and starts the first load;
 * sync() turns the held record, error and group link into texts and visibility. Later loads come
 * from showing the page, from the application becoming active, from the retry button and from a
 * paid traffic reset. Clicks start detached coroutines, and those that touch the page or model
 * after a wait hold a QPointer, since either can be gone by then. The menu and the logout button
 * stand outside the cards fed by the record, so they work without one.
 */
#include "account_views/user_center/user_center_view.h"

#include <qcoro/qcorotimer.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QUrl>
#include <chrono>

#include "account/config/app_config_service.h"
#include "account/navigation/accel_navigation.h"
#include "account_views/account_dialogs.h"
#include "account_views/account_page.h"
#include "account_views/account_text.h"
#include "account_views/invite/invite_view.h"
#include "account_views/ticket/tickets_view.h"
#include "account_views/traffic/traffic_view.h"
#include "account_views/traffic_reset/traffic_reset.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_divider.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/splash_page.h"
#include "common/detached.h"
#include "common/url_launcher.h"
#include "controller/app_controller.h"
#include "models/app_state.h"
#include "state/global_state.h"
#include "views/tools/tool_pages.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

// A half-width tile of the support card: an icon over its title.
AccelCard* shortcut(const QString& icon, const QString& title, std::function<void()> onPressed) {
  // The title doubles as the object name, so rewording a card also changes the name it is found
  // by.
  auto* card = new AccelCard;
  card->setObjectName(title);
  Row{Margins{AccelCard::kInset}, Spacing{metrics::kUserCenterSmallGap * 3 / 2},
      new AccelBadge(icon, 36, false),
      Item{text(title, TextRole::titleSmall, &AppColors::text, true), 1, Qt::AlignVCenter}}
      .attachTo(card);
  card->setOnPressed(std::move(onPressed));
  return card;
}

}  // namespace

// The order of the steps matters. buildContent() creates the labels, cards and layouts that sync()
// and applyWidth() use without a null check, so it has to run before follow() ties sync() to the
// model. The load starts last, when its changes already have a listener.
UserCenterView::UserCenterView(UserCenterSteps steps, QWidget* parent)
    : AccountModelPage(Place::fill, parent) {
  // The model is a child of the page and is deleted with it, which is why a coroutine that
  // outlives the page has to check its pointer before touching the model.
  setModel(new UserCenterModel(account_layout::withSnackbars(std::move(steps), this), this));
  setObjectName(QStringLiteral("userCenterView"));
  // One state: the menu, the tools and the logout never wait for the panel.
  addState(buildContent());
  // A text scale changed while shown lays the page out as a fresh build would.
  // (queued: the parts take the new text styles first).
  onThemeChanged(this, [this] { QMetaObject::invokeMethod(this, [this] { applyWidth(); }, Qt::QueuedConnection); });
  // Coming back to the application counts like showing the page again, but a hidden page is
  // skipped because showEvent() does the same work when it appears. The model's age rule still
  // applies: a return 3000 ms after the last load ended keeps the data, one after 5000 ms or more
  // loads again.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && isVisible()) model_->loadUserDataIfNeeded();
  });
  follow(&UserCenterView::sync);
  runDetached(model_->loadUserData(), QStringLiteral("[ProfileView] load"));
}

// Stacks three alternatives in one column, of which sync() shows exactly one: the cards when a
// record is held, the failure when there is none but an error is known, and the spinner when there
// is neither.
QWidget* UserCenterView::subscriptionPart() {
  // While the first answer is awaited: a spinner where the cards will stand.
  loading_ = centredSpinner(QStringLiteral("加载中..."), metrics::kUserCenterCardGap);
  loading_->setObjectName(QStringLiteral("userCenterLoading"));
  // A load that brought no record: the failure in the cards' place.
  failure_ = new LoadFailure(LoadFailure::Place::card, QStringLiteral("订阅信息加载失败"));
  failure_->setObjectName(QStringLiteral("userCenterError"));
  // A retry calls loadUserData() directly, because the age rule of loadUserDataIfNeeded() would
  // turn down a press made within 5000 ms of the last load's end.
  connect(failure_, &LoadFailure::retryRequested, this,
          [this] { runDetached(model_->loadUserData(), QStringLiteral("[ProfileView] retry")); });
  cards_ = Column{Spacing{metrics::kUserCenterCardGap}, infoCard(), trafficCard()}.widget();
  return Column{loading_, failure_, cards_}.widget();
}

// Puts the page together from its cards; the card builders also fill the member pointers that
// sync() and applyWidth() use later. The logout button is a local, since nothing changes it after
// this.
QWidget* UserCenterView::buildContent() {
  auto* logout = new AccountButton(QStringLiteral("退出登录"), AccountButton::Look::warning, QStringLiteral("logout"));
  logout->setObjectName(QStringLiteral("logout"));
  logout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(logout, &QAbstractButton::clicked, this,
          [this] { runDetached(handleLogout(), QStringLiteral("[ProfileView] logout")); });
  auto* column = new QWidget;
  Column{
      Spacing{metrics::kUserCenterCardGap},
      Column{Spacing{2},
             text(QStringLiteral("用户中心"), TextRole::headlineSmall, &AppColors::text, true),
             text(QStringLiteral("管理您的账户与服务"), TextRole::bodyMedium, &AppColors::muted)},
      subscriptionPart(),
      supportCard(),
      logout,
      Space{metrics::kUserCenterCardGap}}
      .attachTo(column);
  return scrolling(column, metrics::kAccountPageWideInset);
}

// The e-mail, plan and expiry widgets start empty and are kept as members for sync() to fill. The
// pill beside the plan has a fixed text and does not depend on the record.
QWidget* UserCenterView::infoCard() {
  // One line each, cut with an ellipsis where the window is narrow (the copy
  // button copies the whole address).
  email_ = new TooltipText(QString(), accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold));
  email_->setObjectName(QStringLiteral("email"));
  auto* copy = new AccountButton({}, AccountButton::Look::round, QStringLiteral("content_copy"));
  copy->setObjectName(QStringLiteral("copyEmail"));
  copy->setIconSize(QSize(metrics::kUserCenterCopyIcon, metrics::kUserCenterCopyIcon));
  connect(copy, &QAbstractButton::clicked, this, &UserCenterView::copyEmail);
  plan_ = new TooltipText(QString(), accelText(TextRole::bodyMedium, &AppColors::muted));
  plan_->setObjectName(QStringLiteral("plan"));
  auto* verified = new AccountPill(QStringLiteral("已认证"), &AppColors::positive);
  expiry_ = new AccountPill(QString(), &AppColors::text);
  expiry_->setObjectName(QStringLiteral("expiryBadge"));
  expiry_->setSolid(true);
  // The account's lines and, beside them (under them at phone width), the expiry.
  auto* details = Row{Spacing{metrics::kUserCenterCardGap},
                      Item{Column{Spacing{metrics::kUserCenterSmallGap / 2},
                                  Row{Spacing{2}, email_, copy, Stretch{}},
                                  Row{Spacing{metrics::kUserCenterSmallGap}, verified, plan_, Stretch{}}}
                               .widget(),
                           1},
                      Item{Column{Spacing{metrics::kUserCenterSmallGap / 2},
                                  Item{text(QStringLiteral("到期时间"), TextRole::bodySmall, &AppColors::muted), 0,
                                       Qt::AlignRight},
                                  Item{expiry_, 0, Qt::AlignRight}}
                               .widget(),
                           0, Qt::AlignVCenter}}
                      .widget();
  // The layout is kept so that applyWidth() can turn the row into a column in place, without
  // rebuilding its widgets. The cast is unchecked and relies on Row giving its widget a
  // QBoxLayout; the same goes for trafficHead_ and shortcuts_.
  details_ = static_cast<QBoxLayout*>(details->layout());
  auto* card = new AccelCard;
  Row{Margins{AccelCard::kInset}, Spacing{metrics::kUserCenterCardGap},
      Item{new AccelBadge(QStringLiteral("person"), metrics::kUserCenterAvatar, true), 0, Qt::AlignTop},
      Item{details, 1}}
      .attachTo(card);
  return card;
}

// The base class goes first; width() already holds the new size here, so applyWidth() can measure
// against it.
void UserCenterView::resizeEvent(QResizeEvent* event) {
  AccountModelPage::resizeEvent(event);
  applyWidth();
}

// Two rules decide what stacks. The account and traffic rows follow the view mode of the page's
// width, while the two shortcuts go by whether they really fit. With made-up metrics of 600 for
// the maximum, 20 for the page inset and 16 for the card inset, a page 1000 wide leaves min(1000,
// 640) - 40 - 32 = 568 inside the card, and one 400 wide leaves 328.
void UserCenterView::applyWidth() {
  const bool phone = AppStateExt::viewMode(width()) == ViewMode::mobile;
  const auto direction = phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  details_->setDirection(direction);
  trafficHead_->setDirection(direction);
  // The room inside the support card: the page's column less the card's insets.
  const int room = std::min(width(), metrics::kAccountPageMaxWidth + 2 * metrics::kAccountPageWideInset) -
                   2 * metrics::kAccountPageWideInset - 2 * AccelCard::kInset;
  // Starts from one spacing because two cards have one gap between them; a third card would need
  // another. Minimum hints grow with the text, so a larger text scale can stack the cards at an
  // unchanged width. Cards of 150 each with a gap of 12 need 312: they stay side by side in a room
  // of 328 and stack in one of 300.
  int needed = shortcuts_->spacing();
  for (int i = 0; i < shortcuts_->count(); ++i)
    if (auto* item = shortcuts_->itemAt(i)->widget()) needed += item->minimumSizeHint().width();
  shortcuts_->setDirection(needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Only the figures, the bar and the reset line change with the record, so those are members; the
// two buttons are wired here and then left alone.
QWidget* UserCenterView::trafficCard() {
  traffic_ = text(QString(), TextRole::bodyMedium, &AppColors::text, true);
  traffic_->setObjectName(QStringLiteral("traffic"));
  bar_ = new UsageBar;
  bar_->setObjectName(QStringLiteral("usageBar"));
  reset_ = text(QString(), TextRole::bodySmall, &AppColors::muted);
  reset_->setObjectName(QStringLiteral("resetLine"));
  auto* renew = new AccountButton(QStringLiteral("续费套餐"), AccountButton::Look::filled);
  renew->setObjectName(QStringLiteral("renew"));
  // The cast gives null when the global state holds no AppController, and the press then does
  // nothing, so the page can also be shown without one.
  connect(renew, &QAbstractButton::clicked, this, [] {
    if (auto* c = qobject_cast<AppController*>(globalState().appController())) c->toPage(PageLabel::plans);
  });
  auto* reset = new AccountButton(QStringLiteral("流量重置"), AccountButton::Look::light);
  reset->setObjectName(QStringLiteral("resetTraffic"));
  connect(reset, &QAbstractButton::clicked, this,
          [this] { runDetached(resetTraffic(), QStringLiteral("[ProfileView] traffic reset")); });
  // The figures beside the title (under it at phone width).
  auto* head = Row{text(QStringLiteral("已用流量"), TextRole::titleSmall, &AppColors::text, true), Stretch{}, traffic_}
                   .widget();
  trafficHead_ = static_cast<QBoxLayout*>(head->layout());
  auto* card = new AccelCard;
  Column{Margins{AccelCard::kInset + 4},
         Spacing{metrics::kUserCenterSmallGap * 3 / 2},
         head,
         bar_,
         reset_,
         Row{Spacing{metrics::kUserCenterSmallGap * 3 / 2}, Item{renew, 1}, Item{reset, 1}}}
      .attachTo(card);
  return card;
}

// An entry's title is also its key: the object name, tile() and the visibility table in sync() all
// go by it. Rewording a title therefore means changing it in that table too, or the entry stops
// following its condition.
QWidget* UserCenterView::supportCard() {
  auto* card = new AccelCard;
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const auto add = [&](const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap) {
    auto* tile = new AccountTile(icon, title, subtitle);
    tile->setObjectName(title);
    connect(tile, &QAbstractButton::clicked, this, std::move(onTap));
    auto* divider = new AccountDivider(56);
    // A divider belongs to the tile below it and is hidden together with it, so a hidden entry
    // leaves no double line. This relies on the first entry being one that sync() keeps visible:
    // if it could be hidden, the next tile's line would stand at the top of the list.
    if (!tiles_.empty()) rows->addWidget(divider);
    rows->addWidget(tile);
    tiles_.emplace_back(tile, tiles_.empty() ? nullptr : divider);
    // The first tile has no line above it. Its pair was given null and its divider was not put
    // into the layout, so that divider has no owner and is deleted here. A size of 1 after the
    // insertion marks that first tile.
    if (tiles_.size() == 1) delete divider;
  };
  add(QStringLiteral("confirmation_number"), QStringLiteral("我的工单"), {},
      [this] { runDetached(open(new TicketsView()), QStringLiteral("[ProfileView] tickets")); });
  // The address is read when the tile is pressed, not when it is built, so a configuration that
  // arrives later is used. The website and group entries work the same way, and each does nothing
  // while its value is missing.
  add(QStringLiteral("support_agent"), QStringLiteral("在线客服"), {}, [this] {
    if (const auto url = AppConfigService::customerServiceUrl()) openUrl(*url);
  });
  add(QStringLiteral("language"), QStringLiteral("官方网站"), {}, [this] {
    if (const auto& config = AppConfigService::config()) openUrl(config->website);
  });
  add(QStringLiteral("groups"), QStringLiteral("加入群组"), {}, [this] {
    if (model_->groupLink()) openUrl(*model_->groupLink());
  });
  add(QStringLiteral("account_balance_wallet"), QStringLiteral("我的钱包"), {},
      [this] { openRoute(QStringLiteral("wallet"), QStringLiteral("我的钱包")); });
  add(QStringLiteral("group_add"), QStringLiteral("邀请管理"), {},
      [this] { runDetached(open(new InviteView()), QStringLiteral("[ProfileView] invite")); });
  add(QStringLiteral("card_giftcard"), QStringLiteral("礼品卡兑换"), {},
      [this] { runDetached(showGiftCardDialog(), QStringLiteral("[ProfileView] gift card")); });
  add(QStringLiteral("build"), QStringLiteral("工具箱"), QStringLiteral("更多设置与功能"), [this] {
    // The builder of the navigation's own tools item is preferred. The named route steps in when
    // there is no such item, when it has no builder or when the builder returns null.
    QWidget* page = nullptr;
    for (const auto& item : Navigation::getOriginalItems())
      if (item.label == PageLabel::tools && item.builder) page = item.builder(nullptr);
    if (!page) page = tool_pages::route(QStringLiteral("tools"), QStringLiteral("工具箱"));
    runDetached(open(inAccelToolsPalette(page)), QStringLiteral("[ProfileView] tools"));
  });
  add(QStringLiteral("system_update"), QStringLiteral("检查更新"),
      QStringLiteral("当前版本 v") + QCoreApplication::applicationVersion(),
      [this] { runDetached(model_->steps().checkUpdate(nullptr), QStringLiteral("[ProfileView] update check")); });
  // The shortcuts are not in tiles_, so tile() does not find them and sync() does not hide them.
  auto* orders = shortcut(QStringLiteral("receipt_long"), QStringLiteral("订单记录"),
                          [this] { openRoute(QStringLiteral("orders"), QStringLiteral("订单记录")); });
  auto* traffic = shortcut(QStringLiteral("data_usage"), QStringLiteral("流量明细"),
                           [this] { runDetached(open(new TrafficView()), QStringLiteral("[ProfileView] traffic")); });
  // Side by side where both fit, else one above the other.
  auto* shortcuts = Row{Spacing{metrics::kUserCenterSmallGap * 3 / 2}, Item{orders, 1}, Item{traffic, 1}}.widget();
  shortcuts_ = static_cast<QBoxLayout*>(shortcuts->layout());
  Column{Margins{AccelCard::kInset}, Spacing{metrics::kUserCenterSmallGap * 3 / 2},
         text(QStringLiteral("帮助与支持"), TextRole::titleSmall, &AppColors::text, true),
         shortcuts,
         list}
      .attachTo(card);
  return card;
}

// Compares the displayed texts one by one and returns null for a title that no entry has. Callers
// have to check for that.
AccountTile* UserCenterView::tile(const QString& title) const {
  for (const auto& [tile, divider] : tiles_)
    if (tile->text() == title) return tile;
  return nullptr;
}

QString UserCenterView::emailText() const { return email_->text(); }
QString UserCenterView::planText() const { return plan_->text(); }
QString UserCenterView::trafficText() const { return traffic_->text(); }

// Redraws everything from the model and the configuration and keeps no state of its own, so it can
// run at any time and any number of times. Without a record the rules still return their defaults,
// which overwrite the texts of the hidden cards instead of leaving old ones behind.
void UserCenterView::sync() {
  const auto& record = model_->subscription();
  // The cards the record feeds, their failure with "重试", or the first wait.
  cards_->setVisible(record.has_value());
  // A held record wins over everything else, so the cards stay in place while a reload runs or
  // after it failed.
  failure_->setVisible(!record && model_->error());
  loading_->setVisible(!record && !model_->error());
  failure_->setReason(model_->error().value_or(QString()));
  failure_->setBusy(model_->loading());
  email_->setText(record ? account_text::text(*record, "email") : QString());
  plan_->setText(UserCenterRules::planName(record));
  // Days are truncated and the badge is red at 6 or fewer, so 604799 seconds left count as 6 days
  // and turn it red, while 604800 count as 7 and do not. A date already passed is red as well; a
  // record without an expiry is not.
  const auto days = UserCenterRules::daysUntilExpiry(record, model_->now());
  expiry_->set(UserCenterRules::formatDate(record),
               UserCenterRules::expiryWarning(days) ? &AppColors::error : &AppColors::text);
  const long long used = UserCenterRules::usedBytes(record);
  const long long allowed = UserCenterRules::allowedBytes(record);
  traffic_->setText(account_text::formatBytes(used) + QStringLiteral(" / ") + account_text::formatBytes(allowed));
  const double ratio = UserCenterRules::usedRatio(used, allowed);
  // The flag is set strictly above nine tenths: 90 used of 100 gives 0.9 and leaves it off, 91
  // sets it. Use beyond the allowance is clamped, so 120 of 100 draws a full bar, and an allowance
  // of 0 draws an empty one.
  bar_->setValue(ratio, ratio > 0.9);
  const auto reset = UserCenterRules::resetLine(record);
  // The label is hidden rather than left blank, so it takes up no room in the card's column.
  reset_->setVisible(reset.has_value());
  reset_->setText(reset.value_or(QString()));
  // The entries that depend on the configuration and the group link.
  const auto& config = AppConfigService::config();
  // Lists only the entries that have a condition, keyed by the titles given in supportCard(). The
  // configuration may not be there yet, so it is tested before its website is read.
  const std::map<QString, bool> shown{{QStringLiteral("在线客服"), AppConfigService::hasCustomerService()},
                                      {QStringLiteral("官方网站"), config && !config->website.isEmpty()},
                                      {QStringLiteral("加入群组"), model_->groupLink().has_value()}};
  for (const auto& [tile, divider] : tiles_) {
    const auto found = shown.find(tile->text());
    // An entry missing from the table is shown; one listed there follows its condition.
    const bool visible = found == shown.end() || found->second;
    tile->setVisible(visible);
    if (divider) divider->setVisible(visible);
  }
}

void UserCenterView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Drawing comes before loading, so the held data appears at once. It also picks up a
  // configuration that changed while the page was hidden, which is read from AppConfigService and
  // not from the model. On a first show the constructor's load may still be running, and the call
  // below then starts no second one.
  sync();
  model_->loadUserDataIfNeeded();
}

QCoro::Task<> UserCenterView::open(QWidget* page) { co_await BaseNavigator::push<bool>(this, page); }

void UserCenterView::openRoute(const QString& route, const QString& title) {
  runDetached(open(tool_pages::route(route, title)), QStringLiteral("[ProfileView] ") + route);
}

void UserCenterView::openUrl(const QString& text) {
  // Strict parsing refuses malformed text, where the default mode would try to repair it. Text
  // that does not parse, the empty string included, does not reach the launcher and ends in the
  // notice below, as does an address the launcher turns down.
  const QUrl url(text, QUrl::StrictMode);
  if (url.isValid() && UrlLauncher::open(url)) return;
  model_->steps().notify(QStringLiteral("无法打开链接: ") + text, SnackbarTone::plain);
}

void UserCenterView::copyEmail() {
  // The address comes from the record, not from the label. The button sits among the cards that
  // are hidden without a record, so the empty string is only a fallback.
  const auto& record = model_->subscription();
  QGuiApplication::clipboard()->setText(record ? account_text::text(*record, "email") : QString());
  model_->steps().notify(QStringLiteral("已复制邮箱"), SnackbarTone::success);
}

QCoro::Task<> UserCenterView::resetTraffic() {
  QPointer<UserCenterView> self(this);
  // This reference points into the model, where a later load can replace the record, so it is read
  // only before the first wait.
  const auto& record = model_->subscription();
  // After a payment the page reloads its data.
  TrafficReset::FollowUp reload = [self]() -> QCoro::Task<> {
    // The follow-up may run long after the button was pressed, when the page may already be gone;
    // there is then nothing to reload.
    if (!self) co_return;
    auto load = self->model_->loadUserData();
    co_await std::move(load);
  };
  auto reset = TrafficReset::showResetTrafficConfirmDialog(this, record ? *record : Json::object(), std::move(reload));
  co_await std::move(reset);
}

// Shows the dialog and waits until it is closed. The redemption runs as a coroutine of its own, so
// closing the dialog does not cancel a request already sent.
QCoro::Task<> UserCenterView::showGiftCardDialog() {
  QPointer<UserCenterView> self(this);
  auto* field = new OutlinedTextField({.label = QStringLiteral("礼品卡代码"), .hintText = QStringLiteral("请输入礼品卡代码")});
  field->setObjectName(QStringLiteral("giftCardCode"));
  auto* note = text(QStringLiteral("输入礼品卡代码后，余额将自动充值到您的账户"), TextRole::bodySmall, &AppColors::muted);
  note->setWordWrap(true);
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* redeem = new AccountButton(QStringLiteral("兑换"), AccountButton::Look::filled);
  redeem->setObjectName(QStringLiteral("redeem"));
  auto* dialog = new CommonDialog(
      QStringLiteral("礼品卡兑换"),
      Column{Spacing{metrics::kUserCenterSmallGap}, field, note}.widget(), {cancel, redeem});
  dialog->setObjectName(QStringLiteral("giftCardDialog"));
  QPointer<CommonDialog> guard(dialog);
  connect(cancel, &QAbstractButton::clicked, dialog, [guard] { account_dialogs::close(guard); });
  // The dialog is the connection's context, so the handler goes away with it. That keeps the plain
  // pointers to the field and buttons usable here; the coroutine started below, which may outlive
  // them, gets guarded pointers and a copy of the code.
  connect(redeem, &QAbstractButton::clicked, dialog, [self, guard, field, cancel, redeem] {
    // While a redemption runs, a second press or Return is ignored, so one code is not sent twice.
    if (!self || !guard || redeem->busy()) return;
    // Trimming lets a code pasted with blanks around it through, while blanks alone count as
    // empty: they bring the notice and leave the dialog open.
    const QString code = field->text().trimmed();
    if (code.isEmpty()) {
      self->model_->steps().notify(QStringLiteral("请输入礼品卡代码"), SnackbarTone::plain);
      return;
    }
    // The field and both buttons are locked until the answer comes. Nothing here unlocks them,
    // because the answer closes the dialog whether the code was accepted or not.
    redeem->setBusy(true);
    field->setEnabled(false);
    cancel->setEnabled(false);
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame and
    // survive its waits, whereas captures would live in the lambda object, which is gone once this
    // handler returns.
    auto run = [](QPointer<UserCenterModel> model, QPointer<CommonDialog> shown, QString typed) -> QCoro::Task<> {
      if (!model) co_return;
      auto redeem = model->redeemGiftCard(std::move(typed));
      const ApiResponse answer = co_await std::move(redeem);
      // A dialog closed meanwhile (a tap outside) shows nothing.
      if (!shown || !model) co_return;
      account_dialogs::close(shown);
      model->notifyRedeemed(answer);
    };
    runDetached(run(self->model_, guard, code), QStringLiteral("[ProfileView] redeem"));
  });
  // Return in the one field redeems, as the button does.
  connect(field, &OutlinedTextField::submitted, redeem, &QAbstractButton::click);
  Route* route = account_dialogs::show(this, dialog, true);
  // Without a route there is no closing to wait for, and the coroutine ends at once.
  if (route) co_await route->result();
}

// Asks first, then shows a progress note while the model logs out, and hands over to the splash
// page last. The page can disappear at each wait, so it is checked again before its members are
// used.
QCoro::Task<> UserCenterView::handleLogout() {
  QPointer<UserCenterView> self(this);
  auto ask = account_dialogs::confirm(this, QStringLiteral("确认退出"),
                                      QStringLiteral("退出登录将清空所有配置和订阅数据，确定要退出吗？"),
                                      QStringLiteral("确定退出"), true);
  const bool yes = co_await std::move(ask);
  if (!yes || !self) co_return;
  QPointer<Route> progress(account_dialogs::showProgress(this, QStringLiteral("正在退出登录...")));
  // The navigator is looked up before the logout, because afterwards the page may be gone and
  // could no longer lead to it. With it at hand the note can be closed ahead of the check on the
  // page itself. It is guarded too, since it may disappear as well.
  Navigator* navigator = Navigator::of(this);
  QPointer<Navigator> nav(navigator);
  auto logout = model_->logout();
  const auto failure = co_await std::move(logout);
  // The progress note closes whatever happens next.
  if (nav && progress) nav->popRoute(progress);
  if (!self) co_return;
  // A failure ends here: the splash page is not told, and this page stays open so that the logout
  // can be tried again.
  if (failure) {
    model_->steps().notify(QStringLiteral("退出登录失败: ") + *failure, SnackbarTone::failure);
    co_return;
  }
  co_await QCoro::sleepFor(metrics::kUserCenterLogoutPause);
  if (!self) co_return;
  // The change of screen comes last, after the session is removed and the pause is over. Outside a
  // splash page there is no gate, and nothing more happens.
  if (auto* gate = AccelSplashPage::of(self)) gate->logout();
}

// Hands over factories and builds no page itself. The menu above creates the ticket, invite and
// traffic pages directly instead of through these routes, so a change to how one of them is
// constructed has to be made in both places.
void registerUserCenterPage() {
  AccelNavigation::registerPage(PageLabel::profile,
                                [](QWidget* parent) -> QWidget* { return new UserCenterView(UserCenterSteps::defaults(), parent); });
  Navigation::registerRoute(QStringLiteral("traffic"), [](QWidget* parent) -> QWidget* { return new TrafficView(parent); });
  Navigation::registerRoute(QStringLiteral("tickets"), [](QWidget* parent) -> QWidget* { return new TicketsView(parent); });
  Navigation::registerRoute(QStringLiteral("invite"), [](QWidget* parent) -> QWidget* { return new InviteView(parent); });
}
