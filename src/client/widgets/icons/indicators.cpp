#include "widgets/icons/indicators.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "models/date_time_ext.h"
#include "base/num_ext.h"
#include "models/traffic.h"
#include "l10n/app_localizations.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/paint/star.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

CommonCircleLoading::CommonCircleLoading(QWidget* parent)
    : QWidget(parent),
      rotate_(new AnimationController(this, metrics::kLoadingTurn)),
      points_(new AnimationController(this, metrics::kLoadingPoints)) {
  // Its own layer: the animation repaints only this widget.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(rotate_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(points_, &AnimationController::valueChanged, this, [this] { update(); });
  rotate_->repeat(false);
  points_->repeat(true);
}

double CommonCircleLoading::turns() const { return rotate_->value(); }

double CommonCircleLoading::points() const {
  return lerp(metrics::kStarMinPoints, metrics::kStarMaxPoints, Curves::easeInOut.transform(points_->value()));
}

void CommonCircleLoading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  QRectF box(0, 0, side, side);
  box.moveCenter(QRectF(rect()).center());
  painter.translate(box.center());
  painter.rotate(turns() * 360);
  painter.translate(-box.center());
  const QPainterPath star = starPath(box, {.points = points(),
                                           .innerRadiusRatio = metrics::kStarInnerRadiusRatio,
                                           .pointRounding = metrics::kStarPointRounding,
                                           .valleyRounding = metrics::kStarValleyRounding,
                                           .squash = metrics::kStarSquash});
  painter.fillPath(star, theme().scheme().primary);
}

SubscriptionInfoView::SubscriptionInfoView(std::optional<SubscriptionInfo> info, QWidget* parent)
    : QWidget(parent), info_(std::move(info)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void SubscriptionInfoView::setInfo(std::optional<SubscriptionInfo> info) {
  info_ = std::move(info);
  updateGeometry();
  update();
}

bool SubscriptionInfoView::isEmpty() const { return !info_ || info_->total == 0; }

double SubscriptionInfoView::progress() const {
  if (isEmpty()) return 0;
  const double used = static_cast<double>(info_->upload) + static_cast<double>(info_->download);
  return std::clamp(used / static_cast<double>(info_->total), 0.0, 1.0);
}

QString SubscriptionInfoView::text() const {
  if (isEmpty()) return {};
  const auto show = [](double bytes) {
    const auto t = NumExt::traffic(bytes);
    return t.show();
  };
  const double used = static_cast<double>(info_->upload) + static_cast<double>(info_->download);
  const QString expiry =
      info_->expire != 0
          ? DateTimeExtension::show(DateTime::fromMicrosecondsSinceEpoch(info_->expire * 1'000'000))
          : AppLocalizations::current().infiniteTime();
  return show(used) + QStringLiteral(" / ") + show(static_cast<double>(info_->total)) + QStringLiteral(" · ") + expiry;
}

QSize SubscriptionInfoView::sizeHint() const {
  if (isEmpty()) return {0, 0};
  const QFontMetricsF fm(theme().font(TextRole::labelMedium));
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))),
          metrics::kProgressHeight + metrics::kSubscriptionBarGap + static_cast<int>(std::ceil(fm.height())) +
              metrics::kSubscriptionBottomGap};
}

void SubscriptionInfoView::paintEvent(QPaintEvent*) {
  if (isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const double bar = metrics::kProgressHeight;
  QColor track = scheme.primary;
  track.setAlpha(metrics::kAlpha15);
  painter.fillRect(QRectF(0, 0, width(), bar), track);
  painter.fillRect(QRectF(0, 0, width() * progress(), bar), scheme.primary);
  const TextStyle style = theme().style(TextRole::labelMedium).toLight();
  painter.setFont(style.font);
  painter.setPen(style.color);
  const QFontMetricsF fm(style.font);
  painter.drawText(QRectF(0, bar + metrics::kSubscriptionBarGap, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
}
