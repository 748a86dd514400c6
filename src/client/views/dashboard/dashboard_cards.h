#pragma once

// The dashboard's cards: the two outbound-mode cards, the TUN and system-proxy
// quick options, network detection and traffic usage. Each reads its state
// cells for its own lifetime and is as high as its row count says.

#include <QString>
#include <QWidget>

#include "enum/enums.h"

class AppController;
class CommonCard;
class CommonSwitch;
class CommonTabBar;
class DonutChart;
class RadioGroupBox;
class SwitcherBox;
class TooltipText;

namespace dashboard {

// The process's controller, or none before it is registered.
[[nodiscard]] AppController* controller();

// The flag of a two-letter country code (its regional indicators); any other
// code as it was given.
[[nodiscard]] QString countryCodeToEmoji(const QString& countryCode);

// A new card for `widget` (the VPN card is not built on this platform: none).
[[nodiscard]] QWidget* buildCard(DashboardWidget widget);

}  // namespace dashboard

// Three radio rows over rule, global and direct.
class OutboundMode final : public QWidget {
  Q_OBJECT
 public:
  explicit OutboundMode(QWidget* parent = nullptr);
  [[nodiscard]] RadioGroupBox* group() const { return group_; }

 private:
  RadioGroupBox* group_;
};

// The sliding segmented control over the modes, with a strip in the mode's colour.
class OutboundModeV2 final : public QWidget {
  Q_OBJECT
 public:
  explicit OutboundModeV2(QWidget* parent = nullptr);
  [[nodiscard]] CommonTabBar* tabBar() const { return bar_; }
  [[nodiscard]] Mode mode() const { return mode_; }

 private:
  void applyMode(Mode mode);
  CommonTabBar* bar_;
  QWidget* strip_;
  Mode mode_ = Mode::rule;
};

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

// The public IP address and its country's flag, as the IP check found them.
class NetworkDetection final : public QWidget {
  Q_OBJECT
 public:
  explicit NetworkDetection(QWidget* parent = nullptr);
  // "ip", "loading" or "timeout": the bottom line's form.
  [[nodiscard]] QString form() const;
  [[nodiscard]] QString flag() const { return flag_; }

 private:
  SwitcherBox* bottom_;
  class QStackedWidget* leading_;
  class EmojiText* flagText_;
  QString flag_;
};

// The traffic since the proxy started: a donut of upload and download and two lines of figures.
class TrafficUsage final : public QWidget {
  Q_OBJECT
 public:
  explicit TrafficUsage(QWidget* parent = nullptr);
  [[nodiscard]] DonutChart* chart() const { return chart_; }
  [[nodiscard]] QWidget* legend() const { return legend_; }
  [[nodiscard]] QString upText() const;
  [[nodiscard]] QString downText() const;

 private:
  DonutChart* chart_;
  QWidget* legend_;
  class ThemedLabel* upValue_;
  class ThemedLabel* upUnit_;
  class ThemedLabel* downValue_;
  class ThemedLabel* downUnit_;
};
