#pragma once

// Parts of settings screens: selectable setting cards, the colour-scheme
// swatch, a box that turns pointer input off and the grey disabled mask.
//
//   new SettingInfoCard({.label = l10n.list(), .iconName = "view_list"}, isList, [this] { setList(); });
//   new ColorSchemeBox(QColor(0xFF795548), selected, [this] { choose(brown); });
//   new DisabledMask(new ActivateBox(controls, enabled), !enabled);

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "widgets/card/common_card.h"

class SettingInfoCard final : public CommonCard {
  Q_OBJECT
 public:
  SettingInfoCard(const Info& info, bool selected, std::function<void()> onPressed, QWidget* parent = nullptr);
};

class SettingTextCard final : public CommonCard {
  Q_OBJECT
 public:
  SettingTextCard(const QString& text, bool selected, std::function<void()> onPressed, QWidget* parent = nullptr);
};

// A square swatch of the scheme generated from `primary` (the system's colour
// when absent, with an eyedropper badge): primary on the left half, secondary
// top right, tertiary bottom right.
class ColorSchemeBox final : public QWidget {
  Q_OBJECT
 public:
  ColorSchemeBox(std::optional<QColor> primary, bool selected, std::function<void()> onPressed,
                 QWidget* parent = nullptr);
  [[nodiscard]] CommonCard* card() const { return card_; }
  [[nodiscard]] class PrimaryColorBox* scope() const { return scope_; }
  [[nodiscard]] QWidget* eyedropper() const { return eyedropper_; }
  // The three tile colours: primary, secondary, tertiary (secondary when the scheme has none).
  [[nodiscard]] std::array<QColor, 3> tileColors() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class PrimaryColorBox* scope_;
  CommonCard* card_;
  QWidget* eyedropper_ = nullptr;
};

// The child ignores all pointer input while inactive.
class ActivateBox final : public QWidget {
  Q_OBJECT
 public:
  ActivateBox(QWidget* child, bool active, QWidget* parent = nullptr);
  void setActive(bool active);
  [[nodiscard]] bool isActive() const { return active_; }
  [[nodiscard]] QWidget* child() const { return child_; }

 private:
  QPointer<QWidget> child_;
  bool active_;
};

// Each of red, green and blue becomes 0.2126 r + 0.7152 g + 0.0722 b + 30; alpha stays.
inline constexpr std::array<double, 20> kDisabledColorMatrix{
    0.2126, 0.7152, 0.0722, 0, 30,  //
    0.2126, 0.7152, 0.0722, 0, 30,  //
    0.2126, 0.7152, 0.0722, 0, 30,  //
    0,      0,      0,      1, 0,
};
// A 4 × 5 colour matrix (0..255 offsets) applied to every pixel.
[[nodiscard]] QImage applyColorMatrix(const QImage& image, const std::array<double, 20>& matrix);

// Greys its child out while disabled: a snapshot of the child drawn through
// the colour matrix lies over it; the child stays the same widget (its state
// survives) and still gets input (the ActivateBox inside decides).
class DisabledMask final : public QWidget {
  Q_OBJECT
 public:
  DisabledMask(QWidget* child, bool disabled, QWidget* parent = nullptr);
  void setDisabled(bool disabled);
  [[nodiscard]] bool isMaskDisabled() const { return disabled_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] QWidget* overlay() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class MaskOverlay;
  void watch();

  QPointer<QWidget> child_;
  class MaskOverlay* overlay_;
  bool disabled_;
  bool grabbing_ = false;
  bool checkQueued_ = false;
  QImage lastShot_;
};
