#include "account_views/ticket/tickets_view.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

#include "account_views/account_dialogs.h"
#include "account_views/account_layout.h"
#include "account_views/account_text.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "common/detached.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/network_picture.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/metrics.h"

namespace {

using account_layout::clear;
using account_layout::icon;
using account_layout::scrolling;
using account_layout::text;

constexpr int kInset = 16;
constexpr int kGap = 12;
constexpr int kCardIcon = 20;
constexpr int kBubblePad = 12;
constexpr int kBubbleShare = 75;
constexpr int kBubbleLineGap = 4;
constexpr int kNewTicketWideWindow = 600;
constexpr int kNewTicketWideDialog = 480;

AccountPill* chip(const TicketRules::Chip& chip) { return new AccountPill(chip.label, chip.color); }

// A message: the sender and time over the Markdown text and its pictures, on a
// dark (own) or light bubble.
class Bubble final : public QWidget {
 public:
  Bubble(const Json& message, QWidget* parent = nullptr) : QWidget(parent), mine_(TicketRules::isMine(message)) {
    setObjectName(QStringLiteral("bubble"));
    const AppColorRole ink = mine_ ? &AppColors::onInk : &AppColors::text;
    sender_ = mine_ ? QStringLiteral("我") : QStringLiteral("客服");
    body_ = account_text::text(message, "message");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kBubblePad, kBubblePad, kBubblePad, kBubblePad);
    column->setSpacing(kBubbleLineGap);
    column->addWidget(Row{Spacing{6}, text(sender_, TextRole::labelMedium, ink, true),
                          text(TicketRules::formatDate(message, "created_at"), TextRole::labelSmall,
                               mine_ ? &AppColors::faint : &AppColors::muted),
                          Stretch{}}
                          .widget());
    for (const auto& part : TicketRules::splitPictures(body_)) {
      if (part.picture) {
        auto* picture = new NetworkPicture(part.text);
        pictures_.push_back(picture);
        column->addWidget(picture);
        continue;
      }
      auto* label = new ThemedLabel(QString(), bubbleText(mine_));
      label->setTextFormat(Qt::MarkdownText);
      label->setWordWrap(true);
      label->setOpenExternalLinks(false);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      label->setText(part.text);
      labels_.push_back(label);
      column->addWidget(label);
    }
    // The text's room follows the text scale.
    QObject::connect(&theme(), &Theme::changed, this, [this] {
      if (maxWidth_ > 0) fit(maxWidth_);
      update();
    });
  }
  [[nodiscard]] bool mine() const { return mine_; }
  [[nodiscard]] const std::vector<NetworkPicture*>& pictures() const { return pictures_; }
  // At most `maxWidth` wide; the text takes the room its longest line needs,
  // a picture its own width.
  void fit(int maxWidth) {
    maxWidth_ = maxWidth;
    setMaximumWidth(maxWidth);
    const int room = std::max(0, maxWidth - 2 * kBubblePad);
    const QFontMetrics metrics(bubbleText(mine_).resolve().font);
    for (auto* label : labels_) {
      int ideal = 0;
      for (const auto& line : label->text().split(QLatin1Char('\n'))) ideal = std::max(ideal, metrics.horizontalAdvance(line));
      label->setMinimumWidth(std::min(ideal + 2, room));
    }
    for (auto* picture : pictures_) picture->setMaximumWidth(room);
  }
  [[nodiscard]] QString line() const { return sender_ + QStringLiteral(": ") + body_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mine_ ? appColors().ink : appColors().fieldFill);
    painter.drawRoundedRect(QRectF(rect()), kBubblePad, kBubblePad);
  }

 private:
  static ThemeText bubbleText(bool mine) {
    return accelText(TextRole::bodyMedium, mine ? &AppColors::onInk : &AppColors::text);
  }

  bool mine_;
  int maxWidth_ = 0;
  std::vector<ThemedLabel*> labels_;
  std::vector<NetworkPicture*> pictures_;
  QString sender_;
  QString body_;
};

}  // namespace

TicketsView::TicketsView(QWidget* parent) : TicketsView(TicketSteps::defaults(), parent) {}

TicketsView::TicketsView(TicketSteps steps, QWidget* parent)
    : QWidget(parent), model_(new TicketsModel(account_layout::withSnackbars(std::move(steps), this), this)) {
  setObjectName(QStringLiteral("ticketsView"));
  modes_ = new QStackedLayout(this);
  modes_->addWidget(listPage());
  modes_->addWidget(detailPage());
  connect(model_, &TicketsModel::changed, this, &TicketsView::sync);
  connect(model_, &TicketsModel::scrollToEnd, this, &TicketsView::scrollToEnd);
  sync();
  runDetached(model_->loadTickets(), QStringLiteral("[TicketsView] list"));
}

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
  auto* refresh = new IconButton(QStringLiteral("refresh"));
  refresh->setObjectName(QStringLiteral("refresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { runDetached(model_->loadTickets(), QStringLiteral("[TicketsView] list")); });
  auto* add = new FloatingActionButton(QStringLiteral("add"));
  add->setObjectName(QStringLiteral("newTicket"));
  add->setLabel(QStringLiteral("新建工单"));
  connect(add, &FloatingActionButton::clicked, this,
          [this] { runDetached(showCreateTicketDialog(), QStringLiteral("[TicketsView] new ticket")); });
  return new CommonScaffold({.title = QStringLiteral("我的工单"), .body = body, .actions = {refresh}, .floatingButton = add});
}

QWidget* TicketsView::detailPage() {
  auto* back = new IconButton(QStringLiteral("arrow_back"));
  back->setObjectName(QStringLiteral("backToList"));
  connect(back, &QAbstractButton::clicked, model_, &TicketsModel::backToList);
  auto* bar = Row{Margins(4, 4, kInset, 4), Spacing{4}, back,
                  Item{new ThemedLabel(QStringLiteral("工单详情"), {.role = TextRole::titleLarge}), 1, Qt::AlignVCenter}}
                  .widget();
  subject_ = text(QString(), TextRole::titleMedium, &AppColors::text, true);
  subject_->setWordWrap(true);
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
  talk_ = new CommonScrollView(Column{Margins(kInset, 0, kInset, 0), conversation, Stretch{}}.widget());
  auto* talkBox = new QWidget;
  talkStack_ = new QStackedLayout(talkBox);
  talkStack_->addWidget(account_layout::centredSpinner());
  talkStack_->addWidget(Column{Stretch{}, Item{text(QStringLiteral("暂无消息"), TextRole::bodyMedium, &AppColors::muted), 0, Qt::AlignHCenter},
                               Stretch{}}
                            .widget());
  talkStack_->addWidget(talk_);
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
  auto* page = new QWidget;
  fillWithPage(page);
  Column{bar, Item{Column{Margins(kInset, kGap / 2, kInset, kGap), header}.widget(), 0}, Item{talkBox, 1}, replyBox_}.attachTo(page);
  return page;
}

int TicketsView::mode() const { return modes_->currentIndex(); }

void TicketsView::sync() {
  modes_->setCurrentIndex(model_->selected() ? 1 : 0);
  syncList();
  syncDetail();
}

void TicketsView::syncList() {
  listStack_->setCurrentIndex(model_->listLoading() ? 0 : model_->tickets().empty() ? 1 : 2);
  clear(cards_);
  for (const Json& ticket : model_->tickets()) {
    auto* card = new AccelCard;
    card->setObjectName(QStringLiteral("ticketCard"));
    // One line, cut with an ellipsis; presses belong to the card.
    auto* subject = new TooltipText(account_text::text(ticket, "subject"),
                                    accelText(TextRole::titleSmall, &AppColors::text, QFont::Bold));
    subject->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* mark = icon(QStringLiteral("support_agent"), kCardIcon, &AppColors::muted);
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
  }
  cards_->addStretch();
}

void TicketsView::syncDetail() {
  const auto& selected = model_->selected();
  if (!selected) {
    shownMessages_ = -1;
    return;
  }
  subject_->setText(account_text::text(*selected, "subject"));
  const auto status = TicketRules::status(*selected);
  status_->set(status.label, status.color);
  const auto priority = TicketRules::priority(*selected);
  priority_->set(priority.label, priority.color);
  const bool closed = TicketRules::isClosed(*selected);
  close_->setVisible(!closed);
  replyBox_->setVisible(!closed);
  picture_->setVisible(model_->steps().imageKey && !model_->steps().imageKey().isEmpty());
  send_->setBusy(model_->sending());
  const auto& messages = model_->messages();
  talkStack_->setCurrentIndex(model_->detailLoading() ? 0 : messages.empty() ? 1 : 2);
  if (shownMessages_ == static_cast<int>(messages.size()) && bubbles_->count() > 0) return;
  shownMessages_ = static_cast<int>(messages.size());
  clear(bubbles_);
  for (const Json& message : messages) {
    auto* bubble = new Bubble(message);
    bubble->fit(bubbleWidth());
    bubbles_->addWidget(bubble, 0, bubble->mine() ? Qt::AlignRight : Qt::AlignLeft);
  }
}

int TicketsView::bubbleWidth() const { return std::max(1, width() * kBubbleShare / 100); }

void TicketsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A bubble is at most three quarters of the page wide.
  for (int i = 0; i < bubbles_->count(); ++i)
    if (auto* bubble = dynamic_cast<Bubble*>(bubbles_->itemAt(i)->widget())) bubble->fit(bubbleWidth());
}

void TicketsView::scrollToEnd() {
  shownMessages_ = -1;
  syncDetail();
  QPointer<CommonScrollView> talk(talk_);
  QTimer::singleShot(0, talk_, [talk] {
    if (talk) talk->verticalScrollBar()->setValue(talk->verticalScrollBar()->maximum());
  });
}

QStringList TicketsView::conversation() const {
  QStringList lines;
  for (int i = 0; i < bubbles_->count(); ++i)
    if (auto* bubble = dynamic_cast<Bubble*>(bubbles_->itemAt(i)->widget())) lines << bubble->line();
  return lines;
}

QList<NetworkPicture*> TicketsView::pictures() const {
  QList<NetworkPicture*> shown;
  for (int i = 0; i < bubbles_->count(); ++i)
    if (auto* bubble = dynamic_cast<Bubble*>(bubbles_->itemAt(i)->widget()))
      for (auto* picture : bubble->pictures()) shown << picture;
  return shown;
}

QCoro::Task<> TicketsView::sendReply() {
  QPointer<TicketsView> self(this);
  auto send = model_->sendReply(reply_->text());
  const bool sent = co_await std::move(send);
  if (self && sent) reply_->setText(QString());
}

QCoro::Task<> TicketsView::closeTicket() {
  QPointer<TicketsView> self(this);
  auto ask = account_dialogs::confirm(this, QStringLiteral("关闭工单"),
                                      QStringLiteral("确定要关闭该工单吗？关闭后将无法继续回复。"), QStringLiteral("确定"),
                                      false);
  const bool yes = co_await std::move(ask);
  if (!self || !yes || !model_->selected()) co_return;
  auto close = model_->closeTicket();
  co_await std::move(close);
}

QCoro::Task<> TicketsView::uploadImage() {
  QPointer<TicketsView> self(this);
  const QString key = model_->steps().imageKey ? model_->steps().imageKey() : QString();
  auto upload = model_->uploadImage(key, true, [self] { return static_cast<bool>(self); });
  const auto address = co_await std::move(upload);
  if (!self || !address) co_return;
  reply_->setText(TicketRules::withImage(reply_->text(), *address, true));
}

QCoro::Task<> TicketsView::showCreateTicketDialog() {
  QPointer<TicketsView> self(this);
  const QString key = model_->steps().imageKey ? model_->steps().imageKey() : QString();
  auto* subject = new OutlinedTextField({.hintText = QStringLiteral("请输入工单主题")});
  subject->setObjectName(QStringLiteral("subject"));
  auto level = std::make_shared<long long>(0);
  auto* levels = new CommonTabBar({{0, QStringLiteral("低")}, {1, QStringLiteral("中")}, {2, QStringLiteral("高")}}, QVariant(0),
                                  theme().scheme().secondaryContainer);
  levels->setObjectName(QStringLiteral("priority"));
  onThemeChanged(levels, [levels] { levels->setThumbColor(theme().scheme().secondaryContainer); });
  levels->setOnChanged([level, levels](const QVariant& value) {
    *level = value.toLongLong();
    levels->setSelected(value);
  });
  auto* message = new OutlinedTextField({.hintText = QStringLiteral("请详细描述您的问题"), .maxLines = 5});
  message->setObjectName(QStringLiteral("message"));
  auto* content = Column{Spacing{kGap}, subject, text(QStringLiteral("优先级"), TextRole::labelLarge, &AppColors::muted),
                         levels, message}
                      .widget();
  std::vector<QWidget*> actions;
  AccountButton* picture = nullptr;
  if (!key.isEmpty()) {
    picture = new AccountButton({}, AccountButton::Look::round, QStringLiteral("image"));
    picture->setObjectName(QStringLiteral("uploadPicture"));
    picture->setToolTip(QStringLiteral("上传图片"));
    actions.push_back(picture);
  }
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* submit = new AccountButton(QStringLiteral("提交"), AccountButton::Look::filled);
  submit->setObjectName(QStringLiteral("submit"));
  actions.push_back(cancel);
  actions.push_back(submit);
  auto* dialog = new CommonDialog(QStringLiteral("新建工单"), content, actions);
  dialog->setObjectName(QStringLiteral("createTicketDialog"));
  // 480 wide in a window wider than 600, else nine tenths of the window.
  dialog->setContentWidthRule([](const QSize& view) {
    const int width = view.width() > kNewTicketWideWindow ? kNewTicketWideDialog : view.width() * 9 / 10;
    return width - 2 * metrics::kDialogPadding;
  });
  QPointer<CommonDialog> guard(dialog);
  connect(cancel, &QAbstractButton::clicked, dialog, [guard] { account_dialogs::close(guard); });
  if (picture) {
    connect(picture, &QAbstractButton::clicked, dialog, [self, guard, picture, message, key] {
      if (!self || !guard || picture->busy()) return;
      picture->setBusy(true);
      auto run = [](QPointer<TicketsModel> model, QPointer<CommonDialog> shown, QPointer<AccountButton> button,
                    QPointer<OutlinedTextField> field, QString captured) -> QCoro::Task<> {
        if (!model) co_return;
        auto upload = model->uploadImage(captured, false, [shown] { return static_cast<bool>(shown); });
        const auto address = co_await std::move(upload);
        if (button) button->setBusy(false);
        if (address && field) field->setText(TicketRules::withImage(field->text(), *address, false));
      };
      runDetached(run(self->model_, guard, picture, message, key), QStringLiteral("[TicketsView] picture"));
    });
  }
  connect(submit, &QAbstractButton::clicked, dialog, [self, guard, subject, message, level, submit] {
    if (!self || !guard || submit->busy()) return;
    TicketsModel* model = self->model_;
    if (subject->text().trimmed().isEmpty() || message->text().trimmed().isEmpty()) {
      model->steps().notify(QStringLiteral("请填写完整信息"), SnackbarTone::failure);
      return;
    }
    submit->setBusy(true);
    auto run = [](QPointer<TicketsModel> m, QPointer<CommonDialog> shown, QPointer<AccountButton> button, QString title,
                  QString body, long long priority) -> QCoro::Task<> {
      if (!m) co_return;
      auto steps = m->steps();
      auto call = steps.createTicket(priority, body.trimmed(), title.trimmed());
      const ApiResponse answer = co_await std::move(call);
      // A dialog dismissed meanwhile says nothing and fetches nothing.
      if (!shown || !m) co_return;
      if (answer.success) {
        account_dialogs::close(shown);
        steps.notify(QStringLiteral("工单创建成功"), SnackbarTone::success);
        runDetached(m->loadTickets(), QStringLiteral("[TicketsView] list"));
      } else {
        // A refusal keeps the dialog with what was typed.
        if (button) button->setBusy(false);
        steps.notify(answer.message.value_or(QStringLiteral("创建失败")), SnackbarTone::failure);
      }
    };
    runDetached(run(model, guard, submit, subject->text(), message->text(), *level),
                QStringLiteral("[TicketsView] create"));
  });
  Route* route = account_dialogs::show(this, dialog, true);
  if (route) co_await route->result();
}
