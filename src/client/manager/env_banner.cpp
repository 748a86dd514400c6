/*
 * Draws a slanted ribbon over the top-right corner of a window. The banner is a child widget of
 * fixed size that watches its parent's events, moving back to the corner on a resize and back to
 * the top when another child is added.
 */
#include "manager/env_banner.h"

#include <QEvent>
#include <QPainter>

#include "widgets/theme/theme.h"

namespace {
constexpr int kBannerSide = 80;
constexpr int kRibbonWidth = 20;
constexpr int kRibbonOffset = 28;
}  // namespace

EnvBanner* EnvBanner::attachIfPreRelease(QWidget* window, bool preRelease) {
  if (!preRelease || !window) return nullptr;
  return new EnvBanner(window);
}

EnvBanner::EnvBanner(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("envBanner"));
  // Clicks pass through to whatever lies beneath the banner.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(kBannerSide, kBannerSide);
  window->installEventFilter(this);
  place();
  show();
}

void EnvBanner::place() {
  if (auto* window = parentWidget()) {
    move(window->width() - kBannerSide, 0);
    raise();
  }
}

bool EnvBanner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) place();
  return QWidget::eventFilter(watched, event);
}

void EnvBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The origin moves to (52, 28) in the 80-pixel square, and the turn makes the ribbon fall to the
  // right. Its centre line runs from (24, 0) to (80, 56), about 79 pixels, so a length of 160
  // overshoots both edges and the widget clips the ends.
  painter.translate(width() - kRibbonOffset, kRibbonOffset);
  painter.rotate(45);
  const QRectF ribbon(-kBannerSide, -kRibbonWidth / 2.0, 2.0 * kBannerSide, kRibbonWidth);
  const auto& scheme = theme().scheme();
  painter.fillRect(ribbon, scheme.tertiary);
  painter.setPen(scheme.onTertiary);
  painter.setFont(theme().font(TextRole::labelSmall));
  painter.drawText(ribbon, Qt::AlignCenter, QStringLiteral("PRE"));
}
