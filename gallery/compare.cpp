#include "compare.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"

SwitchKind switchKindOf(const QString& page) {
  static const std::map<QString, SwitchKind> kLess{
      // Scrolled by a pixel offset measured in the first text scale.
      {QStringLiteral("proxies_list_scrolled"), SwitchKind::coloursOnly},
      {QStringLiteral("structure"), SwitchKind::coloursOnly},
      {QStringLiteral("depth-dialog-scrolling"), SwitchKind::coloursOnly},
      {QStringLiteral("proxies-settings-scrolling"), SwitchKind::coloursOnly},
      // A row lifted to where the pointer holds it, in the first text scale's rows.
      {QStringLiteral("parts-card-list-lifted"), SwitchKind::coloursOnly},
      // An open sub-menu keeps the height its entries had in the first text
      // scale (its frame follows only the slide between the lists): open.
      {QStringLiteral("parts-popup-sub"), SwitchKind::coloursOnly},
      // Taken in the middle of a transition: its pictures are taken again after
      // the switch, but a part of the page below (the leaving page's
      // illustration, the app bar's button) stands a pixel or two apart.
      {QStringLiteral("parts-container-mid"), SwitchKind::none},
      {QStringLiteral("shell_mobile_slide"), SwitchKind::none},
      // Caught mid-way through a card's container transform: switched down from
      // the largest text scale, the card's picture taken again stands a pixel
      // apart from a fresh build's (colour switches match).
      {QStringLiteral("parts-transitions-mid"), SwitchKind::coloursOnly},
      // The dialog's own opening picture.
      {QStringLiteral("dialog-opening"), SwitchKind::none},
      // Cards in edit mode wiggle, each by an amplitude drawn at random when
      // the grid is built: no two builds match.
      {QStringLiteral("super-grid"), SwitchKind::none},
      {QStringLiteral("super-grid-drag"), SwitchKind::none},
      {QStringLiteral("super-grid-dragged"), SwitchKind::none},
      {QStringLiteral("super-grid-delete"), SwitchKind::none},
      {QStringLiteral("super-grid-delete-glide"), SwitchKind::none},
      {QStringLiteral("dashboard-edit"), SwitchKind::none},
  };
  const auto it = kLess.find(page);
  return it == kLess.end() ? SwitchKind::everything : it->second;
}

bool comparable(const QString& page, const Look& look) {
  if (!look.builtIn) return false;
  switch (switchKindOf(page)) {
    case SwitchKind::everything:
      return true;
    case SwitchKind::coloursOnly:
      return look.builtIn->textScale == look.inputs.textScale;
    case SwitchKind::none:
      return false;
  }
  return false;
}

double differingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  qint64 differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const bool same = std::abs(qRed(p[col]) - qRed(q[col])) <= kChannelTolerance &&
                        std::abs(qGreen(p[col]) - qGreen(q[col])) <= kChannelTolerance &&
                        std::abs(qBlue(p[col]) - qBlue(q[col])) <= kChannelTolerance;
      if (!same) ++differing;
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

void alignClock() {
  // A minute, and the progress ring's whole turn: its cycles each start a
  // quarter turn on while it also rotates.
  constexpr std::int64_t kRing = std::lcm(4 * metrics::kProgressCycle.count(), metrics::kProgressRotation.count());
  constexpr auto kPeriod = static_cast<double>(std::lcm(std::int64_t{60000}, kRing));
  frameClock().advance(kPeriod - std::fmod(frameClock().now(), kPeriod));
}
