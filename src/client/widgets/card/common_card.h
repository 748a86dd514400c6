#pragma once

// The one card of the client: a pressable surface whose colours tell its type
// (plain or filled) and whether it is selected, with an optional header, an
// overlay shown while selected, and a corner radius (14 by default).
//
//   auto* card = new CommonCard(content, {
//       .type = CommonCardType::filled,
//       .selected = isCurrent,
//       .onPressed = [this] { choose(); },
//       .info = Info{tr("Mode"), Icons::add},
//   });
//   card->setSelected(false);
//
// Without onPressed the card shows its colours but reacts neither to hover nor
// to presses; the widgets inside it keep working.

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "color/color_scheme.h"
#include "enum/enums.h"

class QVBoxLayout;

// A card's header: a label with an optional Material icon name.
struct Info {
  QString label;
  std::optional<QString> iconName;
  bool operator==(const Info&) const = default;
};

struct CardStyle {
  QColor background;
  QColor foreground;
  std::optional<QColor> border;  // none: no border
  bool operator==(const CardStyle&) const = default;
};

struct CommonCardOptions {
  CommonCardType type = CommonCardType::plain;
  bool selected = false;
  std::function<void()> onPressed;
  std::optional<Info> info;
  // Laid over the whole card while it is selected.
  QWidget* selectWidget = nullptr;
  std::optional<double> radius;
};

class CommonCard : public QWidget {
  Q_OBJECT
 public:
  using Options = CommonCardOptions;

  explicit CommonCard(QWidget* child, Options options = {}, QWidget* parent = nullptr);

  // Colours for a type and selection; `active` while hovered, focused or pressed.
  [[nodiscard]] static CardStyle styleFor(const ColorScheme& scheme, CommonCardType type, bool selected,
                                          bool active);

  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return options_.selected; }
  void setOnPressed(std::function<void()> onPressed);
  [[nodiscard]] bool isPressable() const { return static_cast<bool>(options_.onPressed); }
  [[nodiscard]] CommonCardType type() const { return options_.type; }
  [[nodiscard]] double radius() const;
  [[nodiscard]] bool isActive() const;
  [[nodiscard]] class StateLayer* stateLayer() const { return layer_; }
  [[nodiscard]] CardStyle currentStyle() const;
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] QWidget* selectWidget() const { return options_.selectWidget; }
  [[nodiscard]] QWidget* header() const { return header_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyColors();
  void placeOverlay();

  Options options_;
  QPointer<QWidget> child_;
  QWidget* header_ = nullptr;
  QVBoxLayout* layout_;
  class StateLayer* layer_;
};

// A card's header row: icon and label (cut with a tooltip), then the actions.
class InfoHeader final : public QWidget {
  Q_OBJECT
 public:
  InfoHeader(Info info, std::vector<QWidget*> actions = {}, std::optional<QMargins> padding = {},
             QWidget* parent = nullptr);
  [[nodiscard]] const Info& info() const { return info_; }
  [[nodiscard]] class TooltipText* label() const { return label_; }
  // Without the bottom inset (a card's header above the card's content).
  void setFlushBottom(bool flush);

 private:
  // Insets and the actions' height follow the text scale.
  void applyMetrics();

  Info info_;
  std::optional<QMargins> padding_;
  bool flushBottom_ = false;
  class QHBoxLayout* row_;
  QWidget* actions_ = nullptr;
  class TooltipText* label_;
};

// The small round check badge of selected cards and swatches.
class SelectIcon final : public QWidget {
  Q_OBJECT
 public:
  explicit SelectIcon(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
