#pragma once

// The one theme object of the client: the colour scheme (every role, from the
// seed-colour generator), the text styles scaled by the text scale, and the
// helpers that depend on them. Widgets read it when they paint and repaint when
// it changes.
//
//   const auto& scheme = theme().scheme();
//   painter.setPen(scheme.onSurface);
//   painter.setFont(theme().font(TextRole::titleMedium));
//   const int inset = qRound(theme().ap(16));
//
// Changing any input (seed, variant, brightness, pure black, text scale) emits
// `changed()` once and repaints every widget of the application.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "color/color_scheme.h"
#include "models/brightness.h"
#include "models/theme_props.h"

class QWidget;

// The Material type scale.
enum class TextRole {
  displayLarge,
  displayMedium,
  displaySmall,
  headlineLarge,
  headlineMedium,
  headlineSmall,
  titleLarge,
  titleMedium,
  titleSmall,
  bodyLarge,
  bodyMedium,
  bodySmall,
  labelLarge,
  labelMedium,
  labelSmall,
};

// A font with the colour it is drawn in.
struct TextStyle {
  QFont font;
  QColor color;

  [[nodiscard]] TextStyle toBold() const;      // weight 700
  [[nodiscard]] TextStyle toSoftBold() const;  // weight 500
  [[nodiscard]] TextStyle toLight() const;     // colour at alpha 204
  [[nodiscard]] TextStyle toLighter() const;   // colour at alpha 153
  [[nodiscard]] TextStyle adjustSize(int delta) const;
  [[nodiscard]] TextStyle withColor(const QColor& c) const { return {font, c}; }
  [[nodiscard]] TextStyle toJetBrainsMono() const;  // the monospace family
};

// A text style named by theme entries rather than copied out of the theme, so
// that whatever keeps one follows every theme change: it is resolved against
// the theme in force each time it is applied or painted.
//
//   ThemeText{.role = TextRole::labelLarge, .color = &ColorScheme::onSurfaceVariant,
//             .weight = QFont::DemiBold, .alpha = metrics::kAlpha80}
struct AppColors;

struct ThemeText {
  TextRole role = TextRole::bodyMedium;
  // The scheme role of the colour; null keeps the colour the widget inherits
  // from its parent (a card's content colour).
  QColor ColorScheme::*color = &ColorScheme::onSurface;
  // A colour of the account palette instead (set: `color` is not read).
  QColor AppColors::*appColor = nullptr;
  std::optional<QFont::Weight> weight;
  std::optional<int> alpha;
  bool mono = false;
  // An editor's hint (placeholder) colour; null leaves it as it is.
  QColor ColorScheme::*hint = nullptr;

  [[nodiscard]] TextStyle resolve() const;
  [[nodiscard]] TextStyle resolve(const ColorScheme& scheme) const;
  bool operator==(const ThemeText&) const = default;
};

class Theme final : public QObject {
  Q_OBJECT
 public:
  static constexpr QRgb kDefaultSeed = 0xFF03A9F4;

  // Inputs.
  [[nodiscard]] QColor seed() const { return seed_; }
  [[nodiscard]] SchemeVariant variant() const { return variant_; }
  [[nodiscard]] Brightness brightness() const { return brightness_; }
  [[nodiscard]] bool pureBlack() const { return pureBlack_; }
  // The text-scale factor in force (already clamped to 0.8..1.4).
  [[nodiscard]] double textScale() const { return textScale_; }
  [[nodiscard]] bool isDark() const { return brightness_ == Brightness::dark; }
  // Raised on every change: part of the key of cached pictures.
  [[nodiscard]] quint64 generation() const { return generation_; }

  void setSeed(const QColor& seed);
  void setVariant(SchemeVariant variant);
  void setBrightness(Brightness brightness);
  void setPureBlack(bool pureBlack);
  // Clamped to 0.8..1.4.
  void setTextScale(double scale);

  // Derived values, recomputed on every change.
  [[nodiscard]] const ColorScheme& scheme() const { return scheme_; }
  // The scheme `widget` paints with: its nearest SchemeScope's, else the
  // application's. Painted widgets pass themselves.
  [[nodiscard]] const ColorScheme& scheme(const QWidget* widget) const;
  [[nodiscard]] TextStyle style(TextRole role) const;
  [[nodiscard]] QFont font(TextRole role) const { return style(role).font; }

  // A length that follows the text scale: value × ((scale − 1) × 0.5 + 1).
  [[nodiscard]] double ap(double value) const;
  // The pixel size of a text, or of an icon or mark that stands beside one, of
  // logical size `value`: value × the text scale (as the text styles are).
  [[nodiscard]] int textPx(double value) const;
  [[nodiscard]] int apInt(double value) const { return qRound(ap(value)); }

  // Scaled insets: 16 on every side; section headers 16, 24, 8, 8.
  [[nodiscard]] QMargins baseInfoEdgeInsets() const;
  [[nodiscard]] QMargins listHeaderPadding() const;
  // The height of a dashboard card of `rows` rows: (rows × 96 − 16, not below 0) scaled.
  [[nodiscard]] double widgetHeight(int rows) const;

  // The primary container (primary when unset) blended 30 % toward black (light)
  // or white (dark); the secondary container blended 20 %.
  [[nodiscard]] QColor darken3PrimaryContainer() const;
  [[nodiscard]] QColor darken2SecondaryContainer() const;

  // Height of one line ("X") in a role's style, cached until the next change.
  [[nodiscard]] double lineHeight(TextRole role) const;
  // The size of a text laid out in one line without a width limit.
  [[nodiscard]] static QSizeF computeTextSize(const QString& text, const QFont& font);

  // Font families: text (Roboto, then CJK and emoji fallbacks), icons, emoji,
  // and the monospace family that the editor and rule rows name.
  [[nodiscard]] static const QStringList& textFamilies();
  [[nodiscard]] static QString iconFamily();
  [[nodiscard]] static QString emojiFamily();
  [[nodiscard]] static QString monoFamily();
  // Starts reading the system's font configuration on a worker thread, before
  // the application object exists; registerFonts() waits for it. Once only.
  static void prepareFonts();
  // Registers the text, monospace, icon, emoji and CJK fonts from the system's
  // font folders once (a font the system already serves is not read again).
  static void registerFonts();

 Q_SIGNALS:
  void changed();

 private:
  friend Theme& theme();
  Theme();
  void rebuild();

  QColor seed_{kDefaultSeed};
  SchemeVariant variant_ = SchemeVariant::content;
  Brightness brightness_ = Brightness::light;
  bool pureBlack_ = false;
  double textScale_ = 1.0;
  quint64 generation_ = 0;

  ColorScheme scheme_;
  mutable std::map<TextRole, double> lineHeights_;
  // Fonts of the roles, made on first use after each change.
  mutable std::array<std::optional<QFont>, static_cast<size_t>(TextRole::labelSmall) + 1> fonts_;
};

Theme& theme();

// Runs `apply` once more when `owner`, a widget, is first polished: by then it
// stands where it is shown, inside the scheme scope it paints with.
void applyOnFirstPolish(QObject* owner, std::function<void()> apply);

// Calls `apply` now and after every theme change while `owner` lives.
template <class F>
void onThemeChanged(QObject* owner, F apply) {
  apply();
  QObject::connect(&theme(), &Theme::changed, owner, apply);
  applyOnFirstPolish(owner, apply);
}

// Keeps the font and text colours of a widget Qt draws itself (a label, an
// editor) in `text` while the widget lives: applied now and after every theme
// change. The one way such widgets take theme values.
void bindText(QWidget* widget, ThemeText text);

// Applies again the bound texts of `root` and its subtree (after its scheme
// scope changed).
void reapplyTextBindings(QWidget* root);
