#pragma once

// The appearance settings: theme mode, the primary colour with the user's
// colours and the scheme variant, pure black mode and text scaling. Every
// change is written through the theme settings cell, so the whole window
// follows at once.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class Palette;
class CommonDialog;
class ColorSchemeBox;
class FilledButton;
class FilledIconButton;
struct ThemeProps;

class ThemeView final : public QWidget {
  Q_OBJECT
 public:
  explicit ThemeView(QWidget* parent = nullptr);
};

// The primary-colour item: the swatches of the user's colours, the variant
// choice, adding a colour from the palette and deleting a marked one.
class PrimaryColorItem final : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::int64_t kDefaultPrimary = 0xFF03A9F4;

  explicit PrimaryColorItem(QWidget* parent = nullptr);

  // The colour marked for deletion (a long press on a swatch).
  [[nodiscard]] std::optional<std::int64_t> marked() const { return marked_; }
  void mark(std::optional<std::int64_t> value);

  QCoro::Task<> handleAdd();
  QCoro::Task<> handleDel();
  QCoro::Task<> handleReset();
  QCoro::Task<> handleChangeSchemeVariant();

  // The swatches per row for a width, and each swatch's side.
  [[nodiscard]] static int columnsFor(int width);
  [[nodiscard]] static double sideFor(int width);

 private:
  // Makes the swatches again: when the colours listed or the mark change.
  void rebuild();
  // Shows a change of the chosen colour or the variant in place, so that the
  // swatch or button the user used keeps the focus and the page stays.
  void refresh(const ThemeProps& props);

  struct Swatch {
    std::optional<std::int64_t> value;
    QWidget* item;
    ColorSchemeBox* box;
  };

  std::optional<std::int64_t> marked_;
  QWidget* grid_ = nullptr;
  std::vector<Swatch> swatches_;
  QWidget* add_ = nullptr;
  // What the swatches were made for.
  std::vector<std::int64_t> shownColours_;
  std::optional<std::int64_t> shownMark_;
  bool built_ = false;
  FilledButton* variant_ = nullptr;
  FilledIconButton* reset_ = nullptr;
  FilledButton* cancel_ = nullptr;
};

// The palette dialog's body: the colour wheel and the colour as "#RRGGBB".
// Its result is the chosen colour, opaque, as a 32-bit ARGB value.
[[nodiscard]] CommonDialog* makePaletteDialog();
