#pragma once

// Parts of the signed-in account pages (user centre, invitations, tickets,
// traffic log): a usage bar, a menu tile and a coloured label pill. Each
// reads `appColors()` and the theme when it paints.
//
//   auto* tile = new AccountTile(QStringLiteral("receipt_long"), QStringLiteral("我的工单"));

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include "account_widgets/auth_parts.h"

class StateLayer;

// A rounded bar filled to a share of 0 to 1: ink, or the error colour when warned.
class UsageBar final : public QWidget {
  Q_OBJECT
 public:
  explicit UsageBar(QWidget* parent = nullptr);
  void setValue(double value, bool warning);
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] bool warning() const { return warning_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  bool warning_ = false;
};

// A pressable row: an icon badge, a title with an optional second line, and a chevron.
class AccountTile final : public QAbstractButton {
  Q_OBJECT
 public:
  AccountTile(QString icon, QString title, QString subtitle = {}, QWidget* parent = nullptr);
  [[nodiscard]] const QString& subtitle() const { return subtitle_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString subtitle_;
  StateLayer* layer_;
};

// A small label on a pale fill of its own colour (statuses, priorities, expiry).
class AccountPill final : public QWidget {
  Q_OBJECT
 public:
  AccountPill(QString text, AppColorRole color, QWidget* parent = nullptr);
  void set(QString text, AppColorRole color);
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] AppColorRole color() const { return color_; }
  // Filled with the colour itself, the text in the page colour.
  void setSolid(bool solid);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  AppColorRole color_;
  bool solid_ = false;
};
