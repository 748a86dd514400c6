/*
 * Builds the content of the setting cards and the colour swatch, and greys out or blocks controls
 * that are off. The cards hand a ready content widget to CommonCard, which gets the press
 * callback; the content lets mouse events through to it. DisabledMask filters the events of its
 * child and all widgets inside it, and works with MaskOverlay through shared state: grabbing_
 * marks a snapshot in progress, and lastShot_ holds the picture last drawn. Keep those two in step
 * when changing either class.
 */
#include "widgets/setting/setting_cards.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/card/shape.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/paint/snapshot.h"
#include "widgets/setting/primary_color_box.h"
#include "widgets/staggered/grid.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

namespace {

// In the card's content colour.
QLabel* bodyLabel(const QString& text) {
  auto* label = new ThemedLabel(text, {.role = TextRole::bodyMedium, .color = nullptr});
  // Presses pass through the label to the card, which handles them.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QWidget* infoRow(const Info& info) {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(parts::kSettingCardInset, parts::kSettingCardInset, parts::kSettingCardInset,
                          parts::kSettingCardInset);
  row->setSpacing(0);
  if (info.iconName) {
    auto* icon = new IconWidget(*info.iconName, parts::kCardIconSize);
    row->addWidget(icon);
    row->addSpacing(parts::kInfoGap);
  }
  row->addWidget(bodyLabel(info.label));
  // Takes up the spare width, so the icon and label stay together at the left.
  row->addStretch(1);
  return box;
}

QWidget* textBox(const QString& text) {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(parts::kSettingCardInset, parts::kSettingCardInset, parts::kSettingCardInset,
                          parts::kSettingCardInset);
  // A card narrower than its text (a long language, a large text scale) wraps
  // it onto more lines rather than cutting it.
  auto* label = bodyLabel(text);
  label->setWordWrap(true);
  row->addWidget(label);
  return box;
}

// The swatch's round picture, 72 × 72 where the tile has room and as large as
// the tile allows where it has not: three tiles placed by the grid rule (two
// columns, no spacing), drawn inside a smooth circle.
class Swatch final : public QWidget {
 public:
  Swatch() {
    setObjectName(QStringLiteral("swatchDisc"));
    setMaximumSize(parts::kSwatchSide, parts::kSwatchSide);
    // With a minimum hint of zero the layout may shrink the disc, while the maximum size keeps it
    // from growing past its full side.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return {parts::kSwatchSide, parts::kSwatchSide}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const int side = std::min(width(), height());
    if (side <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.setClipPath(circle);
    // Looked up from this widget, so inside a PrimaryColorBox the tiles show that box's scheme.
    const ColorScheme& s = theme().scheme(this);
    const QColor colors[] = {s.primary, s.secondary, s.tertiary.isValid() ? s.tertiary : s.secondary};
    // With a side of 72 each column is 36 wide: the first tile fills the left one at full height,
    // and the other two are 36 × 36, stacked at the right. The tile order must match colors.
    const auto placement = placeGrid({{1, 2, {}}, {1, 1, {}}, {1, 1, {}}}, side, 2, 0, 0);
    // The grid's rectangles start at 0, 0, so the origin moves to the centred square.
    painter.translate(square.topLeft());
    for (std::size_t i = 0; i < placement.rects.size(); ++i) painter.fillRect(placement.rects[i], colors[i]);
  }
};

}  // namespace

SettingInfoCard::SettingInfoCard(const Info& info, bool selected, std::function<void()> onPressed, QWidget* parent)
    : CommonCard(infoRow(info), {.type = CommonCardType::plain, .selected = selected, .onPressed = std::move(onPressed)},
                 parent) {}

SettingTextCard::SettingTextCard(const QString& text, bool selected, std::function<void()> onPressed, QWidget* parent)
    : CommonCard(textBox(text), {.type = CommonCardType::plain, .selected = selected, .onPressed = std::move(onPressed)},
                 parent) {}

ColorSchemeBox::ColorSchemeBox(std::optional<QColor> primary, bool selected, std::function<void()> onPressed,
                               QWidget* parent)
    : QWidget(parent) {
  auto* inner = new QWidget();
  inner->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* innerLayout = new QVBoxLayout(inner);
  innerLayout->setContentsMargins(parts::kSwatchInset, parts::kSwatchInset, parts::kSwatchInset, parts::kSwatchInset);
  innerLayout->addWidget(new Swatch(), 0, Qt::AlignCenter);
  card_ = new CommonCard(inner, {.type = CommonCardType::plain,
                                 .selected = selected,
                                 .onPressed = std::move(onPressed),
                                 .selectWidget = new SelectIcon()});
  // The card goes inside the scope, so the Swatch within it finds the generated scheme. The scope
  // itself is a child of this widget and is placed in resizeEvent.
  scope_ = new PrimaryColorBox(primary, card_, this);
  if (!primary) {
    auto* icon = new IconWidget(QStringLiteral("colorize"), parts::kSwatchEyedropper, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    eyedropper_ = icon;
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask for heightForWidth only when the policy has this flag; the answer, equal to the
  // width, keeps the swatch square.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

std::array<QColor, 3> ColorSchemeBox::tileColors() const {
  const ColorScheme& s = scope_->scheme();
  // The fallback is the same as in Swatch::paintEvent, so callers get the colours that are
  // painted.
  return {s.primary, s.secondary, s.tertiary.isValid() ? s.tertiary : s.secondary};
}

QSize ColorSchemeBox::sizeHint() const {
  const int side = parts::kSwatchSide + 2 * parts::kSwatchInset;
  return {side, side};
}

void ColorSchemeBox::resizeEvent(QResizeEvent*) {
  const int side = std::min(width(), height());
  // The largest centred square: a box of 100 × 80 gives a side of 80 at x 10, y 0.
  scope_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
  if (eyedropper_) {
    // QRect::right() is the last pixel inside, hence the + 1: a square from x 10 with a side of 80
    // has right() 89 and its edge at 90. The same holds for bottom().
    eyedropper_->move(scope_->geometry().right() + 1 - parts::kSwatchEyedropperInset - eyedropper_->width(),
                      scope_->geometry().bottom() + 1 - parts::kSwatchEyedropperInset - eyedropper_->height());
    eyedropper_->raise();
  }
}

ActivateBox::ActivateBox(QWidget* child, bool active, QWidget* parent) : QWidget(parent), child_(child), active_(active) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  // Storing the flag is not enough; this call puts the mouse attribute on the child.
  setActive(active);
}

void ActivateBox::setActive(bool active) {
  active_ = active;
  // The attribute also covers the widgets inside the child. The child stays enabled, so its look
  // does not change here.
  if (child_) child_->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
}

QImage applyColorMatrix(const QImage& image, const std::array<double, 20>& m) {
  // This format keeps colour apart from alpha, so the matrix works on colours not multiplied by
  // it. Writing to out leaves the caller's image as it was.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      const double in[4] = {static_cast<double>(qRed(p)), static_cast<double>(qGreen(p)),
                            static_cast<double>(qBlue(p)), static_cast<double>(qAlpha(p))};
      int channel[4];
      for (int r = 0; r < 4; ++r) {
        // Row r starts at index 5r and holds four factors and an offset. With kDisabledColorMatrix
        // pure red gives 0.2126 × 255 + 30 = 84.2, stored as 84; white gives 285, which the clamp
        // brings down to 255.
        const double* row = &m[static_cast<std::size_t>(r) * 5];
        const double v = row[0] * in[0] + row[1] * in[1] + row[2] * in[2] + row[3] * in[3] + row[4];
        channel[r] = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
      }
      line[x] = qRgba(channel[0], channel[1], channel[2], channel[3]);
    }
  }
  return out;
}

// Paints the greyed snapshot of the mask's child over it.
class MaskOverlay final : public QWidget {
 public:
  explicit MaskOverlay(DisabledMask* mask) : QWidget(mask), mask_(mask) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!mask_->child_) return;
    // The snapshot makes the child paint, and the mask's event filter swallows such paints while
    // disabled. This flag lets them through; without it the picture would lack the child's
    // content.
    mask_->grabbing_ = true;
    // Kept before greying, so the event filter can compare it directly with a new snapshot.
    mask_->lastShot_ = snapshot(mask_->child_).toImage();
    mask_->grabbing_ = false;
    // Only the child's own pixels are greyed, over the live ones; what the
    // child leaves transparent shows the surface it stands on.
    QPainter painter(this);
    painter.drawImage(QRectF(rect()), applyColorMatrix(mask_->lastShot_, kDisabledColorMatrix));
  }

 private:
  DisabledMask* mask_;
};

DisabledMask::DisabledMask(QWidget* child, bool disabled, QWidget* parent)
    : QWidget(parent), child_(child), overlay_(new MaskOverlay(this)), disabled_(disabled) {
  if (child_) child_->setParent(this);
  overlay_->setVisible(disabled_);
  // The child was given this parent after the overlay was created, so it lies on top until the
  // overlay is raised.
  overlay_->raise();
  watch();
}

void DisabledMask::watch() {
  if (!child_) return;
  child_->installEventFilter(this);
  // Paint events go to each widget separately, so a filter on the child alone would miss those
  // inside it. Installing the same filter again does not make it run twice, so watch may be called
  // repeatedly.
  for (auto* w : child_->findChildren<QWidget*>()) w->installEventFilter(this);
}

void DisabledMask::setDisabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  overlay_->setVisible(disabled_);
  overlay_->raise();
  overlay_->update();
}

QWidget* DisabledMask::overlay() const { return overlay_; }

// Size questions go to the child. child_ becomes null when the child is destroyed, so each answer
// has a fallback.
QSize DisabledMask::sizeHint() const { return child_ ? child_->sizeHint() : QSize(); }
bool DisabledMask::hasHeightForWidth() const { return child_ && child_->hasHeightForWidth(); }
int DisabledMask::heightForWidth(int width) const { return child_ ? child_->heightForWidth(width) : 0; }

void DisabledMask::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  // The overlay has the same rectangle as the child, so the snapshot lines up with the live
  // pixels.
  overlay_->setGeometry(rect());
}

bool DisabledMask::event(QEvent* event) {
  // The child asks for another size (a theme change): the mask does, as its size.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(event);
}

bool DisabledMask::eventFilter(QObject* watched, QEvent* event) {
  // While greyed, only the greyed picture shows: the live child paints nothing
  // beneath it (its translucent pixels would show twice, lighter). A repaint
  // inside the child refreshes the picture once its pixels changed.
  const bool livePaint = disabled_ && !grabbing_ && event->type() == QEvent::Paint;
  // Several widgets may paint in one pass; the flag folds them into one check. The zero timer runs
  // it from the event loop, not in the middle of a paint.
  if (livePaint && !checkQueued_) {
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      checkQueued_ = false;
      // The mask may have been enabled again, or the child destroyed, since the check was queued.
      if (!disabled_ || !child_) return;
      grabbing_ = true;
      const QImage shot = snapshot(child_).toImage();
      grabbing_ = false;
      // Updating only on a difference ends the cycle: repainting the overlay can make the child
      // beneath paint again, which queues another check, and that one finds the same picture.
      if (shot != lastShot_) overlay_->update();
    });
  }
  // Widgets added later need the filter too, or they would paint live under the overlay.
  if (event->type() == QEvent::ChildAdded) watch();
  // Returning true stops the event, so the live widget draws nothing.
  if (livePaint) return true;
  return QWidget::eventFilter(watched, event);
}
