#include "widgets/theme/theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <future>
#include <initializer_list>
#ifdef NORVALE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "common/color_ext.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/font_stages.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/scheme_scope.h"

namespace {

struct RoleMetrics {
  double size;
  QFont::Weight weight;
};

// Sizes and weights of the Material 3 type scale.
RoleMetrics roleMetrics(TextRole role) {
  switch (role) {
    case TextRole::displayLarge: return {57, QFont::Normal};
    case TextRole::displayMedium: return {45, QFont::Normal};
    case TextRole::displaySmall: return {36, QFont::Normal};
    case TextRole::headlineLarge: return {32, QFont::Normal};
    case TextRole::headlineMedium: return {28, QFont::Normal};
    case TextRole::headlineSmall: return {24, QFont::Normal};
    case TextRole::titleLarge: return {22, QFont::Normal};
    case TextRole::titleMedium: return {16, QFont::Medium};
    case TextRole::titleSmall: return {14, QFont::Medium};
    case TextRole::bodyLarge: return {16, QFont::Normal};
    case TextRole::bodyMedium: return {14, QFont::Normal};
    case TextRole::bodySmall: return {12, QFont::Normal};
    case TextRole::labelLarge: return {14, QFont::Medium};
    case TextRole::labelMedium: return {12, QFont::Medium};
    case TextRole::labelSmall: return {11, QFont::Medium};
  }
  return {14, QFont::Normal};
}

// The font configuration being read off the main thread; invalid when not started.
std::future<void>& fontConfiguration() {
  static std::future<void> reading;
  return reading;
}

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

}  // namespace

TextStyle TextStyle::toBold() const {
  auto f = font;
  f.setWeight(QFont::Bold);
  return {f, color};
}

TextStyle TextStyle::toSoftBold() const {
  auto f = font;
  f.setWeight(QFont::Medium);
  return {f, color};
}

TextStyle TextStyle::toLight() const {
  return {font, color.isValid() ? withAlpha(color, metrics::kAlpha80) : color};
}

TextStyle TextStyle::toLighter() const {
  return {font, color.isValid() ? withAlpha(color, metrics::kAlpha60) : color};
}

TextStyle TextStyle::toJetBrainsMono() const {
  auto f = font;
  QStringList families = Theme::textFamilies();
  families.front() = Theme::monoFamily();
  f.setFamilies(families);
  return {f, color};
}

TextStyle ThemeText::resolve() const { return resolve(theme().scheme()); }

TextStyle ThemeText::resolve(const ColorScheme& scheme) const {
  TextStyle style = theme().style(role);
  if (weight) style.font.setWeight(*weight);
  if (mono) style = style.toJetBrainsMono();
  style.color = appColor ? appColors().*appColor : color ? scheme.*color : QColor();
  if (alpha && style.color.isValid()) style.color.setAlpha(*alpha);
  return style;
}

namespace {

// Holds a widget's text style; a child of the widget, so it goes with it.
// The widget's scheme depends on where it stands, so the text is applied again
// when the widget is shown or moved (a subtree built apart and then put into a
// scheme scope).
class TextBinding final : public QObject {
 public:
  TextBinding(QWidget* widget, ThemeText text) : QObject(widget), widget_(widget), text_(text) {
    setObjectName(QStringLiteral("themeTextBinding"));
    connect(&theme(), &Theme::changed, this, [this] { apply(); });
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a move into another scope applies the text again, so that what a theme hook
    // added over the bound font (letter spacing, say) stays.
    if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) &&
        &theme().scheme(widget_) != appliedScheme_)
      apply();
    return false;
  }
  void set(ThemeText text) {
    text_ = text;
    apply();
  }
  void apply() {
    appliedScheme_ = &theme().scheme(widget_);
    const TextStyle style = text_.resolve(*appliedScheme_);
    if (widget_->font() != style.font) widget_->setFont(style.font);
    if (!style.color.isValid() && !text_.hint) return;
    QPalette p = widget_->palette();
    if (style.color.isValid()) {
      p.setColor(QPalette::WindowText, style.color);
      p.setColor(QPalette::Text, style.color);
    }
    if (text_.hint) p.setColor(QPalette::PlaceholderText, appliedScheme_->*text_.hint);
    widget_->setPalette(p);
  }

 private:
  QWidget* widget_;
  ThemeText text_;
  const ColorScheme* appliedScheme_ = nullptr;
};

}  // namespace

void bindText(QWidget* widget, ThemeText text) {
  for (QObject* child : widget->children()) {
    if (auto* binding = dynamic_cast<TextBinding*>(child)) {
      binding->set(text);
      return;
    }
  }
  (new TextBinding(widget, text))->apply();
}

TextStyle TextStyle::adjustSize(int delta) const {
  auto f = font;
  f.setPixelSize(std::max(1, f.pixelSize() + delta));
  return {f, color};
}

namespace {

// Runs a theme hook once when its widget is first polished, then goes.
class PolishHook final : public QObject {
 public:
  PolishHook(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish && watched == parent()) {
      watched->removeEventFilter(this);
      const auto apply = std::move(apply_);
      // Gone at once: a removed filter is never called again, and a deferred
      // delete would post one more event for every themed widget built.
      delete this;
      apply();
    }
    return false;
  }

 private:
  std::function<void()> apply_;
};

}  // namespace

void applyOnFirstPolish(QObject* owner, std::function<void()> apply) {
  auto* widget = qobject_cast<QWidget*>(owner);
  if (!widget || widget->testAttribute(Qt::WA_WState_Polished)) return;
  new PolishHook(widget, std::move(apply));
}

void reapplyTextBindings(QWidget* root) {
  for (QObject* binding : root->findChildren<QObject*>(QStringLiteral("themeTextBinding"))) {
    if (auto* text = dynamic_cast<TextBinding*>(binding)) text->apply();
  }
}

Theme::Theme() { rebuild(); }

const ColorScheme& Theme::scheme(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* scope = qobject_cast<const SchemeScope*>(w)) return scope->scheme();
  }
  return scheme_;
}

Theme& theme() {
  static auto* instance = new Theme();  // lives for the whole process
  return *instance;
}

void Theme::setSeed(const QColor& seed) {
  const QColor opaque = QColor::fromRgb(seed.rgb());
  if (opaque == seed_) return;
  seed_ = opaque;
  rebuild();
}

void Theme::setVariant(SchemeVariant variant) {
  if (variant == variant_) return;
  variant_ = variant;
  rebuild();
}

void Theme::setBrightness(Brightness brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  rebuild();
}

void Theme::setPureBlack(bool pureBlack) {
  if (pureBlack == pureBlack_) return;
  pureBlack_ = pureBlack;
  rebuild();
}

void Theme::setTextScale(double scale) {
  const double clamped = std::isfinite(scale) ? std::clamp(scale, metrics::kMinTextScale, metrics::kMaxTextScale) : 1.0;
  if (clamped == textScale_) return;
  textScale_ = clamped;
  rebuild();
}

void Theme::rebuild() {
  // Pure black applies to dark schemes only.
  scheme_ = toPureBlack(generateColorScheme(seed_, brightness_, variant_), pureBlack_ && isDark());
  lineHeights_.clear();
  fonts_ = {};
  ++generation_;
  Q_EMIT changed();
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
  }
}

TextStyle Theme::style(TextRole role) const {
  const auto index = static_cast<size_t>(role);
  if (!fonts_[index]) {
    const auto sizing = roleMetrics(role);
    QFont f;
    f.setFamilies(textFamilies());
    f.setPixelSize(textPx(sizing.size));
    f.setWeight(sizing.weight);
    fonts_[index] = f;
  }
  return {*fonts_[index], scheme_.onSurface};
}

double Theme::ap(double value) const { return value * ((textScale_ - 1) * 0.5 + 1); }

int Theme::textPx(double value) const { return std::max(1, static_cast<int>(std::lround(value * textScale_))); }

QMargins Theme::baseInfoEdgeInsets() const {
  const int v = apInt(metrics::kBaseInfoInset);
  return {v, v, v, v};
}

QMargins Theme::listHeaderPadding() const {
  return {apInt(metrics::kListHeaderLeft), apInt(metrics::kListHeaderTop), apInt(metrics::kListHeaderRight),
          apInt(metrics::kListHeaderBottom)};
}

double Theme::widgetHeight(int rows) const {
  return ap(std::max(0, rows * metrics::kWidgetRowHeight - metrics::kWidgetRowGap));
}

QColor Theme::darken3PrimaryContainer() const {
  const QColor base = scheme_.primaryContainer.isValid() ? scheme_.primaryContainer : scheme_.primary;
  return ColorExtension::blendDarken(base, isDark(), 0.3);
}

QColor Theme::darken2SecondaryContainer() const {
  const QColor base = scheme_.secondaryContainer.isValid() ? scheme_.secondaryContainer : scheme_.secondary;
  return ColorExtension::blendDarken(base, isDark(), 0.2);
}

double Theme::lineHeight(TextRole role) const {
  if (const auto it = lineHeights_.find(role); it != lineHeights_.end()) return it->second;
  const double h = computeTextSize(QStringLiteral("X"), font(role)).height();
  lineHeights_.emplace(role, h);
  return h;
}

QSizeF Theme::computeTextSize(const QString& text, const QFont& font) {
  const QFontMetricsF fm(font);
  return {fm.horizontalAdvance(text), fm.height()};
}

const QStringList& Theme::textFamilies() {
  static const QStringList families{QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Noto Color Emoji")};
  return families;
}

QString Theme::iconFamily() { return QStringLiteral("Material Icons"); }
QString Theme::emojiFamily() { return QStringLiteral("Noto Color Emoji"); }
QString Theme::monoFamily() { return QStringLiteral("JetBrains Mono"); }

void Theme::prepareFonts() {
#ifdef NORVALE_HAVE_FONTCONFIG
  // Reading the configuration and its caches takes milliseconds; fontconfig
  // sets up its configuration once even when several threads ask for it.
  auto& reading = fontConfiguration();
  if (!reading.valid()) reading = std::async(std::launch::async, [] { FcInit(); });
#endif
}

namespace {

void addBundledFonts(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (QFontDatabase::addApplicationFont(QString::fromUtf8(path)) < 0) {
      qWarning("Could not load the bundled font %s", path);
    }
  }
}

}  // namespace

void font_stages::registerFirstFrameFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  if (auto& reading = fontConfiguration(); reading.valid()) reading.get();
  // The faces the client ships in its resources are always registered, on
  // every platform, so that the window looks the same on any machine; the icon
  // font among them is registered after the system's fonts have been read, so
  // its TrueType file takes precedence over its slow-to-open web forms. The
  // first frame (the window header's icons, the gate's loading text) draws
  // with the icons and the regular text face only.
  addBundledFonts({":/fonts/MaterialIcons-Regular.ttf", ":/fonts/Roboto-Regular.ttf"});
  // The colour emoji and CJK collections are too large to ship inside the
  // client: they come from the system where it has them (else the platform's
  // fallback serves). A font that the system already serves is not read again
  // (the CJK collections hold dozens of faces and take tens of milliseconds).
  struct FontFile {
    const char* path;
    const char* systemFamily;
    const char* systemStyle;
  };
  static const FontFile kSystemFontFiles[] = {
      {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "Noto Color Emoji", "Regular"},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "Regular"},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK SC", "Bold"},
  };
  // The system's family list read once; hasFamily would ask fontconfig for aliases each time.
  const QStringList systemFamilies = QFontDatabase::families();
  for (const auto& font : kSystemFontFiles) {
    const auto family = QString::fromUtf8(font.systemFamily);
    if (systemFamilies.contains(family, Qt::CaseInsensitive) &&
        QFontDatabase::styles(family).contains(QString::fromUtf8(font.systemStyle)))
      continue;
    // A missing file leaves the platform's fallback in place.
    if (QFile::exists(QString::fromUtf8(font.path))) QFontDatabase::addApplicationFont(QString::fromUtf8(font.path));
  }
  // The name the editor and the rule rows give the monospace family.
  QFont::insertSubstitution(QStringLiteral("JetBrainsMono"), Theme::monoFamily());
}

void font_stages::registerRemainingFonts() { Theme::registerFonts(); }

void Theme::registerFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  font_stages::registerFirstFrameFonts();
  addBundledFonts({":/fonts/Roboto-Medium.ttf", ":/fonts/Roboto-Bold.ttf", ":/fonts/JetBrainsMono-Regular.ttf",
                   ":/fonts/JetBrainsMono-Bold.ttf"});
  // Widgets built before measured and drew their texts in these weights with a
  // stand-in face: measured and drawn again, as after a change of theme.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !QApplication::allWidgets().isEmpty())
    theme().rebuild();
}
