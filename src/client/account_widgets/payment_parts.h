#pragma once

// Parts of the account's payment pages: a choice that is a pill (period,
// payment method chips) or a row with an icon and a check mark (payment
// method lists), dark or outlined while chosen; and the tinted chip of an
// order's status.
//
//   auto* chip = new AccelChoice({.label = QStringLiteral("月付")});
//   auto* row = new AccelChoice({.label = name, .icon = Checkout::paymentIcon(name), .shape = AccelChoice::Shape::row});

#include <QAbstractButton>

#include "account_widgets/auth_parts.h"

class StateLayer;

class AccelChoice final : public QAbstractButton {
  Q_OBJECT
 public:
  // chip: a pill filled with ink while chosen; row: a full-width tile with a
  // dark border, bold text and a check mark while chosen.
  enum class Shape { chip, row };
  struct Options {
    QString label;
    QString icon;
    Shape shape = Shape::chip;
  };
  explicit AccelChoice(Options options, QWidget* parent = nullptr);
  void setChosen(bool chosen);
  [[nodiscard]] bool chosen() const { return chosen_; }
  // Takes no presses while inert (a request is running).
  void setInert(bool inert);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Options options_;
  bool chosen_ = false;
  bool inert_ = false;
  StateLayer* layer_;
};

// The colour of a status chip.
enum class StatusTone { amber, ink, outline, paid, slate, error, muted };
[[nodiscard]] QColor statusToneColor(StatusTone tone);

// A small rounded label in a colour on a faint ground of the same colour.
class AccelStatusChip final : public QWidget {
  Q_OBJECT
 public:
  AccelStatusChip(QString label, StatusTone tone, QWidget* parent = nullptr);
  void setStatus(QString label, StatusTone tone);
  [[nodiscard]] StatusTone tone() const { return tone_; }
  [[nodiscard]] const QString& label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  StatusTone tone_;
};

// A rounded box with an icon and a wrapped text: neutral (field colours),
// success (green on pale green) or error (red on pale red).
class AccelNoteBox final : public QWidget {
  Q_OBJECT
 public:
  enum class Tone { neutral, success, error };
  AccelNoteBox(QString icon, QString text, Tone tone = Tone::neutral, QWidget* parent = nullptr);
  void setNote(const QString& icon, const QString& text, Tone tone);
  [[nodiscard]] QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
  class IconWidget* icon_;
  class ThemedLabel* text_;
};
