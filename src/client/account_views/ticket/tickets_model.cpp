/*
 * Keeps the state of the ticket page and moves it through network steps given from outside,
 * telling widgets of each change through changed(). Choosing a ticket stores it, loads its
 * conversation and starts the poll; going back stops the poll and drops the selection. The loads
 * are coroutines, so each checks after a wait that the model still exists, and a conversation is
 * taken over only if its ticket is still the selected one. TicketRules holds the stateless reading
 * of the JSON records, which the model and the views share.
 */
#include "account_views/ticket/tickets_model.h"

#include <QPointer>
#include <QRegularExpression>
#include <exception>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account/config/app_config_service.h"
#include "account_views/account_load.h"
#include "account_views/account_text.h"
#include "account_views/ticket/image_upload.h"
#include "common/detached.h"
#include "state/global_state.h"

namespace TicketRules {

namespace {
// An empty result never equals a number, so in the rules below an absent field fails each
// comparison instead of passing for 0.
std::optional<long long> member(const Json& record, const char* key) { return account_text::integer(record, key); }
}  // namespace

// Closed wins over the reply state: status 1 with reply_status 1 is "已关闭". Only status 0 looks at
// reply_status, and an absent status is "未知", not "待处理".
Chip status(const Json& ticket) {
  const auto value = member(ticket, "status");
  if (value == 1) return {QStringLiteral("已关闭"), &AppColors::faint};
  if (value == 0)
    return member(ticket, "reply_status") == 1 ? Chip{QStringLiteral("已回复"), &AppColors::positive}
                                                : Chip{QStringLiteral("待处理"), &AppColors::pending};
  return {QStringLiteral("未知"), &AppColors::faint};
}

// Levels other than 1 and 2, and an absent level, are shown as low.
Chip priority(const Json& ticket) {
  const auto level = member(ticket, "level");
  if (level == 1) return {QStringLiteral("优先级: 中"), &AppColors::pending};
  if (level == 2) return {QStringLiteral("优先级: 高"), &AppColors::error};
  return {QStringLiteral("优先级: 低"), &AppColors::text};
}

QString formatDate(const Json& record, const char* key) {
  return account_text::formatTime(member(record, key), QStringLiteral("MM-dd HH:mm"));
}

bool isClosed(const Json& ticket) { return member(ticket, "status") == 1; }

// The flag is accepted as true or as the integer 1. Anything else, such as the string "1", null or
// a record that is no object, counts as the other side's message.
bool isMine(const Json& message) {
  if (!message.is_object()) return false;
  const auto found = message.find("is_me");
  if (found == message.end()) return false;
  return (found->is_boolean() && found->get<bool>()) || (found->is_number_integer() && found->get<long long>() == 1);
}

// With text "Hi" and url "u" the result is "Hi", a line break, then "![image](u)". The flag
// matters only for empty text: true still puts the line break first, false gives the bare link.
QString withImage(const QString& text, const QString& url, bool lineBreakWhenEmpty) {
  const QString link = QStringLiteral("![image](") + url + QStringLiteral(")");
  if (text.isEmpty() && !lineBreakWhenEmpty) return link;
  return text + QLatin1Char('\n') + link;
}

// Walks the links from left to right and adds the text before each one, then the link's address.
// "Hi", a line break, "![image](u)", a line break and "Bye" gives text "Hi", picture "u", text
// "Bye".
std::vector<MessagePart> splitPictures(const QString& message) {
  // The address is one run without blanks or a closing bracket, with blanks allowed around it.
  // "![x](a b)" does not match and stays in the text.
  static const QRegularExpression kTicketPictureLink(QStringLiteral(R"(!\[[^\]]*\]\(\s*([^)\s]+)\s*\))"));
  std::vector<MessagePart> parts;
  const auto addText = [&parts](const QString& run) {
    // Only whole blank lines at either end go. Breaks inside the run and the indent of its first
    // line stay, as both carry meaning in Markdown.
    const QString trimmed = QString(run).remove(QRegularExpression(QStringLiteral(R"(^\s*\n|\n\s*$)")));
    if (!trimmed.trimmed().isEmpty()) parts.push_back({false, trimmed});
  };
  qsizetype from = 0;
  for (auto it = kTicketPictureLink.globalMatch(message); it.hasNext();) {
    const auto match = it.next();
    addText(message.mid(from, match.capturedStart() - from));
    parts.push_back({true, match.captured(1)});
    from = match.capturedEnd();
  }
  // The rest after the last link; without links this is the whole message.
  addText(message.mid(from));
  return parts;
}

}  // namespace TicketRules

// Binds the steps to the real services, except notify, which stays empty. The creator must set it
// before the model reports anything, since calling an empty std::function throws.
TicketSteps TicketSteps::defaults() {
  TicketSteps steps;
  steps.getTickets = [] { return UserApi::getTickets(); };
  steps.getTicketDetail = [](long long id) { return UserApi::getTicketDetail(id); };
  steps.replyTicket = [](long long id, QString message) { return UserApi::replyTicket(id, std::move(message)); };
  steps.closeTicket = [](long long id) { return UserApi::closeTicket(id); };
  steps.createTicket = [](long long level, QString message, QString subject) {
    return UserApi::createTicket(level, std::move(message), std::move(subject));
  };
  // Asked at each call, so a configuration that arrives later is seen. The new-ticket dialog shows
  // no picture button for an empty key.
  steps.imageKey = [] {
    const auto& config = AppConfigService::config();
    return config ? config->imgbbApiKey : QString();
  };
  steps.pickImage = [] { return ticket_images::pickImage(); };
  steps.upload = [](QByteArray bytes, QString key) { return ticket_images::upload(std::move(bytes), std::move(key)); };
  return steps;
}

// The timer is only prepared here; selectTicket() starts it.
TicketsModel::TicketsModel(TicketSteps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &TicketsModel::poll);
}

std::optional<long long> TicketsModel::selectedId() const {
  return selected_ ? account_text::integer(*selected_, "id") : std::nullopt;
}

QCoro::Task<> TicketsModel::loadTickets() {
  // A second call returns at once and does not wait for the running load. listLoading_ cannot be
  // this guard, because it is already true before the first load.
  if (listRunning_) co_return;
  QPointer<TicketsModel> self(this);
  listRunning_ = true;
  listLoading_ = true;
  Q_EMIT changed();
  std::optional<QString> failure;
  try {
    auto call = steps_.getTickets();
    const ApiResponse answer = co_await std::move(call);
    if (!self) co_return;
    failure = account_load::failureOf(answer, account_load::Shape::array);
    if (!failure) {
      // Replaced only by a good answer, so a failed reload leaves the old rows in place.
      tickets_ = std::vector<Json>(answer.data.begin(), answer.data.end());
      listLoaded_ = true;
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  // Tested again because an exception can also arrive after the model is gone, and that path
  // passes no earlier test.
  if (!self) co_return;
  if (failure) {
    accelLog(QStringLiteral("加载工单失败: ") + *failure);
    // A list already shown stays; the failure is told.
    if (listLoaded_) steps_.notify(account_load::reloadFailed(*failure), SnackbarTone::failure);
  }
  // The error takes the place of the list only while none has ever loaded. After a first success
  // it stays empty, even when a reload fails.
  listError_ = listLoaded_ ? std::nullopt : failure;
  listRunning_ = false;
  listLoading_ = false;
  Q_EMIT changed();
}

void TicketsModel::selectTicket(const Json& ticket) {
  // The old ticket's timer stops and its messages and error go before changed() is emitted, so
  // views never draw them under the new ticket.
  poll_.stop();
  selected_ = ticket;
  messages_.clear();
  detailError_.reset();
  const auto id = account_text::integer(ticket, "id").value_or(0);
  Q_EMIT changed();
  runDetached(loadTicketDetail(id, false), QStringLiteral("[TicketsView] detail"));
  // Started after the first load has been issued, so the first poll comes a full interval later.
  if (!TicketRules::isClosed(ticket)) poll_.start();
}

void TicketsModel::poll() {
  if (const auto id = selectedId()) runDetached(loadTicketDetail(*id, true), QStringLiteral("[TicketsView] poll"));
}

// Needs a selected ticket, which the caller has checked by id. Both the selected copy and its row
// in the list are updated, so the list shows the new state without a reload. Keys the answer lacks
// keep their old value.
void TicketsModel::writeStatus(const Json& detail) {
  for (const char* key : {"status", "reply_status"}) {
    if (!detail.contains(key)) continue;
    (*selected_)[key] = detail[key];
    for (auto& ticket : tickets_)
      if (account_text::integer(ticket, "id") == selectedId()) ticket[key] = detail[key];
  }
}

QCoro::Task<> TicketsModel::loadTicketDetail(long long id, bool isPolling) {
  QPointer<TicketsModel> self(this);
  // A poll shows no loading state and leaves an earlier error in place until good data comes, so
  // the page does not flicker every five seconds.
  if (!isPolling) {
    detailLoading_ = true;
    detailError_.reset();
    Q_EMIT changed();
  }
  std::optional<QString> failure;
  try {
    auto call = steps_.getTicketDetail(id);
    const ApiResponse answer = co_await std::move(call);
    if (!self) co_return;
    failure = account_load::failureOf(answer, account_load::Shape::object);
    // Points into the answer, which lives only inside this try block; the messages are therefore
    // copied out below.
    const Json* list = nullptr;
    if (!failure) {
      const auto found = answer.data.find("message");
      if (found != answer.data.end() && found->is_array())
        list = &*found;
      else
        failure = QStringLiteral("数据格式错误");
    }
    // Only an answer about the ticket still shown counts.
    if (list && selectedId() == id) {
      // A poll compares counts only: with 4 messages shown, an answer of 4 changes nothing and
      // does not scroll, while 5 replaces them all and scrolls to the end. A full load always
      // replaces.
      std::vector<Json> messages(list->begin(), list->end());
      writeStatus(answer.data);
      // The ticket may have been closed on the other side, after which no new messages are polled
      // for.
      if (TicketRules::isClosed(answer.data)) poll_.stop();
      // A poll's answer after a failed load shows the conversation as well.
      if (!isPolling || detailError_ || messages.size() != messages_.size()) {
        detailError_.reset();
        messages_ = std::move(messages);
        Q_EMIT scrollToEnd();
      }
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  if (!self) co_return;
  if (failure) accelLog(QStringLiteral("加载工单详情失败: ") + *failure);
  // A late answer about another ticket leaves the shown ticket alone; a poll
  // that failed leaves the conversation shown.
  if (!isPolling && (!selected_ || selectedId() == id)) {
    detailLoading_ = false;
    // Empty after a success, so this also clears the error.
    detailError_ = failure;
  }
  Q_EMIT changed();
}

void TicketsModel::backToList() {
  poll_.stop();
  // Without a selection selectedId() is empty, so a detail answer still on its way matches no
  // ticket and cannot fill the messages again.
  selected_.reset();
  messages_.clear();
  detailError_.reset();
  Q_EMIT changed();
}

QCoro::Task<bool> TicketsModel::sendReply(QString text) {
  const QString message = text.trimmed();
  const auto id = selectedId();
  // False tells the caller to keep the typed text: it was blank, no ticket is selected, or another
  // reply is still being sent.
  if (message.isEmpty() || !id || sending_) co_return false;
  QPointer<TicketsModel> self(this);
  sending_ = true;
  Q_EMIT changed();
  bool sent = false;
  try {
    auto call = steps_.replyTicket(*id, message);
    const ApiResponse answer = co_await std::move(call);
    // The model is gone, but the answer lives in this frame, so the caller still learns whether
    // the reply was taken.
    if (!self) co_return answer.success;
    if (answer.success) {
      sent = true;
      // Awaited while sending_ is still true, so a further reply is refused until the conversation
      // has been fetched again.
      co_await loadTicketDetail(*id, false);
      if (!self) co_return true;
      Q_EMIT scrollToEnd();
    } else {
      steps_.notify(answer.message.value_or(QStringLiteral("发送失败")), SnackbarTone::failure);
    }
  } catch (const std::exception& e) {
    if (self) steps_.notify(QStringLiteral("发送失败: ") + QString::fromUtf8(e.what()), SnackbarTone::failure);
  }
  if (!self) co_return sent;
  sending_ = false;
  Q_EMIT changed();
  co_return sent;
}

// A refusal keeps the conversation open and reports why. After a success the list is reloaded
// first, so the page returns to rows fetched after the closing, unless another load was already
// running.
QCoro::Task<> TicketsModel::closeTicket() {
  const auto id = selectedId();
  if (!id) co_return;
  QPointer<TicketsModel> self(this);
  auto call = steps_.closeTicket(*id);
  const ApiResponse answer = co_await std::move(call);
  if (!self) co_return;
  if (!answer.success) {
    steps_.notify(answer.message.value_or(QStringLiteral("关闭失败")), SnackbarTone::failure);
    co_return;
  }
  steps_.notify(QStringLiteral("工单已关闭"), SnackbarTone::success);
  co_await loadTickets();
  if (self) backToList();
}

QCoro::Task<std::optional<QString>> TicketsModel::uploadImage(QString key, bool announce, std::function<bool()> stillShown) {
  if (key.isEmpty()) co_return std::nullopt;
  QPointer<TicketsModel> self(this);
  // Captures copies, so it can be called after a wait. An empty stillShown means the notices are
  // not tied to any dialog.
  const auto say = [self, stillShown](const QString& text, SnackbarTone tone) {
    if (self && (!stillShown || stillShown())) self->steps_.notify(text, tone);
  };
  const auto bytes = steps_.pickImage();
  if (!bytes) co_return std::nullopt;
  // Measures the picture after scaling and encoding, not the chosen file, so a 9 MB photo may
  // pass. Exactly 5 * 1024 * 1024 = 5242880 bytes is still allowed.
  if (bytes->size() > ticket_images::kMaxBytes) {
    say(QStringLiteral("图片不能超过 5MB"), SnackbarTone::failure);
    co_return std::nullopt;
  }
  if (announce) say(QStringLiteral("正在上传图片..."), SnackbarTone::plain);
  std::optional<QString> address;
  std::optional<QString> failure;
  try {
    auto call = steps_.upload(*bytes, key);
    address = co_await std::move(call);
  } catch (const std::exception& e) {
    // Masked here as well, because the upload step can be replaced and its error text may come
    // from elsewhere than UploadError.
    failure = ticket_images::withoutKey(QString::fromUtf8(e.what()), key);
  }
  if (failure) {
    say(QStringLiteral("图片上传失败: ") + *failure, SnackbarTone::failure);
    co_return std::nullopt;
  }
  say(QStringLiteral("图片上传成功"), SnackbarTone::success);
  co_return address;
}
