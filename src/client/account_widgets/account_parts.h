#pragma once

// Parts of the signed-in account pages (user centre, invitations, tickets,
// traffic log): a usage bar, a menu tile, a coloured label pill, a pill
// button with a filled, light or warning look and a hairline divider. Each reads `appColors()` and
// the theme when it paints.
//
//   auto* logout = new AccountButton(QStringLiteral("退出登录"), AccountButton::Look::warning);
//   auto* tile = new AccountTile(QStringLiteral("receipt_long"), QStringLiteral("我的工单"));

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include "account_widgets/auth_parts.h"

class CircularProgressIndicator;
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

// A pill button: filled ink, light with a border, or warning red tinted; with a
// leading icon on demand; grey with a spinner and inert while busy.
class AccountButton final : public QAbstractButton {
  Q_OBJECT
 public:
  // filled: black; light: outlined; warning: red on pale red; danger: filled red.
  enum class Look { filled, light, warning, danger };
  AccountButton(QString label, Look look, QString icon = {}, QWidget* parent = nullptr);
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] Look look() const { return look_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Look look_;
  QString icon_;
  bool busy_ = false;
  CircularProgressIndicator* spinner_;
  StateLayer* layer_;
};

// A hairline between rows of an account card, in the card's border colour,
// `indent` pixels in from the left.
class AccountDivider final : public QWidget {
  Q_OBJECT
 public:
  explicit AccountDivider(int indent = 0, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int indent_;
};
