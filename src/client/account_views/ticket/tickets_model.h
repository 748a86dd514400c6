#pragma once

// The support desk's state apart from its widgets: the ticket list, the
// selected ticket's conversation with its 5 s poll while it is open, replies,
// closing, new tickets, and picture links for both.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/api/api_client.h"
#include "base/json_io.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/app_colors.h"

namespace TicketRules {
struct Chip {
  QString label;
  QColor AppColors::*color;
};
// "已关闭", "已回复", "待处理" or "未知".
[[nodiscard]] Chip status(const Json& ticket);
// "优先级: " followed by "低", "中" or "高".
[[nodiscard]] Chip priority(const Json& ticket);
// "MM-dd HH:mm", "-" without a time.
[[nodiscard]] QString formatDate(const Json& record, const char* key);
[[nodiscard]] bool isClosed(const Json& ticket);
[[nodiscard]] bool isMine(const Json& message);
// The text with a Markdown image link to `url` on a line of its own.
[[nodiscard]] QString withImage(const QString& text, const QString& url, bool lineBreakWhenEmpty);
// A message cut at its Markdown image links: text runs (trimmed of the line
// breaks around a picture, blank runs left out) and picture addresses, in order.
struct MessagePart {
  bool picture = false;
  QString text;  // the Markdown text, or the picture's address
  bool operator==(const MessagePart&) const = default;
};
[[nodiscard]] std::vector<MessagePart> splitPictures(const QString& message);
}  // namespace TicketRules

// What the page reaches outside itself; tests and the gallery replace each.
struct TicketSteps {
  std::function<QCoro::Task<ApiResponse>()> getTickets;
  std::function<QCoro::Task<ApiResponse>(long long id)> getTicketDetail;
  std::function<QCoro::Task<ApiResponse>(long long id, QString message)> replyTicket;
  std::function<QCoro::Task<ApiResponse>(long long id)> closeTicket;
  std::function<QCoro::Task<ApiResponse>(long long level, QString message, QString subject)> createTicket;
  // The remote configuration's `imgbbApiKey`; empty without one.
  std::function<QString()> imageKey;
  // The picture's bytes; none when nothing was picked.
  std::function<std::optional<QByteArray>()> pickImage;
  // The picture's address; throws with a text for the user.
  std::function<QCoro::Task<QString>(QByteArray bytes, QString key)> upload;
  std::function<void(const QString& text, SnackbarTone tone)> notify;

  [[nodiscard]] static TicketSteps defaults();
};

class TicketsModel final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 5000;

  explicit TicketsModel(TicketSteps steps, QObject* parent = nullptr);

  [[nodiscard]] bool listLoading() const { return listLoading_; }
  // Why the list could not be loaded while no list came yet; none otherwise
  // (a failed reload keeps the list shown and says so in a notice).
  [[nodiscard]] const std::optional<QString>& listError() const { return listError_; }
  [[nodiscard]] const std::vector<Json>& tickets() const { return tickets_; }
  [[nodiscard]] const std::optional<Json>& selected() const { return selected_; }
  [[nodiscard]] bool detailLoading() const { return detailLoading_; }
  // Why the opened ticket's conversation could not be loaded; none once it came.
  [[nodiscard]] const std::optional<QString>& detailError() const { return detailError_; }
  [[nodiscard]] const std::vector<Json>& messages() const { return messages_; }
  [[nodiscard]] bool sending() const { return sending_; }
  [[nodiscard]] bool polling() const { return poll_.isActive(); }
  [[nodiscard]] const TicketSteps& steps() const { return steps_; }

  // What the new-ticket dialog holds while no ticket came of it: a tap beside
  // the dialog closes it and keeps what was typed for its next opening; 取消
  // and a ticket made clear it.
  struct Draft {
    QString subject;
    QString message;
    long long priority = 0;
  };
  [[nodiscard]] Draft& draft() { return draft_; }

  // Loads the list; nothing while a load of it runs.
  QCoro::Task<> loadTickets();
  // Detail mode for `ticket`; its poll runs unless it is closed.
  void selectTicket(const Json& ticket);
  QCoro::Task<> loadTicketDetail(long long id, bool isPolling);
  // One poll of the selected ticket (the timer's action).
  void poll();
  void backToList();
  // Sends the trimmed reply; true when the panel took it (the field may be cleared).
  QCoro::Task<bool> sendReply(QString text);
  // Closes the selected ticket (after the user confirmed).
  QCoro::Task<> closeTicket();
  // Picks and uploads a picture; its address, or none (with the notice said).
  // `announce`: say "正在上传图片..." first. Notices show only while `stillShown`.
  QCoro::Task<std::optional<QString>> uploadImage(QString key, bool announce, std::function<bool()> stillShown);

 Q_SIGNALS:
  void changed();
  // New messages replaced the conversation: scroll to its end.
  void scrollToEnd();

 private:
  [[nodiscard]] std::optional<long long> selectedId() const;
  void writeStatus(const Json& detail);

  TicketSteps steps_;
  Draft draft_;
  bool listLoading_ = true;
  bool listRunning_ = false;
  bool listLoaded_ = false;
  std::optional<QString> listError_;
  std::vector<Json> tickets_;
  std::optional<Json> selected_;
  bool detailLoading_ = false;
  std::optional<QString> detailError_;
  std::vector<Json> messages_;
  bool sending_ = false;
  QTimer poll_;
};
