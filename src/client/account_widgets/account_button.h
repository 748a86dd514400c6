#pragma once

// The one button of the account screens, in the looks they use: the tall pills
// of the sign-in pages, the pill buttons of the account pages, the choices of
// the payment pages (a chip or a row, dark while chosen) and the round icon
// button. Every look reacts through the library's state layer (hover, press,
// keyboard focus) and reads `appColors()` and the theme when it paints; sizes
// come from `account_metrics`.
//
//   auto* login = new AccountButton(QStringLiteral("立即登录账户"), AccountButton::Look::primary);
//   auto* subscribe = new AccountButton(QStringLiteral("立即订阅"), AccountButton::Look::plan);
//   subscribe->setHighlight(highlight);
//   auto* logout = new AccountButton(QStringLiteral("退出登录"), AccountButton::Look::warning,
//   QStringLiteral("logout")); auto* chip = new AccountButton(QStringLiteral("月付"),
//   AccountButton::Look::chip); auto* refresh = new AccountButton({}, AccountButton::Look::round,
//   QStringLiteral("refresh"));

#include <QAbstractButton>
#include <QString>

class AccelHighlight;
class CircularProgressIndicator;
class StateLayer;

class AccountButton final : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Look {
    // A tall ink pill with the label and a forward arrow; grey and inert while disabled.
    primary,
    // The plan card's pill with the label and a forward arrow: the light ground
    // while the card is plain, ink while it is chosen, moving with its highlight.
    plan,
    // A tall pill with a light border and the label in grey (the icon, if any, before it).
    secondary,
    // Pill buttons: ink; light with a border; red on pale red; filled red.
    // Grey and inert while busy or disabled.
    filled,
    light,
    warning,
    danger,
    // Choices: a pill filled with ink while chosen; a full-width row with the
    // icon, the label and a check mark, its border dark while chosen.
    chip,
    row,
    // A round icon button on the card colour.
    round,
  };
  // `icon` stands before the label (or alone, in the round look).
  AccountButton(QString label, Look look, QString icon = {}, QWidget* parent = nullptr);

  // While busy: a centred spinner in place of the label, no presses, no keys.
  void setBusy(bool busy);
  [[nodiscard]] bool busy() const { return busy_; }
  // A choice's state.
  void setChosen(bool chosen);
  [[nodiscard]] bool chosen() const { return chosen_; }
  // Takes no presses while inert (a request is running); the press goes to the parent.
  void setInert(bool inert);
  [[nodiscard]] Look look() const { return look_; }
  // The plan look: how chosen its card is (repaints as it moves).
  void setHighlight(AccelHighlight* highlight);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Reacts to nothing: busy, inert, or (pill buttons) disabled.
  [[nodiscard]] bool idle() const;
  void placeSpinner();
  // What is measured of the label: a label of any length (a name from the
  // panel) costs what its bounded opening costs.
  [[nodiscard]] QString measured() const;
  void paintLabel(QPainter& painter, const QColor& ink);
  void paintRow(QPainter& painter);

  Look look_;
  QString icon_;
  bool busy_ = false;
  bool chosen_ = false;
  bool inert_ = false;
  AccelHighlight* highlight_ = nullptr;
  CircularProgressIndicator* spinner_ = nullptr;
  StateLayer* layer_;
};
