/*
 * Builds the invitation page as a view over an InviteModel: one tab with commission figures,
 * buttons and invite codes, another with the commission records. The constructor makes the widgets
 * once, registers sync through follow and starts the first load. Data then flows one way: the
 * model's state is read by sync, which rewrites the fixed labels and rebuilds the code and record
 * lists from nothing. User actions go the other way, as coroutines started with runDetached on the
 * model or on one of the two form dialogs. Those dialogs can outlast the page or the model, so
 * their handlers hold QPointers and test them before use.
 */
#include "account_views/invite/invite_view.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include "account_views/account_dialogs.h"
#include "account_views/account_page.h"
#include "account_views/account_text.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "base/outside_text.h"
#include "common/detached.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/popup/common_popup.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

// A figure: the value large, its name below.
QWidget* figure(ThemedLabel* value, const QString& name) {
  return Column{Spacing{2}, Item{value, 0, Qt::AlignHCenter},
                Item{text(name, TextRole::bodySmall, &AppColors::muted), 0, Qt::AlignHCenter}}
      .widget();
}

}  // namespace

InviteView::InviteView(QWidget* parent) : InviteView(InviteSteps::defaults(), parent) {}

// The model is set before anything else because follow and the first loadData below already need
// it. It is a child of the page, so it ends with the page, and the steps it receives are first
// passed through withSnackbars together with this page.
InviteView::InviteView(InviteSteps steps, QWidget* parent)
    : AccountModelPage(Place::underBar, parent) {
  setModel(new InviteModel(account_layout::withSnackbars(std::move(steps), this), this));
  setObjectName(QStringLiteral("inviteView"));
  // The tab values 0 and 1 double as page indices in the stacked widget: showTab passes the value
  // straight to setCurrentIndex. The overview must therefore be added to pages_ before the
  // records, and a new tab needs the same position in both.
  tabs_ = new CommonTabBar({{0, QStringLiteral("邀请概览")}, {1, QStringLiteral("邀请记录")}}, QVariant(0),
                           theme().scheme().secondaryContainer);
  tabs_->setObjectName(QStringLiteral("inviteTabs"));
  onThemeChanged(tabs_, [bar = tabs_] { bar->setThumbColor(theme().scheme().secondaryContainer); });
  tabs_->setOnChanged([this](const QVariant& value) { showTab(value.toInt()); });
  pages_ = new QStackedWidget;
  pages_->addWidget(overviewTab());
  pages_->addWidget(recordsTab());
  // States are addressed by the order in which they are added: the spinner is 0 and the tabs with
  // their pages are 1, the two numbers sync passes to showState.
  addState(centredSpinner());
  addState(Column{Margins(kInset, kGap, kInset, 0), Spacing{kGap / 2},
                  Item{tabs_, 0, Qt::AlignHCenter}, Item{pages_, 1}}
               .widget());
  placeUnderScaffold(QStringLiteral("邀请管理"),
                     {refreshAction([this] { runDetached(model_->loadData(), QStringLiteral("[InviteView] load")); })});
  // Registered before the load starts, so that sync is in place when the model begins to report
  // changes. The model starts with loading() true, which selects the spinner.
  follow(&InviteView::sync);
  runDetached(model_->loadData(), QStringLiteral("[InviteView] load"));
}

// Serves both a press on the tab bar and a call from outside, so it sets the page and the marked
// tab together. Setting just one would let them disagree when the call did not come from the bar.
void InviteView::showTab(int index) {
  pages_->setCurrentIndex(index);
  tabs_->setSelected(QVariant(index));
}

QWidget* InviteView::overviewTab() {
  // The labels are kept in display order: registered, rate, confirmed, pending, available. This
  // differs from InviteModel::Stat, where rate is 3 and not 1, so an index into figures_ must not
  // be used as a Stat or the reverse.
  for (int i = 0; i < 5; ++i) {
    figures_.push_back(text(QString(), i < 2 ? TextRole::headlineSmall : TextRole::titleMedium, &AppColors::text, true));
    figures_.back()->setObjectName(QStringLiteral("figure%1").arg(i));
  }
  auto* stats = new AccelCard;
  auto* boxes = Row{Spacing{kGap}, Item{figure(figures_[2], QStringLiteral("确认佣金")), 1},
                    Item{figure(figures_[3], QStringLiteral("待确认佣金")), 1}}
                    .widget();
  // The available amount sits on the ink bar made below, so the text colour given in the loop is
  // replaced by the one meant for ink.
  figures_[4]->setTextStyle(accelText(TextRole::titleSmall, &AppColors::onInk, QFont::Bold));
  auto* bar = new QWidget;
  bar->setAutoFillBackground(true);
  // A palette holds a fixed colour and does not follow the theme by itself, so the ink is read
  // again at each theme change. The bar paints it because autoFillBackground is on.
  onThemeChanged(bar, [bar] {
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, appColors().ink);
    bar->setPalette(p);
  });
  Row{Margins(kInset, kGap, kInset, kGap), Spacing{kGap / 2},
      text(QStringLiteral("可提佣金: "), TextRole::bodyMedium, &AppColors::onInk), figures_[4], Stretch{}}
      .attachTo(bar);
  Column{Margins{kInset}, Spacing{kInset},
         Row{Item{figure(figures_[0], QStringLiteral("注册人数")), 1}, Item{figure(figures_[1], QStringLiteral("佣金比例")), 1}},
         boxes, bar}
      .attachTo(stats);
  auto* transfer = new AccountButton(QStringLiteral("转为余额"), AccountButton::Look::light, QStringLiteral("swap_horiz"));
  transfer->setObjectName(QStringLiteral("transfer"));
  connect(transfer, &QAbstractButton::clicked, this,
          [this] { runDetached(showTransferDialog(), QStringLiteral("[InviteView] transfer")); });
  withdraw_ = new AccountButton(QStringLiteral("申请提现"), AccountButton::Look::filled, QStringLiteral("payments"));
  withdraw_->setObjectName(QStringLiteral("withdraw"));
  connect(withdraw_, &QAbstractButton::clicked, this,
          [this] { runDetached(showWithdrawDialog(), QStringLiteral("[InviteView] withdraw")); });
  auto* generate = new AccountButton(QStringLiteral("生成"), AccountButton::Look::light, QStringLiteral("add"));
  generate->setObjectName(QStringLiteral("generate"));
  connect(generate, &QAbstractButton::clicked, this,
          [this] { runDetached(model_->generateCode(), QStringLiteral("[InviteView] generate")); });
  auto* codeCard = new AccelCard;
  // The list stays empty here; syncCodes fills codes_ from the model and empties it again at the
  // next sync.
  auto* codeList = new QWidget;
  codes_ = new QVBoxLayout(codeList);
  codes_->setContentsMargins(0, 0, 0, 0);
  codes_->setSpacing(kGap / 2);
  Column{Margins{kInset}, Spacing{kGap},
         Row{Item{text(QStringLiteral("我的邀请码"), TextRole::titleSmall, &AppColors::text, true), 0, Qt::AlignVCenter},
             Stretch{}, generate},
         codeList}
      .attachTo(codeCard);
  // Without an answer the tab says so in place of figures, codes and buttons.
  overviewBody_ =
      Column{Spacing{kInset}, stats, Row{Spacing{kGap}, Item{transfer, 1}, Item{withdraw_, 1}}, codeCard}.widget();
  overviewFailure_ = new LoadFailure(LoadFailure::Place::page,
                                     [this] { runDetached(model_->loadData(), QStringLiteral("[InviteView] load")); });
  auto* column = new QWidget;
  // Body and failure share one column, and sync shows exactly one of them, so the stretch keeps
  // whichever is visible at the top.
  Column{overviewBody_, overviewFailure_, Stretch{}}.attachTo(column);
  return scrolling(column);
}

// Creates just the empty layout. Cards, spinner, failure and the load button are all put there by
// syncRecords, including the stretch at the end, since clearing the layout removes that too.
QWidget* InviteView::recordsTab() {
  auto* column = new QWidget;
  records_ = new QVBoxLayout(column);
  records_->setContentsMargins(0, 0, 0, 0);
  records_->setSpacing(kGap / 2);
  return scrolling(column);
}

QStringList InviteView::figures() const {
  QStringList shown;
  for (auto* label : figures_) shown << label->text();
  return shown;
}

// Copies the whole model state to the widgets without comparing it with what was shown, so it may
// run any number of times. Code and record rows are replaced on each run: no pointer to such a row
// may be kept across a sync.
void InviteView::sync() {
  showState(model_->loading() ? 0 : 1);
  const auto& failure = model_->overviewError();
  // The model sets overviewError while no figures have come yet. A failed reload leaves it unset,
  // so the older figures stay visible here.
  overviewBody_->setVisible(!failure);
  overviewFailure_->setVisible(failure.has_value());
  overviewFailure_->setReason(failure.value_or(QString()));
  // Maps Stat positions to display positions. Registered is a plain count and rate a whole
  // percentage, so a rate of 15 shows as "15%"; the other three are cents and go through money().
  // A missing statistic reads as 0.
  figures_[0]->setText(QString::number(model_->stat(InviteModel::registered)));
  figures_[1]->setText(QString::number(model_->stat(InviteModel::rate)) + QStringLiteral("%"));
  figures_[2]->setText(model_->money(model_->stat(InviteModel::confirmed)));
  figures_[3]->setText(model_->money(model_->stat(InviteModel::pending)));
  figures_[4]->setText(model_->money(model_->stat(InviteModel::available)));
  // The model starts out with withdrawals closed, so the button is disabled until loaded settings
  // open them.
  const bool closed = model_->withdrawClosed();
  withdraw_->setText(closed ? QStringLiteral("提现关闭") : QStringLiteral("申请提现"));
  withdraw_->setEnabled(!closed);
  // The caption may have changed, so the layout is asked to measure the button again.
  withdraw_->updateGeometry();
  syncCodes();
  syncRecords();
}

void InviteView::syncCodes() {
  clear(codes_);
  if (model_->codes().empty()) {
    codes_->addWidget(text(QStringLiteral("暂无邀请码"), TextRole::bodyMedium, &AppColors::muted));
    return;
  }
  for (const auto& item : model_->codes()) {
    const QString code = account_text::text(item, "code");
    ThemeText style = accelText(TextRole::titleSmall, &AppColors::text, QFont::Bold);
    style.mono = true;
    // One line, cut with an ellipsis where the row ends (the copy button copies it whole).
    auto* value = new TooltipText(code, style);
    value->setObjectName(QStringLiteral("inviteCode"));
    auto* copy = new IconButton(QStringLiteral("content_copy"));
    copy->setObjectName(QStringLiteral("copy:") + code);
    // The code is captured by value: the model may replace its list while this row is still on
    // screen, and a reference into the old list would dangle.
    connect(copy, &QAbstractButton::clicked, this, [this, code] { copyCode(code); });
    auto* row = Row{Spacing{kGap},
                    Item{Column{Spacing{2}, value,
                                text(QStringLiteral("访问次数: ") +
                                         QString::number(account_text::integer(item, "pv").value_or(0)),
                                     TextRole::bodySmall, &AppColors::muted)}
                             .widget(),
                         1},
                    copy}
                    .widget();
    row->setObjectName(QStringLiteral("codeRow"));
    codes_->addWidget(row);
  }
}

// Rebuilds the records tab in one of three forms: a failure alone, the empty notice alone, or the
// cards followed by one tail item. Having no records while loading matches neither early return,
// so it falls through to zero cards and the spinner.
void InviteView::syncRecords() {
  clear(records_);
  // A page that did not come: its failure where it would have stood, with 重试.
  const auto& failure = model_->recordsError();
  // Dereferences failure, so it may be called just where failure is known to be set; both callers
  // below test it first.
  const auto failed = [&] {
    // With no cards on screen the retry asks for the first page again, loadDetails(true). With
    // cards present it asks for the next one, and as the page number moves only after an answer,
    // that is the same page that failed.
    const bool first = model_->records().empty();
    // The load rebuilds the records, and with them this part: it starts once the press is over.
    auto* shown = new LoadFailure(first ? LoadFailure::Place::page : LoadFailure::Place::inset, [this, first] {
      // The model is both the timer's context and the captured pointer: if it is destroyed before
      // the timer fires, the call is dropped. The lambda leaves out the page and the failure
      // widget, which the rebuild may already have removed.
      QTimer::singleShot(0, model_, [model = model_, first] {
        runDetached(model->loadDetails(first), QStringLiteral("[InviteView] records"));
      });
    });
    shown->setReason(*failure);
    return shown;
  };
  if (model_->records().empty() && failure && !model_->loadingRecords()) {
    records_->addWidget(failed());
    records_->addStretch();
    return;
  }
  if (model_->records().empty() && !model_->loadingRecords()) {
    records_->addWidget(text(QStringLiteral("暂无邀请记录"), TextRole::bodyMedium, &AppColors::muted), 0, Qt::AlignHCenter);
    records_->addStretch();
    return;
  }
  for (const auto& record : model_->records()) {
    // A missing or unreadable amount counts as 0, which shows with a plus sign but in the normal
    // text colour; green is kept for amounts above zero.
    const long long earned = account_text::integer(record, "get_amount").value_or(0);
    auto* card = new AccelCard;
    card->setObjectName(QStringLiteral("recordRow"));
    auto* gain = text(QStringLiteral("+") + model_->money(earned), TextRole::titleSmall,
                      earned > 0 ? &AppColors::positive : &AppColors::text, true);
    const QString trade = account_text::text(record, "trade_no");
    auto* lines = Column{Spacing{4},
                         Row{text(QStringLiteral("订单: ") + model_->money(account_text::integer(record, "order_amount").value_or(0)),
                                  TextRole::bodyMedium, &AppColors::text),
                             Stretch{}, gain}}
                      .widget();
    if (!trade.isEmpty())
      lines->layout()->addWidget(
          new TooltipText(QStringLiteral("订单号: ") + trade, accelText(TextRole::bodySmall, &AppColors::muted)));
    lines->layout()->addWidget(text(account_text::formatTime(account_text::integer(record, "created_at"),
                                                             QStringLiteral("yyyy-MM-dd HH:mm")),
                                    TextRole::bodySmall, &AppColors::faint));
    Column{Margins{kGap}, lines}.attachTo(card);
    records_->addWidget(card);
  }
  // The order of these tests decides the tail: a running load hides an earlier failure, and a
  // failure hides the load button, so two ways to ask for a page never stand together. With 10 of
  // 23 records the button shows; with all 23, hasMore() is false and nothing follows the cards.
  if (model_->loadingRecords()) {
    records_->addWidget(accelSpinner(24, &AppColors::ink), 0, Qt::AlignHCenter);
  } else if (failure) {
    records_->addWidget(failed());
  } else if (model_->hasMore()) {
    auto* more = new AccountButton(QStringLiteral("加载更多"), AccountButton::Look::light);
    more->setObjectName(QStringLiteral("loadMore"));
    // The load rebuilds the records, and with them this button: it starts once the press is over.
    connect(more, &QAbstractButton::clicked, this, [this] {
      QTimer::singleShot(0, model_, [model = model_] {
        runDetached(model->loadDetails(false), QStringLiteral("[InviteView] more"));
      });
    });
    records_->addWidget(more, 0, Qt::AlignHCenter);
  }
  records_->addStretch();
}

// Text and notice come from one copyText call, so the message matches what was really copied: the
// full link when a website is configured, otherwise the bare code.
void InviteView::copyCode(const QString& code) {
  const auto [copied, notice] = model_->copyText(code);
  QGuiApplication::clipboard()->setText(copied);
  model_->steps().notify(notice, SnackbarTone::success);
}

// Builds the form, shows it and waits for its route. Sending happens in the submit handler, apart
// from this wait, so the dialog stays open during the request and after a refusal.
QCoro::Task<> InviteView::showWithdrawDialog() {
  QPointer<InviteView> self(this);
  // A copy, so a reload that replaces the model's methods does not change the menu of an open
  // form.
  const auto methods = model_->withdrawMethods();
  // The choice is shared by the menu items, which write it, and the submit handler, which reads
  // it. It starts at the first method and stays unset when there are none; checkWithdraw is then
  // given an empty optional.
  auto chosen = std::make_shared<std::optional<QString>>();
  if (!methods.empty()) *chosen = methods.front();
  auto* amount = new OutlinedTextField({.label = QStringLiteral("提现金额"), .hintText = QStringLiteral("请输入金额（元）")});
  amount->setObjectName(QStringLiteral("amount"));
  auto* account = new OutlinedTextField({.label = QStringLiteral("提现账户"), .hintText = QStringLiteral("请输入收款账户")});
  account->setObjectName(QStringLiteral("account"));
  // A method's name of any length from the panel: what the chip and the menu show of it.
  auto* chip = new AuthTextButton(outside_text::cut(chosen->value_or(QStringLiteral("-"))), AuthTextButton::Shape::chip);
  chip->setObjectName(QStringLiteral("method"));
  // The menu is a separate widget, so its items reach the chip through a guarded pointer and do
  // not assume that it still exists.
  QPointer<AuthTextButton> shownChip(chip);
  // The first function supplies the anchor and makes a press on the chip open the menu a small gap
  // away; the second builds the menu from the copied methods.
  auto* picker = new CommonPopupBox(
      [chip](const CommonPopupBox::Open& open) {
        connect(chip, &QAbstractButton::clicked, chip,
                [open] { open(QPoint(0, metrics::kInviteMenuGap)); });
        return chip;
      },
      [methods, chosen, shownChip] {
        std::vector<PopupMenuItemData> items;
        for (const auto& method : methods)
          items.push_back({.label = outside_text::cut(method), .onPressed = [method, chosen, shownChip] {
                             *chosen = method;
                             // Just the caption is shortened. The full name was stored in chosen
                             // above, and that is what is sent.
                             if (shownChip) shownChip->setText(outside_text::cut(method));
                           }});
        return new CommonPopupMenu(std::move(items));
      });
  picker->setAnchorCorner(Qt::BottomLeftCorner);
  auto* content = Column{Spacing{kGap},
                         text(QStringLiteral("可提金额: ") + model_->money(model_->stat(InviteModel::available)),
                              TextRole::bodyMedium, &AppColors::text, true),
                         amount,
                         Row{Spacing{kGap}, Item{text(QStringLiteral("提现方式"), TextRole::bodyMedium, &AppColors::muted), 0, Qt::AlignVCenter},
                             picker, Stretch{}},
                         account}
                      .widget();
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* submit = new AccountButton(QStringLiteral("提交"), AccountButton::Look::filled);
  submit->setObjectName(QStringLiteral("submit"));
  auto* dialog = new CommonDialog(QStringLiteral("申请提现"), content, {cancel, submit});
  dialog->setObjectName(QStringLiteral("withdrawDialog"));
  QPointer<CommonDialog> guard(dialog);
  connect(cancel, &QAbstractButton::clicked, dialog, [guard] { account_dialogs::close(guard); });
  connect(submit, &QAbstractButton::clicked, dialog, [self, guard, amount, account, submit, chosen] {
    // A press while a request runs is ignored, so one form cannot send the same withdrawal twice
    // at once.
    if (!self || !guard || submit->busy()) return;
    InviteModel* model = self->model_;
    // The checks run before anything is sent. A refusal is told and the form stays open and
    // editable, since the button has not been made busy yet.
    if (const auto refusal = model->checkWithdraw(amount->text(), *chosen, account->text())) {
      model->steps().notify(*refusal, SnackbarTone::plain);
      return;
    }
    submit->setBusy(true);
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // copied into the coroutine's frame, while captures would live in this local closure, which is
    // gone once the click handler returns during the request.
    auto send = [](QPointer<InviteModel> m, QPointer<CommonDialog> shown, QPointer<AccountButton> button, QString typed,
                   QString method, QString payee) -> QCoro::Task<> {
      if (!m) co_return;
      auto request = m->withdraw(std::move(typed), std::move(method), std::move(payee));
      // Page, dialog and button may all be gone after this wait, so from here on the code touches
      // just the guarded pointers.
      const bool sent = co_await std::move(request);
      // A refused request keeps the dialog with what was typed.
      if (sent && shown) account_dialogs::close(shown);
      else if (button) button->setBusy(false);
    };
    runDetached(send(model, guard, submit, amount->text(), chosen->value_or(QString()), account->text()),
                QStringLiteral("[InviteView] withdraw"));
  });
  Route* route = account_dialogs::show(this, dialog, true);
  // Without a route there is nothing to wait for and the coroutine ends at once.
  if (route) co_await route->result();
}

// Follows the same pattern as the withdrawal form with the amount as its one field: check, mark
// busy, send detached, then close on success or release the button.
QCoro::Task<> InviteView::showTransferDialog() {
  QPointer<InviteView> self(this);
  auto* amount = new OutlinedTextField({.label = QStringLiteral("转账金额"), .hintText = QStringLiteral("请输入金额（元）")});
  amount->setObjectName(QStringLiteral("amount"));
  auto* content = Column{Spacing{kGap},
                         text(QStringLiteral("可转金额: ") + model_->money(model_->stat(InviteModel::available)),
                              TextRole::bodyMedium, &AppColors::text, true),
                         amount}
                      .widget();
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* confirm = new AccountButton(QStringLiteral("确定"), AccountButton::Look::filled);
  confirm->setObjectName(QStringLiteral("submit"));
  auto* dialog = new CommonDialog(QStringLiteral("佣金转余额"), content, {cancel, confirm});
  dialog->setObjectName(QStringLiteral("transferDialog"));
  QPointer<CommonDialog> guard(dialog);
  connect(cancel, &QAbstractButton::clicked, dialog, [guard] { account_dialogs::close(guard); });
  connect(confirm, &QAbstractButton::clicked, dialog, [self, guard, amount, confirm] {
    if (!self || !guard || confirm->busy()) return;
    InviteModel* model = self->model_;
    // This check is static and sees just the typed text; it cannot compare the amount with the
    // available commission shown above.
    if (const auto refusal = InviteModel::checkTransfer(amount->text())) {
      model->steps().notify(*refusal, SnackbarTone::plain);
      return;
    }
    confirm->setBusy(true);
    // Without captures for the same reason as in the withdrawal form: the closure ends with the
    // click handler, while the request may still be running.
    auto send = [](QPointer<InviteModel> m, QPointer<CommonDialog> shown, QPointer<AccountButton> button,
                   QString typed) -> QCoro::Task<> {
      if (!m) co_return;
      auto request = m->transfer(std::move(typed));
      const bool sent = co_await std::move(request);
      // After a failure the dialog keeps the typed amount, and clearing the busy mark allows
      // another attempt.
      if (sent && shown) account_dialogs::close(shown);
      else if (button) button->setBusy(false);
    };
    runDetached(send(model, guard, confirm, amount->text()), QStringLiteral("[InviteView] transfer"));
  });
  Route* route = account_dialogs::show(this, dialog, true);
  if (route) co_await route->result();
}
