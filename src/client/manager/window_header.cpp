/*
 * Builds and paints the window's title strip and turns clicks and drags on it into changes of the
 * top-level window around it. Pinning and maximising act on window() and end in readFlags, so the
 * icons show the state the window really took. normalGeometry_ carries the earlier rectangle from
 * one toggleMaximise to the next, and pressed_ carries a left press to the first move after it.
 */
#include "manager/window_header.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

const QString kPin = QStringLiteral("push_pin");
const QString kPinOutlined = QStringLiteral("push_pin_outlined");

// The icon font has only the filled pin; the outlined one is its glyph stroked.
class PinButton final : public IconButton {
 public:
  using IconButton::IconButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The icon name doubles as the state here: refreshIcons sets kPinOutlined while the window is
    // not pinned, and any other name takes the base painting.
    if (iconName() != kPinOutlined) {
      IconButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = theme().scheme().onSurfaceVariant;
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    stateLayer()->paint(painter, circle, color);
    QFont font(Theme::iconFamily());
    font.setPixelSize(metrics::kIconSize);
    QPainterPath glyph;
    glyph.addText(0, 0, font, kPin);
    // addText places the baseline at the origin, so the path must be centred afterwards. A glyph
    // with its bounds centred on (10, -8), in a button centred on (20, 20), moves by (10, 28).
    glyph.translate(QPointF(rect().center()) - glyph.boundingRect().center());
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph);
  }
};

}  // namespace

WindowHeader::WindowHeader(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      onClose_(std::move(onClose)),
      pin_(new PinButton(kPinOutlined, this)),
      minimise_(new IconButton(QStringLiteral("remove"), this)),
      maximise_(new IconButton(QStringLiteral("crop_square"), this)),
      close_(new IconButton(Icons::close, this)) {
  setObjectName(QStringLiteral("windowHeader"));
  // Qt does not clear the background under this attribute, so paintEvent must cover the whole
  // rectangle with an opaque colour.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedHeight(metrics::kHeaderHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The stretch pushes the buttons to the right; the empty part belongs to this widget, so presses
  // there reach its mouse handlers.
  row->addStretch(1);
  for (auto* button : {pin_, minimise_, maximise_, close_}) {
    button->setFixedSize(metrics::kIconButtonSize, metrics::kHeaderHeight);
    // The window's chrome never holds the keyboard focus (a Space would pin the window).
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
  }
  connect(pin_, &QAbstractButton::clicked, this, &WindowHeader::togglePin);
  connect(minimise_, &QAbstractButton::clicked, this, &WindowHeader::minimise);
  connect(maximise_, &QAbstractButton::clicked, this, &WindowHeader::toggleMaximise);
  connect(close_, &QAbstractButton::clicked, this, &WindowHeader::requestClose);
  onThemeChanged(this, [this] { update(); });
}

namespace {
// The window set-up refuses the system's maximised state, so the header fills
// the screen's available area itself.
bool fillsScreen(const QWidget* top) {
  // Both forms of maximised count. The geometry must match exactly: with an available area of
  // 1920x1040, a window of 1920x1039 does not fill the screen.
  if (top->isMaximized()) return true;
  const auto* screen = top->screen();
  return screen && top->geometry() == screen->availableGeometry();
}
}  // namespace

// Code that changes the window's flags or geometry must call this for pinned(), maximised() and
// the icons to follow.
void WindowHeader::readFlags() {
  const QWidget* top = window();
  maximised_ = fillsScreen(top);
  pinned_ = top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  refreshIcons();
}

void WindowHeader::refreshIcons() {
  pin_->setIconName(pinned_ ? kPin : kPinOutlined);
  maximise_->setIconName(maximised_ ? QStringLiteral("filter_none") : QStringLiteral("crop_square"));
}

void WindowHeader::togglePin() {
  QWidget* top = window();
  const bool onTop = top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // Read before the flag changes, because afterwards the window is hidden and would not be shown
  // again.
  const bool visible = top->isVisible();
  top->setWindowFlag(Qt::WindowStaysOnTopHint, !onTop);
  // Changing a flag hides a top-level window; put it back as it was.
  if (visible) top->show();
  readFlags();
}

void WindowHeader::minimise() { window()->showMinimized(); }

void WindowHeader::toggleMaximise() {
  QWidget* top = window();
  // This test comes first because fillsScreen is also true for a system-maximised window, which
  // needs showNormal and not a geometry.
  if (top->isMaximized()) {
    top->showNormal();
  } else if (fillsScreen(top)) {
    // The rectangle is invalid until the first fill, so a window that already filled the screen
    // when shown keeps its size.
    if (normalGeometry_.isValid()) top->setGeometry(normalGeometry_);
  } else if (const auto* screen = top->screen()) {
    // Saved before the resize: an 800x600 window grows to the available area, and the next call
    // brings back 800x600.
    normalGeometry_ = top->geometry();
    top->setGeometry(screen->availableGeometry());
  }
  readFlags();
}

void WindowHeader::requestClose() {
  if (onClose_) onClose_();
}

void WindowHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  readFlags();
}

void WindowHeader::paintEvent(QPaintEvent*) {
  // The window's surface tinted, as one opaque fill (the window paints nothing beneath).
  QPainter painter(this);
  QColor tint = theme().scheme().secondary;
  tint.setAlpha(metrics::kAlpha15);
  painter.fillRect(rect(), over(tint, theme().scheme().surface));
}

void WindowHeader::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QWidget::mousePressEvent(event);
}

void WindowHeader::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ && (event->buttons() & Qt::LeftButton)) {
    // Cleared first so that one press starts one system move. No release handler resets it, hence
    // the extra check that the left button is still down.
    pressed_ = false;
    // The handle is null until the native window exists.
    if (auto* handle = window()->windowHandle()) handle->startSystemMove();
  }
  QWidget::mouseMoveEvent(event);
}

void WindowHeader::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) toggleMaximise();
}
