#pragma once

// A message of a ticket's conversation: the sender and time over the Markdown
// text and its pictures, on a dark (own) or light bubble.

#include <QString>
#include <QWidget>
#include <vector>

#include "base/json_io.h"
#include "widgets/icons/texts.h"

class NetworkPicture;

class TicketBubble final : public QWidget {
 public:
  explicit TicketBubble(const Json& message, QWidget* parent = nullptr);

  [[nodiscard]] bool mine() const { return mine_; }
  [[nodiscard]] const std::vector<NetworkPicture*>& pictures() const { return pictures_; }
  // At most `maxWidth` wide; the text takes the room its longest line needs,
  // a picture its own width.
  void fit(int maxWidth);
  // "我: …" or "客服: …".
  [[nodiscard]] QString line() const { return sender_ + QStringLiteral(": ") + body_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool mine_;
  int maxWidth_ = 0;
  std::vector<ThemedLabel*> labels_;
  std::vector<NetworkPicture*> pictures_;
  QString sender_;
  QString body_;
};
