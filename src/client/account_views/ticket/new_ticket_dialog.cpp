/*
 * Builds the new-ticket dialog around the model's draft, wires its buttons to the model and waits
 * until the dialog's route ends. Fields start from the draft and write each edit back to it, so
 * the draft outlives the dialog. Picture upload and submit run as detached coroutines that can
 * finish after the dialog, the host or the model is gone; they hold QPointers and test them after
 * each wait. Cancelling or a successful submit empties the draft, a refusal does not.
 */
#include "account_views/ticket/new_ticket_dialog.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

#include "account_views/account_dialogs.h"
#include "account_views/account_layout.h"
#include "account_views/ticket/tickets_model.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "common/detached.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/account_page_metrics.h"
#include "widgets/theme/metrics.h"

namespace {

using account_layout::text;

}  // namespace

QCoro::Task<> showNewTicketDialog(QWidget* host, TicketsModel* model) {
  QPointer<QWidget> self(host);
  // Read once at opening: a key that arrives later shows the picture button only the next time the
  // dialog opens.
  const QString key = model->steps().imageKey ? model->steps().imageKey() : QString();
  // A copy, so the initial values of the fields do not depend on the draft, which the handlers
  // below change.
  const TicketsModel::Draft kept = model->draft();
  QPointer<TicketsModel> owner(model);
  auto* subject = new OutlinedTextField({.text = kept.subject, .hintText = QStringLiteral("请输入工单主题")});
  subject->setObjectName(QStringLiteral("subject"));
  // Shared by the tab handler, which writes it, and the submit handler, which reads it; both run
  // after this function's setup is done. The values 0, 1 and 2 of the tabs are sent as the
  // ticket's level.
  auto level = std::make_shared<long long>(kept.priority);
  auto* levels = new CommonTabBar({{0, QStringLiteral("低")}, {1, QStringLiteral("中")}, {2, QStringLiteral("高")}},
                                  QVariant(kept.priority), theme().scheme().secondaryContainer);
  levels->setObjectName(QStringLiteral("priority"));
  onThemeChanged(levels, [levels] { levels->setThumbColor(theme().scheme().secondaryContainer); });
  levels->setOnChanged([level, levels, owner](const QVariant& value) {
    *level = value.toLongLong();
    levels->setSelected(value);
    if (owner) owner->draft().priority = *level;
  });
  auto* message =
      new OutlinedTextField({.text = kept.message, .hintText = QStringLiteral("请详细描述您的问题"), .maxLines = 5});
  message->setObjectName(QStringLiteral("message"));
  // What is typed is kept as it is typed: however the dialog closes, nothing is lost.
  QObject::connect(subject->editor(), &QPlainTextEdit::textChanged, subject, [owner, subject] {
    if (owner) owner->draft().subject = subject->text();
  });
  QObject::connect(message->editor(), &QPlainTextEdit::textChanged, message, [owner, message] {
    if (owner) owner->draft().message = message->text();
  });
  auto* content = Column{Spacing{metrics::kNewTicketFieldGap}, subject,
                         text(QStringLiteral("优先级"), TextRole::labelLarge, &AppColors::muted),
                         levels, message}
                      .widget();
  // The order here is the order handed to the dialog: picture if there is a key, then cancel, then
  // submit.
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
    // A window 500 wide gives 500 * 9 / 10 = 450. The rule answers the width of the content, so
    // the padding of both sides is taken off at the end.
    const int width = view.width() > metrics::kNewTicketWideWindow ? metrics::kNewTicketWideDialog
                                                                   : view.width() * 9 / 10;
    return width - 2 * metrics::kDialogPadding;
  });
  QPointer<CommonDialog> guard(dialog);
  // The draft is emptied here and not on every close, because a dialog dismissed another way must
  // keep it.
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [guard, owner] {
    if (owner) owner->draft() = {};
    account_dialogs::close(guard);
  });
  if (picture) {
    QObject::connect(picture, &QAbstractButton::clicked, dialog, [self, model, guard, picture, message, key] {
      // The model belongs to the host, so a live host stands for a live model here. The busy test
      // keeps a second click from starting another upload while one runs.
      if (!self || !guard || picture->busy()) return;
      picture->setBusy(true);
      // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
      // into the coroutine's frame, while captures would die with the lambda object when the click
      // handler returns, before the upload ends.
      auto run = [](QPointer<TicketsModel> model, QPointer<CommonDialog> shown, QPointer<AccountButton> button,
                    QPointer<OutlinedTextField> field, QString captured) -> QCoro::Task<> {
        if (!model) co_return;
        // No starting notice is asked for, since the button shows the progress, and later notices
        // are dropped once the dialog is gone.
        auto upload = model->uploadImage(captured, false, [shown] { return static_cast<bool>(shown); });
        const auto address = co_await std::move(upload);
        // The button is freed on success and failure alike, before the address is looked at, so a
        // failed upload can be tried again.
        if (button) button->setBusy(false);
        // The field is read after the wait, so text typed during the upload is kept. An empty
        // field receives the link alone, without a leading line break.
        if (address && field) field->setText(TicketRules::withImage(field->text(), *address, false));
      };
      runDetached(run(model, guard, picture, message, key), QStringLiteral("[TicketsView] picture"));
    });
  }
  QObject::connect(submit, &QAbstractButton::clicked, dialog, [self, model, guard, subject, message, level, submit] {
    if (!self || !guard || submit->busy()) return;
    // Blanks alone count as empty. The check comes before the busy state is set, so the button
    // stays usable after the notice.
    if (subject->text().trimmed().isEmpty() || message->text().trimmed().isEmpty()) {
      model->steps().notify(QStringLiteral("请填写完整信息"), SnackbarTone::failure);
      return;
    }
    submit->setBusy(true);
    // Captures nothing for the same reason as the picture coroutine: the frame must own its values
    // across the wait.
    auto run = [](QPointer<TicketsModel> m, QPointer<CommonDialog> shown, QPointer<AccountButton> button, QString title,
                  QString body, long long priority) -> QCoro::Task<> {
      if (!m) co_return;
      // A copy of the steps keeps the called functions alive in this frame even if the model is
      // destroyed during the wait.
      auto steps = m->steps();
      // The message comes before the subject. Both are strings, so a swap would compile.
      auto call = steps.createTicket(priority, body.trimmed(), title.trimmed());
      const ApiResponse answer = co_await std::move(call);
      // A dialog dismissed meanwhile says nothing and fetches nothing.
      if (!shown || !m) co_return;
      if (answer.success) {
        // The draft must be emptied here, since closing the dialog does not touch it and the next
        // opening would show the sent ticket again.
        m->draft() = {};
        account_dialogs::close(shown);
        steps.notify(QStringLiteral("工单创建成功"), SnackbarTone::success);
        runDetached(m->loadTickets(), QStringLiteral("[TicketsView] list"));
      } else {
        // A refusal keeps the dialog with what was typed.
        if (button) button->setBusy(false);
        steps.notify(answer.message.value_or(QStringLiteral("创建失败")), SnackbarTone::failure);
      }
    };
    // The texts and the level are taken at the click, so edits made while the request runs do not
    // change what is sent.
    runDetached(run(model, guard, submit, subject->text(), message->text(), *level),
                QStringLiteral("[TicketsView] create"));
  });
  // Without a route there is nothing to wait for and the task ends at once.
  Route* route = account_dialogs::show(host, dialog, true);
  if (route) co_await route->result();
}
