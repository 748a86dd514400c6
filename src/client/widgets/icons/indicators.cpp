/*
 * Paints two loading indicators and the usage line of a subscription. The indicators work out
 * their picture at paint time from a controller value or an elapsed time; their clocks run between
 * show and hide, and a tick merely asks for a repaint. The static functions work from their
 * arguments and the theme, so a view can paint the same thing without a widget, and the widgets'
 * own painting goes through them. For a subscription, a total of 0 means there is nothing to show:
 * no text, an empty size hint and no painting.
 */
#include "widgets/icons/indicators.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "models/date_time_ext.h"
#include "base/num_ext.h"
#include "models/traffic.h"
#include "l10n/app_localizations.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/star.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Runs a widget's endless animation only while the widget is shown: a spinner
// out of sight (a page switched away, the window hidden to the tray) costs no
// processor time.
class WhileShown final : public QObject {
 public:
  // The widget owns this object as its parent, so whoever creates it keeps no pointer and the
  // filter goes away with the widget.
  WhileShown(QWidget* widget, std::function<void(bool shown)> run) : QObject(widget), run_(std::move(run)) {
    widget->installEventFilter(this);
  }

 protected:
  // Events are only watched: the base class returns false, so they go on to the widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
      run_(event->type() == QEvent::Show);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> run_;
};

}  // namespace

CommonCircleLoading::CommonCircleLoading(QWidget* parent)
    : QWidget(parent),
      rotate_(new AnimationController(this, metrics::kLoadingTurn)),
      points_(new AnimationController(this, metrics::kLoadingPoints)) {
  // Its own layer: the animation repaints only this widget.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(rotate_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(points_, &AnimationController::valueChanged, this, [this] { update(); });
  // Going on where it stopped when shown again. The controllers, not the
  // spinner: the last hide comes while the spinner is being destroyed.
  new WhileShown(this, [rotate = QPointer(rotate_), points = QPointer(points_)](bool shown) {
    if (!rotate || !points) return;
    if (!shown) {
      rotate->stop();
      points->stop();
      return;
    }
    rotate->repeat(false);
    points->repeat(true);
  });
}

double CommonCircleLoading::turns() const { return rotate_->value(); }

// The count is fractional between the two limits, so points grow and shrink gradually instead of
// appearing whole.
double CommonCircleLoading::points() const {
  return lerp(metrics::kStarMinPoints, metrics::kStarMaxPoints, Curves::easeInOut.transform(points_->value()));
}

void CommonCircleLoading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  QRectF box(0, 0, side, side);
  box.moveCenter(QRectF(rect()).center());
  // rotate() turns about the origin, so the origin moves to the centre for it and back afterwards;
  // without this the star would swing around the widget's corner. A value of 0.25 turns gives 90
  // degrees.
  painter.translate(box.center());
  painter.rotate(turns() * 360);
  painter.translate(-box.center());
  const QPainterPath star = starPath(box, {.points = points(),
                                           .innerRadiusRatio = metrics::kStarInnerRadiusRatio,
                                           .pointRounding = metrics::kStarPointRounding,
                                           .valleyRounding = metrics::kStarValleyRounding,
                                           .squash = metrics::kStarSquash});
  painter.fillPath(star, theme().scheme(this).primary);
}

CircularProgressIndicator::CircularProgressIndicator(std::optional<double> strokeWidth, QWidget* parent)
    : QWidget(parent), strokeWidth_(strokeWidth), ticker_(new Ticker(this, [this](double ms) {
        elapsed_ = ms;
        update();
      })) {}

double CircularProgressIndicator::strokeWidth() const { return strokeWidth_.value_or(metrics::kProgressStroke); }

QSize CircularProgressIndicator::sizeHint() const { return {metrics::kProgressSize, metrics::kProgressSize}; }

void CircularProgressIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ticker_->start();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event) {
  ticker_->stop();
  QWidget::hideEvent(event);
}

// The result is in degrees, the start clockwise from twelve o'clock. Negative times count as 0.
std::pair<double, double> CircularProgressIndicator::arcAt(double ms) {
  // One cycle: the head runs ahead over its first half, the tail catches up
  // over its second; each cycle starts a quarter turn on, and the whole turns
  // once per rotation period.
  const double cycleMs = static_cast<double>(metrics::kProgressCycle.count());
  const double rotationMs = static_cast<double>(metrics::kProgressRotation.count());
  const double cycles = std::max(0.0, ms) / cycleMs;
  const double step = std::floor(cycles);
  const double t = cycles - step;
  // At t = 0 head and tail are both 0 and the arc has its minimum sweep. At 0.5 the head has
  // reached 1 with the tail still at 0, so the arc is at its longest, kProgressSweep of the
  // circle. Towards 1 the tail closes up and the arc shrinks again.
  const double head = Interval(0, 0.5, Curves::fastOutSlowIn).transform(t);
  const double tail = Interval(0.5, 1, Curves::fastOutSlowIn).transform(t);
  const double rotation = std::fmod(std::max(0.0, ms), rotationMs) / rotationMs;
  const double full = metrics::kFullTurnDegrees;
  const double start = std::fmod(tail * metrics::kProgressSweep * full + rotation * full +
                                     step * metrics::kProgressStepTurn * full,
                                 full);
  // Without the minimum the arc would vanish whenever head and tail meet.
  const double sweep = std::max((head - tail) * metrics::kProgressSweep * full, metrics::kProgressMinSweep);
  return {start, sweep};
}

void CircularProgressIndicator::paintAt(QPainter& painter, const QRectF& rect, double ms, const QColor& color,
                                        double strokeWidth) {
  // The pen is centred on the ring, half its width to each side, so the ring shrinks by one stroke
  // to stay inside the rect: a 36 rect with a stroke of 4 gives a ring of 32 whose outer edge is
  // 36 again.
  const double side = std::min(rect.width(), rect.height()) - strokeWidth;
  if (side <= 0) return;
  const QRectF ring(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  const auto [start, sweep] = arcAt(ms);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, strokeWidth);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Qt: sixteenths of a degree, counter-clockwise from three o'clock.
  constexpr double kSixteenths = 16;
  const double quarter = metrics::kFullTurnDegrees / 4;
  // Turns the clockwise angle from twelve into Qt's: a start of 0 becomes 90 degrees, or 1440
  // sixteenths, and a start of 90 becomes 0, three o'clock. The sweep is negated so that the arc
  // runs clockwise.
  painter.drawArc(ring, qRound((quarter - start) * kSixteenths), qRound(-sweep * kSixteenths));
  painter.restore();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintAt(painter, QRectF(rect()), elapsed_, color_ ? color_() : theme().scheme(this).primary, strokeWidth());
}

// The function is called at each paint, so it can follow the theme without being set again; an
// empty one brings back the primary colour.
void CircularProgressIndicator::setColor(std::function<QColor()> color) {
  color_ = std::move(color);
  update();
}

SubscriptionInfoView::SubscriptionInfoView(std::optional<SubscriptionInfo> info, QWidget* parent)
    : QWidget(parent), info_(std::move(info)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

// Both calls are needed: an empty view has a size hint of 0 × 0, so gaining or losing info changes
// the layout as well as the picture.
void SubscriptionInfoView::setInfo(std::optional<SubscriptionInfo> info) {
  info_ = std::move(info);
  updateGeometry();
  update();
}

bool SubscriptionInfoView::isEmpty(const std::optional<SubscriptionInfo>& info) {
  return !info || info->total == 0;
}

bool SubscriptionInfoView::isEmpty() const { return isEmpty(info_); }

// The counters become doubles before they are added, so the sum cannot overflow an integer. Upload
// 1 and download 3 of a total of 8 give 0.5; a use of 10 out of 8 is held at 1, so the bar never
// runs past its track.
double SubscriptionInfoView::progressOf(const SubscriptionInfo& info) {
  if (info.total == 0) return 0;
  const double used = static_cast<double>(info.upload) + static_cast<double>(info.download);
  return std::clamp(used / static_cast<double>(info.total), 0.0, 1.0);
}

double SubscriptionInfoView::progress() const { return isEmpty() ? 0 : progressOf(*info_); }

// The use is not clamped here, so going over the total stays readable in the text while the bar is
// merely full. An expire of 0 means no end date; other values are seconds, and 1'700'000'000
// becomes 1'700'000'000'000'000 microseconds.
QString SubscriptionInfoView::textOf(const SubscriptionInfo& info) {
  if (info.total == 0) return {};
  const auto show = [](double bytes) {
    const auto t = NumExt::traffic(bytes);
    return t.show();
  };
  const double used = static_cast<double>(info.upload) + static_cast<double>(info.download);
  const QString expiry =
      info.expire != 0
          ? DateTimeExtension::show(DateTime::fromMicrosecondsSinceEpoch(info.expire * 1'000'000))
          : AppLocalizations::current().infiniteTime();
  return show(used) + QStringLiteral(" / ") + show(static_cast<double>(info.total)) + QStringLiteral(" · ") + expiry;
}

QString SubscriptionInfoView::text() const { return isEmpty() ? QString() : textOf(*info_); }

// The height depends on the theme's font but not on the info, so a view can reserve the space
// before it has any. Rounding up keeps a fractional line height from being cut.
int SubscriptionInfoView::heightFor() {
  const QFontMetricsF fm(theme().font(TextRole::labelMedium));
  return metrics::kProgressHeight + metrics::kSubscriptionBarGap + static_cast<int>(std::ceil(fm.height())) +
         metrics::kSubscriptionBottomGap;
}

QSize SubscriptionInfoView::sizeHint() const {
  if (isEmpty()) return {0, 0};
  const QFontMetricsF fm(theme().font(TextRole::labelMedium));
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))), heightFor()};
}

void SubscriptionInfoView::paintAt(QPainter& painter, const QRectF& rect, const SubscriptionInfo& info) {
  if (info.total == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const double bar = metrics::kProgressHeight;
  QColor track = scheme.primary;
  track.setAlpha(metrics::kAlpha15);
  painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), bar), track);
  // Painted over the track: at a progress of 0.5 a 200 wide rect is filled for 100.
  painter.fillRect(QRectF(rect.left(), rect.top(), rect.width() * progressOf(info), bar), scheme.primary);
  const TextStyle style = theme().style(TextRole::labelMedium).toLight();
  painter.setFont(style.font);
  painter.setPen(style.color);
  const QFontMetricsF fm(style.font);
  const QRectF line(rect.left(), rect.top() + bar + metrics::kSubscriptionBarGap, rect.width(), fm.height());
  // In a rect narrower than the text the end gives way first, so the expiry is shortened before
  // the usage.
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(textOf(info), Qt::ElideRight, line.width()));
  painter.restore();
}

void SubscriptionInfoView::paintEvent(QPaintEvent*) {
  if (isEmpty()) return;
  QPainter painter(this);
  paintAt(painter, QRectF(rect()), *info_);
}
