/*
 * Builds the empty-list view from three nested widgets: the status places an illustration above a
 * wrapped label, the illustration paints a star-shaped disc, and its child draws the SVG over it.
 * Sizes flow upwards once: the SVG is loaded in its constructor, so the illustration can fix its
 * own size from the hint, and the status lays out around that size. Colours are swapped in the SVG
 * text, so a theme change compares new text with old and drops the parsed renderer, which the next
 * paint rebuilds. Layout waits while the status is hidden and is made up for when it is shown.
 */
#include "widgets/empty/null_status.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include "widgets/icons/icon.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

// The rotation turns the disc alone; the picture is a separate child widget and stays upright.
IllustrationSpec illustrationSpec(EmptyIllustration illustration) {
  const auto asset = [](const char* name) { return QStringLiteral(":/assets/images/empty/%1.svg").arg(QLatin1String(name)); };
  switch (illustration) {
    // On the muted container colour like every other page (the primary
    // container of a bright seed glared behind the log picture).
    case EmptyIllustration::log:
      return {asset("log"), false, {5, 0.8, 0.7, 0.1, 0.5}, 0};
    case EmptyIllustration::proxy:
      return {asset("proxy"), false, {12, 0.8, 0.5, 0.4, 0.6}, 0};
    case EmptyIllustration::data:
      return {asset("data"), false, {3, 1, 0.3, 0.5, 0.2}, 0};
    case EmptyIllustration::profile:
      return {asset("profile"), false, {8, 0.6, 1, 0, 1}, 0};
    case EmptyIllustration::script:
      return {asset("script"), false, {3, 0.6, 0.6, 0.2, 0.1}, 0};
    case EmptyIllustration::rule:
      return {asset("rule"), false, {7, 0.3, 0.9, 0.1, 0}, 0};
    case EmptyIllustration::connection:
      return {asset("connection"), false, {4, 0.1, 1, 0, 1}, 45};
  }
  return {};
}

// The four passes run over the same text, yet a colour put in by one is not picked up by a later
// one: the literals hold upper-case letters, the inserted values are lower-case, and the
// replacement is case-sensitive. Alpha is dropped, since the names carry red, green and blue
// alone.
QByteArray themeSvg(QByteArray svg, const ColorScheme& scheme) {
  const auto hex = [](const QColor& c) { return QByteArray("#") + c.name(QColor::HexRgb).mid(1).toLower().toLatin1(); };
  svg.replace("#E8DEF8", hex(scheme.secondaryContainer));
  svg.replace("#6750A4", hex(scheme.primary));
  svg.replace("#FDF7FF", hex(scheme.surface));
  svg.replace("#C4C7C5", hex(scheme.outlineVariant));
  return svg;
}

ThemeAwareSvg::ThemeAwareSvg(QString asset, QWidget* parent)
    : QWidget(parent), asset_(std::move(asset)), size_(parts::kEmptyPicture, parts::kEmptyPicture) {
  load();
  onThemeChanged(this, [this] {
    // After a failure both sides of the comparison are empty, so no renderer is ever built from
    // unusable text.
    QByteArray themed = failed_ ? QByteArray() : themeSvg(source_, theme().scheme(this));
    if (themed == themed_) return;
    themed_ = std::move(themed);
    // Dropping the renderer leaves the parsing to paintEvent(), so several theme changes between
    // two paints cost one parse.
    renderer_.reset();
    update();
  });
}

// Defined here because the header merely declares QSvgRenderer, and the unique_ptr needs the
// complete type to delete it.
ThemeAwareSvg::~ThemeAwareSvg() = default;

// Parsed once in the current colours; a theme change parses again at the next paint.
void ThemeAwareSvg::load() {
  QFile file(asset_);
  if (!file.open(QIODevice::ReadOnly)) {
    failed_ = true;
    return;
  }
  source_ = file.readAll();
  themed_ = themeSvg(source_, theme().scheme(this));
  renderer_ = std::make_unique<QSvgRenderer>(themed_);
  if (!renderer_->isValid()) {
    failed_ = true;
    themed_.clear();
    renderer_.reset();
    return;
  }
  // Read once: later themes replace colours and leave the dimensions alone.
  size_ = renderer_->defaultSize();
}

QSize ThemeAwareSvg::sizeHint() const { return failed_ ? QSize(metrics::kIconSize, metrics::kIconSize) : size_; }

void ThemeAwareSvg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (failed_) {
    paintIcon(painter, QRectF(rect()), QStringLiteral("error"), theme().scheme(this).error);
    return;
  }
  if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(themed_);
  renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(size_)));
}

IllustrationView::IllustrationView(EmptyIllustration illustration, QWidget* parent)
    : QWidget(parent), illustration_(illustration), picture_(new ThemeAwareSvg(illustrationSpec(illustration).asset, this)) {
  // The child has already loaded its asset, so its hint is final here. The size must be fixed
  // before the next line, which hands the resulting rect() to the picture.
  setFixedSize(picture_->sizeHint());
  picture_->setGeometry(rect());
  onThemeChanged(this, [this] { update(); });
}

void IllustrationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const IllustrationSpec look = illustrationSpec(illustration_);
  const ColorScheme& s = theme().scheme(this);
  // Moves the origin to the centre, rotates, and moves it back, so the star turns in place instead
  // of around the top left corner. In a 200 × 200 view the pivot is (100, 100).
  painter.translate(QRectF(rect()).center());
  painter.rotate(look.rotationDegrees);
  painter.translate(-QRectF(rect()).center());
  painter.fillPath(starPath(QRectF(rect()), look.star), look.primaryDisc ? s.primaryContainer : s.secondaryContainer);
}

NullStatus::NullStatus(QString label, EmptyIllustration illustration, QWidget* parent)
    : QWidget(parent), illustration_(new IllustrationView(illustration, this)), label_(new QLabel(std::move(label), this)) {
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  bindText(label_, {.role = TextRole::titleMedium, .weight = QFont::Bold, .alpha = metrics::kAlpha80});
  // The label's new size reaches the parent's layout, then the parts are placed.
  onThemeChanged(this, [this] {
    updateGeometry();
    place();
  });
}

void NullStatus::resizeEvent(QResizeEvent*) { place(); }

void NullStatus::showEvent(QShowEvent*) {
  // The widget already counts as visible when this event arrives, so place() goes through now.
  if (placePending_) place();
}

QSize NullStatus::sizeHint() const {
  const QSize picture = illustration_->size();
  return {std::max(picture.width(), label_->sizeHint().width()),
          picture.height() + parts::kEmptyGap + label_->sizeHint().height()};
}

void NullStatus::place() {
  // Measuring the label loads its fonts: a hidden status waits until it is shown.
  placePending_ = !isVisible();
  if (placePending_) return;
  const QSize picture = illustration_->size();
  const int wrapped = label_->heightForWidth(width());
  // A label that reports no height for this width gives a value of zero or less; its plain hint
  // then stands in.
  const int labelHeight = wrapped > 0 ? wrapped : label_->sizeHint().height();
  const int groupHeight = picture.height() + parts::kEmptyGap + labelHeight;
  // Alignment (0, −0.25): a quarter of the way from the centre towards the top.
  const double free = height() - groupHeight;
  // With 160 pixels free, half is 80 and three quarters of that put the top at 60. A group taller
  // than the widget makes `free` negative and runs over both ends.
  const int top = qRound(free / 2 * (1 + parts::kEmptyAlignY));
  illustration_->move((width() - picture.width()) / 2, top);
  label_->setGeometry(0, top + picture.height() + parts::kEmptyGap, width(), labelHeight);
}
