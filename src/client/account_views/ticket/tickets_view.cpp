/*
 * Shows support tickets on two stacked pages, a card list and one ticket's conversation. Button
 * presses go to the model, directly or through coroutines started with runDetached; the model's
 * changed signal leads back to sync, which refills both pages and picks one by whether a ticket is
 * selected. The model's scrollToEnd signal redraws the conversation and moves to its end. Both
 * pages must be built before the first sync, which writes to widgets they store in members.
 * Coroutines that touch the view after a wait check a QPointer to it first.
 */
#include "account_views/ticket/tickets_view.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

#include "account_views/account_dialogs.h"
#include "account_views/account_page.h"
#include "account_views/account_text.h"
#include "account_views/ticket/new_ticket_dialog.h"
#include "account_views/ticket/ticket_bubble.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "common/detached.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/network_picture.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

// The pill has no parent yet, so the caller must put it into a layout that takes it over.
AccountPill* chip(const TicketRules::Chip& chip) { return new AccountPill(chip.label, chip.color); }

}  // namespace

TicketsView::TicketsView(QWidget* parent) : TicketsView(TicketSteps::defaults(), parent) {}

// The signals are connected and a first sync is done before loadTickets starts. A QCoro task runs
// at once up to its first suspension, so a change reported that early already finds a slot and
// finished pages.
TicketsView::TicketsView(TicketSteps steps, QWidget* parent)
    : QWidget(parent), model_(new TicketsModel(account_layout::withSnackbars(std::move(steps), this), this)) {
  setObjectName(QStringLiteral("ticketsView"));
  modes_ = new QStackedLayout(this);
  // The order fixes the indices that sync and mode use: the list is 0, the detail page 1.
  modes_->addWidget(listPage());
  modes_->addWidget(detailPage());
  connect(model_, &TicketsModel::changed, this, &TicketsView::sync);
  connect(model_, &TicketsModel::scrollToEnd, this, &TicketsView::scrollToEnd);
  sync();
  runDetached(model_->loadTickets(), QStringLiteral("[TicketsView] list"));
}

// Builds the list page and fills listStack_ in the order syncList counts on: 0 spinner, 1 empty
// state, 2 cards, 3 failure. Inserting a page in between means changing the numbers there too.
QWidget* TicketsView::listPage() {
  auto* body = new QWidget;
  fillWithPage(body);
  listStack_ = new QStackedLayout(body);
  listStack_->addWidget(account_layout::centredSpinner());
  listStack_->addWidget(account_layout::emptyState(QStringLiteral("support_agent"), QStringLiteral("暂无工单")));
  auto* column = new QWidget;
  cards_ = new QVBoxLayout(column);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(kGap);
  listStack_->addWidget(scrolling(column));
  listFailure_ = new LoadFailure(LoadFailure::Place::page,
                                 [this] { runDetached(model_->loadTickets(), QStringLiteral("[TicketsView] list")); });
  listStack_->addWidget(listFailure_);
  auto* refresh = new IconButton(QStringLiteral("refresh"));
  refresh->setObjectName(QStringLiteral("refresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { runDetached(model_->loadTickets(), QStringLiteral("[TicketsView] list")); });
  auto* add = new FloatingActionButton(QStringLiteral("add"));
  add->setObjectName(QStringLiteral("newTicket"));
  add->setLabel(QStringLiteral("新建工单"));
  // Kept so that syncList can link the last card to this button in the tab order after each
  // rebuild.
  newTicket_ = add;
  connect(add, &FloatingActionButton::clicked, this,
          [this] { runDetached(showCreateTicketDialog(), QStringLiteral("[TicketsView] new ticket")); });
  return new CommonScaffold({.title = QStringLiteral("我的工单"), .body = body, .actions = {refresh}, .floatingButton = add});
}

// Builds the detail page once, with empty texts that syncDetail fills for whichever ticket is
// selected. talkStack_ holds 0 spinner, 1 no messages, 2 conversation, 3 failure, and syncDetail
// chooses by these numbers.
QWidget* TicketsView::detailPage() {
  auto* back = new IconButton(QStringLiteral("arrow_back"));
  back->setObjectName(QStringLiteral("backToList"));
  // Leaves the page switch to the model: sync derives the page from selected(), so setting modes_
  // directly would be undone at the next change.
  connect(back, &QAbstractButton::clicked, model_, &TicketsModel::backToList);
  auto* bar = Row{Margins(4, 4, kInset, 4), Spacing{4}, back,
                  Item{new ThemedLabel(QStringLiteral("工单详情"), {.role = TextRole::titleLarge}), 1, Qt::AlignVCenter}}
                  .widget();
  subject_ = new WrappedText(QString(), accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold));
  subject_->setObjectName(QStringLiteral("ticketSubject"));
  status_ = new AccountPill(QString(), &AppColors::faint);
  priority_ = new AccountPill(QString(), &AppColors::text);
  close_ = new AccountButton(QStringLiteral("关闭工单"), AccountButton::Look::warning);
  close_->setObjectName(QStringLiteral("closeTicket"));
  connect(close_, &QAbstractButton::clicked, this, [this] { runDetached(closeTicket(), QStringLiteral("[TicketsView] close")); });
  auto* header = new AccelCard;
  Column{Margins{kInset}, Spacing{kGap / 2}, subject_,
         Row{Spacing{kGap / 2}, Item{status_, 0, Qt::AlignVCenter}, Item{priority_, 0, Qt::AlignVCenter}, Stretch{}, close_}}
      .attachTo(header);
  auto* conversation = new QWidget;
  bubbles_ = new QVBoxLayout(conversation);
  bubbles_->setContentsMargins(0, 0, 0, 0);
  bubbles_->setSpacing(kGap);
  // The stretch under the conversation takes the spare height, so a few short messages stay at the
  // top instead of spreading out.
  talk_ = new CommonScrollView(Column{Margins(kInset, 0, kInset, 0), conversation, Stretch{}}.widget());
  auto* talkBox = new QWidget;
  talkStack_ = new QStackedLayout(talkBox);
  talkStack_->addWidget(account_layout::centredSpinner());
  talkStack_->addWidget(Column{Stretch{}, Item{text(QStringLiteral("暂无消息"), TextRole::bodyMedium, &AppColors::muted), 0, Qt::AlignHCenter},
                               Stretch{}}
                            .widget());
  talkStack_->addWidget(talk_);
  talkFailure_ = new LoadFailure(LoadFailure::Place::page, [this] {
    // A retry needs a selected ticket to know what to load; without one the press does nothing. An
    // id that cannot be read is passed on as 0.
    if (const auto& selected = model_->selected())
      runDetached(model_->loadTicketDetail(account_text::integer(*selected, "id").value_or(0), false),
                  QStringLiteral("[TicketsView] detail"));
  });
  talkStack_->addWidget(talkFailure_);
  picture_ = new IconButton(QStringLiteral("image"));
  picture_->setObjectName(QStringLiteral("uploadPicture"));
  picture_->setToolTip(QStringLiteral("上传图片"));
  connect(picture_, &QAbstractButton::clicked, this, [this] { runDetached(uploadImage(), QStringLiteral("[TicketsView] picture")); });
  reply_ = new OutlinedTextField({.hintText = QStringLiteral("输入回复内容..."), .maxLines = 3});
  reply_->setObjectName(QStringLiteral("replyField"));
  send_ = new AccountButton({}, AccountButton::Look::round, QStringLiteral("send"));
  send_->setObjectName(QStringLiteral("send"));
  connect(send_, &QAbstractButton::clicked, this, [this] { runDetached(sendReply(), QStringLiteral("[TicketsView] reply")); });
  replyBox_ = Row{Margins(kInset, kGap / 2, kInset, kGap), Spacing{kGap / 2}, Item{picture_, 0, Qt::AlignBottom},
                  Item{reply_, 1}, Item{send_, 0, Qt::AlignBottom}}
                  .widget();
  // What the page tells (a reply that failed, a picture uploading) leaves the reply in sight.
  keepClearOfSnackbars(replyBox_);
  auto* page = new QWidget;
  fillWithPage(page);
  // Only talkBox has a stretch factor, so the conversation gains the height that replyBox_ gives
  // up when it is hidden for a closed ticket.
  Column{bar, Item{Column{Margins(kInset, kGap / 2, kInset, kGap), header}.widget(), 0}, Item{talkBox, 1}, replyBox_}.attachTo(page);
  return page;
}

int TicketsView::mode() const { return modes_->currentIndex(); }

// Refreshes both pages whichever is visible, and switches only afterwards, so the page that comes
// up already has its current contents.
void TicketsView::sync() {
  syncList();
  syncDetail();
  // The ticket opened takes the keyboard into its reply field.
  showStackPage(modes_, model_->selected() ? 1 : 0, StackFocus::asPush);
}

void TicketsView::syncList() {
  listFailure_->setReason(model_->listError().value_or(QString()));
  // The first match wins: loading hides an error, and an error hides tickets still held. With
  // three tickets and an error set, the failure page (3) shows, not the cards (2).
  listStack_->setCurrentIndex(model_->listLoading()       ? 0
                              : model_->listError()       ? 3
                              : model_->tickets().empty() ? 1
                                                          : 2);
  // Cards are not matched to tickets but rebuilt on each change, so no pointer to a card may be
  // kept across a sync.
  clear(cards_);
  QWidget* last = nullptr;
  for (const Json& ticket : model_->tickets()) {
    auto* card = new AccelCard;
    card->setObjectName(QStringLiteral("ticketCard"));
    // One line, cut with an ellipsis; presses belong to the card.
    auto* subject = new TooltipText(account_text::text(ticket, "subject"),
                                    accelText(TextRole::titleSmall, &AppColors::text, QFont::Bold));
    subject->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* mark = icon(QStringLiteral("support_agent"), metrics::kTicketCardIcon, &AppColors::muted);
    mark->setBesideText(TextRole::titleSmall);
    Column{Margins{kInset}, Spacing{kGap / 2},
           Row{Spacing{kGap / 2}, mark, Item{subject, 1},
               chip(TicketRules::status(ticket))},
           Row{chip(TicketRules::priority(ticket)), Stretch{},
               text(TicketRules::formatDate(ticket, "updated_at"), TextRole::bodySmall, &AppColors::faint)}}
        .attachTo(card);
    // Opening a ticket rebuilds the list, and with it this card: the ticket is
    // opened once the press is over, from a copy of its own.
    card->setOnPressed([model = model_, ticket] {
      QTimer::singleShot(0, model, [model, ticket] { model->selectTicket(ticket); });
    });
    cards_->addWidget(card);
    last = card;
  }
  // Tab walks the cards in the order shown, then reaches the floating button.
  if (last) QWidget::setTabOrder(last, newTicket_);
  // Added anew with each rebuild, after the last card, so that the cards keep their own height and
  // gather at the top.
  cards_->addStretch();
}

void TicketsView::syncDetail() {
  const auto& selected = model_->selected();
  // With no ticket open the count goes back to -1, which no message count equals, so the next
  // ticket opened has its bubbles built even if it has as many messages as the last one.
  if (!selected) {
    shownMessages_ = -1;
    return;
  }
  subject_->setText(account_text::text(*selected, "subject"));
  const auto status = TicketRules::status(*selected);
  status_->set(status.label, status.color);
  const auto priority = TicketRules::priority(*selected);
  priority_->set(priority.label, priority.color);
  // A closed ticket loses both the close button and the reply box, leaving its conversation to
  // read only.
  const bool closed = TicketRules::isClosed(*selected);
  close_->setVisible(!closed);
  replyBox_->setVisible(!closed);
  // Asked again at each sync: the picture button needs an imageKey step that is set and returns a
  // key that is not empty.
  picture_->setVisible(model_->steps().imageKey && !model_->steps().imageKey().isEmpty());
  send_->setBusy(model_->sending());
  const auto& messages = model_->messages();
  talkFailure_->setReason(model_->detailError().value_or(QString()));
  talkStack_->setCurrentIndex(model_->detailLoading() ? 0 : model_->detailError() ? 3 : messages.empty() ? 1 : 2);
  // Only the number of messages is compared, not their contents. If three are drawn and a change
  // merely turns the busy mark on, 3 equals 3 and the bubbles stay; a fourth message rebuilds all
  // four. A redraw at an equal count has to reset shownMessages_ first, as scrollToEnd does.
  if (shownMessages_ == static_cast<int>(messages.size()) && bubbles_->count() > 0) return;
  shownMessages_ = static_cast<int>(messages.size());
  clear(bubbles_);
  for (const Json& message : messages) {
    auto* bubble = new TicketBubble(message);
    // Fitted here because resizeEvent reaches only the bubbles that exist when the view changes
    // size.
    bubble->fit(bubbleWidth());
    bubbles_->addWidget(bubble, 0, bubble->mine() ? Qt::AlignRight : Qt::AlignLeft);
  }
}

// The share is a percentage of the whole view's width: at 75, a view 800 pixels wide gives 600.
// The lower bound of 1 keeps the width positive while the view has none.
int TicketsView::bubbleWidth() const {
  return std::max(1, width() * metrics::kTicketBubbleShare / 100);
}

void TicketsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A bubble is at most three quarters of the page wide.
  for (int i = 0; i < bubbles_->count(); ++i)
    if (auto* bubble = dynamic_cast<TicketBubble*>(bubbles_->itemAt(i)->widget())) bubble->fit(bubbleWidth());
}

void TicketsView::scrollToEnd() {
  // Makes the count differ, so syncDetail rebuilds the bubbles even when the number of messages is
  // unchanged.
  shownMessages_ = -1;
  syncDetail();
  QPointer<CommonScrollView> talk(talk_);
  // The scroll bar's maximum follows the content's layout, which the new bubbles have not been
  // through yet. Waiting for the event loop lets it be worked out before the jump.
  QTimer::singleShot(0, talk_, [talk] {
    if (talk) talk->verticalScrollBar()->setValue(talk->verticalScrollBar()->maximum());
  });
}

// Reads the bubbles on screen rather than the model's messages, so it tells what was last drawn.
QStringList TicketsView::conversation() const {
  QStringList lines;
  for (int i = 0; i < bubbles_->count(); ++i)
    if (auto* bubble = dynamic_cast<TicketBubble*>(bubbles_->itemAt(i)->widget())) lines << bubble->line();
  return lines;
}

// The pictures belong to their bubbles, so the pointers should not be kept past the next rebuild.
QList<NetworkPicture*> TicketsView::pictures() const {
  QList<NetworkPicture*> shown;
  for (int i = 0; i < bubbles_->count(); ++i)
    if (auto* bubble = dynamic_cast<TicketBubble*>(bubbles_->itemAt(i)->widget()))
      for (auto* picture : bubble->pictures()) shown << picture;
  return shown;
}

QCoro::Task<> TicketsView::sendReply() {
  QPointer<TicketsView> self(this);
  auto send = model_->sendReply(reply_->text());
  const bool sent = co_await std::move(send);
  // The field is emptied only when the model reports the reply as sent; after a failure the text
  // stays for another try. self comes first because reply_ may be gone with the view.
  if (self && sent) reply_->setText(QString());
}

QCoro::Task<> TicketsView::closeTicket() {
  QPointer<TicketsView> self(this);
  auto ask = account_dialogs::confirm(this, QStringLiteral("关闭工单"),
                                      QStringLiteral("确定要关闭该工单吗？关闭后将无法继续回复。"), QStringLiteral("确定"),
                                      false);
  const bool yes = co_await std::move(ask);
  // The selection is checked again because it may have changed while the question was open.
  if (!self || !yes || !model_->selected()) co_return;
  auto close = model_->closeTicket();
  co_await std::move(close);
}

QCoro::Task<> TicketsView::uploadImage() {
  QPointer<TicketsView> self(this);
  const QString key = model_->steps().imageKey ? model_->steps().imageKey() : QString();
  // The lambda lets the model ask, during the upload, whether this view still exists.
  auto upload = model_->uploadImage(key, true, [self] { return static_cast<bool>(self); });
  const auto address = co_await std::move(upload);
  if (!self || !address) co_return;
  // Reads the field after the wait, so text typed during the upload is kept and the picture is
  // added to it.
  reply_->setText(TicketRules::withImage(reply_->text(), *address, true));
}

QCoro::Task<> TicketsView::showCreateTicketDialog() {
  auto shown = showNewTicketDialog(this, model_);
  co_await std::move(shown);
}
