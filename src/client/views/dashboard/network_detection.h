#pragma once

// The dashboard's network detection card: the public IP address and its
// country's flag, as the IP check found them.

#include <QString>
#include <QWidget>

class EmojiText;
class QStackedWidget;
class SwitcherBox;

class NetworkDetection final : public QWidget {
  Q_OBJECT
 public:
  explicit NetworkDetection(QWidget* parent = nullptr);
  // "ip", "loading" or "timeout": the bottom line's form.
  [[nodiscard]] QString form() const;
  [[nodiscard]] QString flag() const { return flag_; }

 private:
  SwitcherBox* bottom_;
  QStackedWidget* leading_;
  EmojiText* flagText_;
  QString flag_;
};
