#pragma once

// The dashboard's two outbound-mode cards: radio rows, or a sliding segmented
// control. Both follow the kernel configuration's mode and change it.

#include <QWidget>

#include "enum/enums.h"

class CommonTabBar;
class RadioGroupBox;

namespace dashboard {
class ModeStrip;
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
  dashboard::ModeStrip* strip_;
  Mode mode_ = Mode::rule;
};
