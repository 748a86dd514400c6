#pragma once

// "我的工单": the list of support tickets and, for the ticket opened, its
// conversation with the reply box, closing and picture links; and the dialog
// that opens a new ticket.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "account_views/ticket/tickets_model.h"

class QStackedLayout;
class QVBoxLayout;
class CommonScrollView;
class OutlinedTextField;
class AccountPill;
class AccountButton;
class NetworkPicture;
class IconButton;
class ThemedLabel;
class WrappedText;
class LoadFailure;

class TicketsView final : public QWidget {
  Q_OBJECT
 public:
  explicit TicketsView(QWidget* parent = nullptr);
  explicit TicketsView(TicketSteps steps, QWidget* parent = nullptr);

  [[nodiscard]] TicketsModel* model() const { return model_; }
  [[nodiscard]] OutlinedTextField* replyField() const { return reply_; }
  [[nodiscard]] AccountButton* sendButton() const { return send_; }
  [[nodiscard]] IconButton* pictureButton() const { return picture_; }
  [[nodiscard]] AccountButton* closeAction() const { return close_; }
  [[nodiscard]] QWidget* replyBox() const { return replyBox_; }
  // 0: list, 1: detail.
  [[nodiscard]] int mode() const;
  // The conversation's texts in order, "我: …" or "客服: …".
  [[nodiscard]] QStringList conversation() const;
  // The pictures shown in the conversation, by address.
  [[nodiscard]] QList<NetworkPicture*> pictures() const;

  QCoro::Task<> sendReply();
  QCoro::Task<> closeTicket();
  QCoro::Task<> uploadImage();
  QCoro::Task<> showCreateTicketDialog();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] int bubbleWidth() const;
  QWidget* listPage();
  QWidget* detailPage();
  void sync();
  void syncList();
  void syncDetail();
  void scrollToEnd();

  TicketsModel* model_;
  QStackedLayout* modes_ = nullptr;
  QStackedLayout* listStack_ = nullptr;
  LoadFailure* listFailure_ = nullptr;
  LoadFailure* talkFailure_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  QWidget* newTicket_ = nullptr;
  WrappedText* subject_ = nullptr;
  AccountPill* status_ = nullptr;
  AccountPill* priority_ = nullptr;
  AccountButton* close_ = nullptr;
  QStackedLayout* talkStack_ = nullptr;
  QVBoxLayout* bubbles_ = nullptr;
  CommonScrollView* talk_ = nullptr;
  QWidget* replyBox_ = nullptr;
  IconButton* picture_ = nullptr;
  OutlinedTextField* reply_ = nullptr;
  AccountButton* send_ = nullptr;
  int shownMessages_ = -1;
};
