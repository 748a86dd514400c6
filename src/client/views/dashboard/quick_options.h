#pragma once

// The dashboard's quick options: a card with a switch for one setting (TUN,
// system proxy); a tap elsewhere on the card opens the setting's rows in a sheet.

#include <QString>
#include <QWidget>
#include <vector>

class CommonCard;
class CommonSwitch;

// A quick option: a switch for one setting; a tap elsewhere opens its rows in a sheet.
class QuickOptionCard : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] CommonSwitch* switchControl() const { return switch_; }
  [[nodiscard]] CommonCard* card() const { return card_; }
  // Opens the sheet of the setting's rows (what a tap on the card does).
  void openSheet();

 protected:
  // `value`: the setting's value now, shown from the start.
  QuickOptionCard(const QString& label, const QString& iconName, bool value, QWidget* parent);
  virtual std::vector<QWidget*> sheetRows() const = 0;
  virtual void write(bool value) const = 0;
  void show(bool value);

 private:
  QString title_;
  CommonCard* card_;
  CommonSwitch* switch_;
};

class TUNButton final : public QuickOptionCard {
  Q_OBJECT
 public:
  explicit TUNButton(QWidget* parent = nullptr);

 protected:
  std::vector<QWidget*> sheetRows() const override;
  void write(bool value) const override;
};

class SystemProxyButton final : public QuickOptionCard {
  Q_OBJECT
 public:
  explicit SystemProxyButton(QWidget* parent = nullptr);

 protected:
  std::vector<QWidget*> sheetRows() const override;
  void write(bool value) const override;
};
