/*
 * Draws the widgets of the account home with QPainter and turns presses on them into clicks,
 * callbacks or signals. Setters store the new state and ask for a repaint; the paint methods then
 * work out shapes and colours from that state, the theme and the current step of an animation or
 * highlight. Size hints and paint code add up the same metrics, so a change to one needs the same
 * change in the other. The functions at the end wrap a page in a scope that derives its colour
 * scheme from the application's.
 */
#include "account_widgets/home_parts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "account_widgets/payment_parts_highlight.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/scheme_scope.h"

namespace am = account_metrics;

// ---- power button ----

PowerButton::PowerButton(QWidget* parent)
    : QAbstractButton(parent),
      look_(new AnimationController(this, accel_motion::kPower)),
      spin_(new Ticker(this, [this](double ms) {
        // The arc's position is taken from this time when painting, so each tick needs a repaint.
        spinMs_ = ms;
        update();
      })),
      layer_(StateLayer::track(this)) {
  setObjectName(QStringLiteral("powerButton"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(look_, &AnimationController::valueChanged, this, [this] { update(); });
  // New fonts can change the text heights that sizeHint() adds up, so the layout has to ask again.
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

// A repeated state returns early, so it does not start the animation again. The flag flips at once
// while the look moves gradually: the texts change immediately and the arc of a start goes, but
// the colours blend over the animation.
void PowerButton::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  look_->animateTo(running ? 1.0 : 0.0, accel_motion::kPower, Curves::easeInOut);
  update();
}

// The time goes back to zero so that a new start does not take over the last arc's position. A
// start set while the button is hidden only records the flag; showEvent() gets the ticker going
// later.
void PowerButton::setStarting(bool starting) {
  if (starting == starting_) return;
  starting_ = starting;
  spinMs_ = 0;
  if (starting_ && isVisible()) {
    spin_->start();
  } else {
    spin_->stop();
  }
  update();
}

void PowerButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (starting_) spin_->start();
}

// Only the ticker stops: starting_ stays set, which is how showEvent() knows to turn the arc
// again.
void PowerButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  spin_->stop();
}

// The padding counts twice in the height and also moves disc(), so both the layout and the picture
// are out of date.
void PowerButton::setPadding(int padding) {
  if (padding == padding_) return;
  padding_ = padding;
  updateGeometry();
  update();
}

// Running wins over starting: with both flags set the title is that of a connected button, and
// subtitle() follows the same order.
QString PowerButton::title() const {
  if (running_) return QStringLiteral("已连接");
  return starting_ ? QStringLiteral("正在连接…") : QStringLiteral("未连接");
}

QString PowerButton::subtitle() const {
  if (running_) return QStringLiteral("安全隧道已启动");
  return starting_ ? QStringLiteral("正在启动安全隧道，点击按钮取消") : QStringLiteral("点击按钮开启安全连接");
}

// The height follows the picture from top to bottom: padding, halo, disc, halo, gap, title, line
// gap, second line, padding. A padding of 10 therefore adds 20.
QSize PowerButton::sizeHint() const {
  const int title = QFontMetrics(theme().font(TextRole::titleLarge)).height();
  const int line = QFontMetrics(theme().font(TextRole::bodyMedium)).height();
  return {am::kPowerSize + 2 * am::kPowerHalo, 2 * padding_ + am::kPowerSize + 2 * am::kPowerHalo +
                                                   am::kPowerGap + title + am::kPowerLineGap +
                                                   line};
}

// Centred across the real width but fixed from the top, so spare height ends up below the texts.
// With no padding the disc starts one halo down and the halo just touches the widget's top edge.
// The halo, arc, veil and texts all take their place from here.
QRectF PowerButton::disc() const {
  return {(width() - am::kPowerSize) / 2.0, static_cast<double>(padding_ + am::kPowerHalo),
          static_cast<double>(am::kPowerSize), static_cast<double>(am::kPowerSize)};
}

void PowerButton::paintEvent(QPaintEvent*) {
  // An expose (a window over it went away, the window mapped again) and the
  // steps of the hover veil repaint the button from its picture; the picture is
  // drawn again only when what it shows changed: the look's step, the state,
  // the theme or the size. The veil has the symbol's colour, so laid over the
  // symbol it gives the same pixels as under it.
  QPainter painter(this);
  const double t = look_->value();
  // The key has to hold everything paintFace() reads besides the size, or an old picture would
  // stay on screen. The two flags are in it for the texts, and the padding for the place of the
  // disc.
  face_.paint(painter, size(), qHashMulti(0, theme().generation(), t, running_, starting_, padding_),
              [this, t](QPainter& face) {
                ++faceDrawings_;
                paintFace(face, t);
              });
  // Drawn over the stored picture and not into it: its time changes with every tick, which would
  // otherwise force the whole face to be drawn again each time.
  if (starting_ && !running_) {
    // Negative, so adjusted() makes the box larger: a halo of 16 and a stroke of 4 give -10, which
    // moves each side 10 outwards.
    const double inset = -am::kPowerHalo / 2.0 - am::kPowerRingStroke / 2.0;
    CircularProgressIndicator::paintAt(painter, disc().adjusted(inset, inset, -inset, -inset), spinMs_,
                                       appColors().connected, am::kPowerRingStroke);
  }
  if (layer_->isIdle()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath round;
  round.addEllipse(disc());
  // The symbol's colour hardly shows as a ring on the grey disc: the keyboard's
  // ring goes round the halo in the ink of the page instead.
  QPainterPath outline;
  outline.addEllipse(disc().adjusted(-am::kPowerHalo, -am::kPowerHalo, am::kPowerHalo, am::kPowerHalo));
  layer_->paint(painter, round, appColors().onPower, outline, appColors().ink);
}

// Colours come from `t`, where 0 is stopped and 1 is connected, but the texts come from the flags.
// Halfway through the animation the wording is already the new one.
void PowerButton::paintFace(QPainter& painter, double t) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QColor tone = blendColors(colors.idle, colors.connected, t);
  const QRectF circle = disc();
  QColor halo = tone;
  // The halo has half its strength when stopped and all of it when connected: a full alpha of 40
  // gives 20 at t = 0, 30 at 0.5 and 40 at 1.
  halo.setAlpha(qRound(am::kPowerHaloAlpha * (0.5 + t / 2)));
  painter.setPen(Qt::NoPen);
  painter.setBrush(halo);
  painter.drawEllipse(
      circle.adjusted(-am::kPowerHalo, -am::kPowerHalo, am::kPowerHalo, am::kPowerHalo));
  painter.setBrush(tone);
  painter.drawEllipse(circle);
  const QRectF icon(circle.center() - QPointF(am::kPowerIcon / 2.0, am::kPowerIcon / 2.0),
                    QSizeF(am::kPowerIcon, am::kPowerIcon));
  paintIcon(painter, icon, QStringLiteral("power_settings_new"), colors.onPower);
  QFont titleFont = theme().font(TextRole::titleLarge);
  titleFont.setWeight(QFont::Bold);
  const int titleHeight = QFontMetrics(titleFont).height();
  // The texts start below the halo, not the disc, so that the tint never runs under the title.
  const int top = qRound(circle.bottom()) + am::kPowerHalo + am::kPowerGap;
  painter.setFont(titleFont);
  painter.setPen(blendColors(colors.text, colors.connected, t));
  painter.drawText(QRect(0, top, width(), titleHeight), Qt::AlignCenter, title());
  const QFont lineFont = theme().font(TextRole::bodyMedium);
  painter.setFont(lineFont);
  painter.setPen(colors.muted);
  painter.drawText(
      QRect(0, top + titleHeight + am::kPowerLineGap, width(), QFontMetrics(lineFont).height()),
      Qt::AlignCenter, subtitle());
}

// ---- card ----

AccelCard::AccelCard(QWidget* parent)
    : QWidget(parent), layer_(StateLayer::track(this, [this] { return static_cast<bool>(onPressed_); })) {
  onThemeChanged(this, [this] { update(); });
  // A card that can be pressed is a Tab stop: Return or Space presses it.
  pressOnKeys(this, [this] { onPressed_(); }, [this] { return static_cast<bool>(onPressed_); });
}

// The veil and the keys test onPressed_ through functions given in the constructor, so only the
// cursor and the focus policy need setting here. An empty function makes the card plain again and
// takes it out of the Tab order.
void AccelCard::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(onPressed_ ? Qt::TabFocus : Qt::NoFocus);
}

// Shows only on a card without an AccelHighlight; once one is set, the border and the shadow
// follow its value instead.
void AccelCard::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

// The pointer is kept and read at each paint, so the highlight has to outlive the card's use of
// it.
void AccelCard::setHighlight(AccelHighlight* highlight) {
  highlight_ = highlight;
  connect(highlight_, &AccelHighlight::changed, this, qOverload<>(&QWidget::update));
  update();
}

// The sides are independent: the first row of a list is joined below only, a middle row on both
// sides, the last one above only.
void AccelCard::setJoined(bool above, bool below) {
  joinedAbove_ = above;
  joinedBelow_ = below;
  update();
}

QColor AccelCard::borderColor() const {
  if (highlight_) return blendColors(appColors().cardBorder, appColors().ink, highlight_->value());
  return highlighted_ ? appColors().ink : appColors().cardBorder;
}

// Even a plain card keeps some shadow, and `t` fills in the rest: with a plain share of 0.4 the
// opacity is 0.4 at t = 0, 0.7 at 0.5 and 1 when chosen.
SurfaceShadow AccelCard::surfaceShadow() const {
  const double t = highlight_ ? highlight_->value() : highlighted_ ? 1 : 0;
  return {.rect = QRectF(rect()),
          .radius = am::kCardRadius,
          .elevation = am::kCardElevation,
          .opacity = am::kCardPlainShadow + (1 - am::kCardPlainShadow) * t};
}

void AccelCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  // The width moves with the highlight as the colour does: from a hairline of 1 to a chosen border
  // of 2, a value of 0.5 gives 1.5.
  const double border =
      highlight_    ? am::kHairline + (am::kCardHighlightBorder - am::kHairline) * highlight_->value()
      : highlighted_ ? am::kCardHighlightBorder
                     : am::kHairline;
  // A pen is centred on the path, so the box moves in by half its width; otherwise the outer half
  // of the border would be cut off at the widget's edge.
  QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  // A joined side lies beyond the widget's edge, its corners and edge with it.
  const double beyond = am::kCardRadius + border;
  // With a radius of 16 and a border of 1 the box starts at y = -17. Its corner arcs end at -1, so
  // only the straight sides run through the widget's top edge.
  if (joinedAbove_) box.setTop(-beyond);
  if (joinedBelow_) box.setBottom(height() + beyond);
  painter.setPen(QPen(borderColor(), border));
  painter.setBrush(colors.card);
  painter.drawRoundedRect(box, am::kCardRadius, am::kCardRadius);
  // Only the lower card of a joined pair draws the divider, so the line is not doubled.
  if (joinedAbove_) painter.fillRect(QRectF(kInset, 0, width() - 2 * kInset, am::kHairline), colors.cardBorder);
  // The keyboard's ring lies a ring's width inside the border, the card's fill
  // between them: on a chosen card's ink border it would only thicken the border.
  const double gap = border / 2 + metrics::kFocusRingWidth;
  // The ring's corner radius shrinks by the same gap, which keeps its curve parallel to the
  // card's: a radius of 16 and a gap of 3 give 13. The lower limit of zero covers a gap wider than
  // the radius.
  const QRectF ring = box.adjusted(gap, gap, -gap, -gap);
  layer_->paint(painter, roundedRectPath(box, am::kCardRadius), colors.ink,
                roundedRectPath(ring, std::max(0.0, am::kCardRadius - gap)), colors.ink);
}

// A press the card does not take goes to QWidget, which ignores it, so the parent gets a chance at
// it.
void AccelCard::mousePressEvent(QMouseEvent* event) {
  if (!onPressed_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
}

// Only a press that began on this card counts, and letting go outside it cancels. The action is
// tested again because it may have been taken away while the button was down.
void AccelCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  if (rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

AccelBadge::AccelBadge(QString icon, int size, bool inverted, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), inverted_(inverted) {
  setFixedSize(size, size);
  onThemeChanged(this, [this] { update(); });
}

void AccelBadge::setHighlight(AccelHighlight* highlight) {
  highlight_ = highlight;
  connect(highlight_, &AccelHighlight::changed, this, qOverload<>(&QWidget::update));
  update();
}

void AccelBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  QColor ground = inverted_ ? colors.ink : colors.fieldFill;
  QColor symbol = inverted_ ? colors.onInk : colors.ink;
  // A highlight replaces the fixed `inverted` choice: value 0 gives the plain badge's colours,
  // value 1 those of the inverted one.
  if (highlight_) {
    ground = blendColors(colors.fieldFill, colors.ink, highlight_->value());
    symbol = blendColors(colors.ink, colors.onInk, highlight_->value());
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawEllipse(QRectF(rect()));
  // The symbol is a share of the badge and centred by what is left: a size of 40 and a share of
  // 0.6 give a symbol of 24 with 8 on each side.
  const double icon = size_ * am::kBadgeIconShare;
  paintIcon(painter, QRectF((size_ - icon) / 2, (size_ - icon) / 2, icon, icon), icon_, symbol);
}

// ---- notices ----

NoticeBanner::NoticeBanner(QWidget* parent)
    : QWidget(parent), layer_(StateLayer::track(this, [this] { return !titles_.empty(); })) {
  setObjectName(QStringLiteral("noticeBanner"));
  setCursor(Qt::PointingHandCursor);
  // By keyboard: a Tab stop while it shows a notice; Return or Space opens the notice shown.
  pressOnKeys(this, [this] { Q_EMIT tapped(index_); }, [this] { return !titles_.empty(); });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  onThemeChanged(this, [this] { update(); });
}

// The titles are stored first because count() reads them. An index past the end goes to the last
// notice, so 5 with three titles becomes 2; an empty list is handled apart, as clamp needs a range
// that is not reversed. No indexChanged is emitted, since the caller chose the index. The height
// depends on the count, hence updateGeometry().
void NoticeBanner::setTitles(std::vector<QString> titles, int index) {
  titles_ = std::move(titles);
  index_ = titles_.empty() ? 0 : std::clamp(index, 0, count() - 1);
  setFocusPolicy(titles_.empty() ? Qt::NoFocus : Qt::TabFocus);
  updateGeometry();
  update();
}

// The strip for the dots is added only from two notices on, the same condition under which
// paintEvent() draws them.
QSize NoticeBanner::sizeHint() const {
  return {am::kNoticeHintWidth, am::kNoticeHeight + (count() > 1 ? am::kDotsTop + am::kDot : 0)};
}

void NoticeBanner::paintEvent(QPaintEvent*) {
  if (titles_.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QRectF row(0, 0, width(), am::kNoticeHeight);
  painter.setPen(QPen(colors.cardBorder, am::kHairline));
  painter.setBrush(colors.card);
  const QRectF box =
      row.adjusted(am::kHairline / 2, am::kHairline / 2, -am::kHairline / 2, -am::kHairline / 2);
  painter.drawRoundedRect(box, am::kNoticeRadius, am::kNoticeRadius);
  // Laid after the card's fill and before its contents, so the veil tints the ground and leaves
  // the badge and texts clear. It covers the row, not the dots.
  layer_->paint(painter, roundedRectPath(box, am::kNoticeRadius), colors.ink);
  const QRectF badge(am::kNoticeInset, (am::kNoticeHeight - am::kNoticeBadge) / 2.0,
                     am::kNoticeBadge, am::kNoticeBadge);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.ink);
  painter.drawEllipse(badge);
  const double icon = am::kNoticeBadge * am::kBadgeIconShare;
  paintIcon(painter, QRectF(badge.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
            QStringLiteral("campaign"), colors.onInk);
  // Moves left past each thing drawn at the right end, and the title gets what remains. At a width
  // of 300 and an inset of 12 it starts at 276; a swipe mark of 16, a gap of 4, a counter of 20
  // and an inset then bring it to 224. A single notice keeps the 276.
  int right = width() - am::kNoticeInset * 2;
  const QFont small = theme().font(TextRole::labelMedium);
  if (count() > 1) {
    paintIcon(painter,
              QRectF(right - am::kSwipeIcon, (am::kNoticeHeight - am::kSwipeIcon) / 2.0,
                     am::kSwipeIcon, am::kSwipeIcon),
              QStringLiteral("swipe"), colors.muted);
    right -= am::kSwipeIcon + am::kDotGap;
    const QString counter = QString::number(count()) + QStringLiteral("条");
    const int counterWidth = QFontMetrics(small).horizontalAdvance(counter);
    painter.setFont(small);
    painter.setPen(colors.muted);
    painter.drawText(QRect(right - counterWidth, 0, counterWidth, am::kNoticeHeight),
                     Qt::AlignVCenter, counter);
    right -= counterWidth + am::kNoticeInset;
  }
  const QFont titleFont = theme().font(TextRole::bodyMedium);
  const int left = qRound(badge.right()) + am::kNoticeInset + am::kDotGap;
  // In a very narrow banner the left edge can pass the right one, so the width stops at zero.
  const QString title = elidedLine(titles_[static_cast<size_t>(index_)], titleFont, std::max(0, right - left));
  painter.setFont(titleFont);
  painter.setPen(colors.text);
  painter.drawText(QRect(left, 0, std::max(0, right - left), am::kNoticeHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, title);
  if (count() < 2) return;
  // One wide dot plus a normal dot and a gap for each other notice: three notices with dots of 6,
  // gaps of 6 and a wide dot of 18 take 2 * 12 + 18 = 42. The sum does not depend on the index, so
  // the row stays put as the page turns.
  const int dotsWidth = (count() - 1) * (am::kDot + am::kDotGap) + am::kDotWide;
  double x = (width() - dotsWidth) / 2.0;
  const double y = am::kNoticeHeight + am::kDotsTop;
  for (int i = 0; i < count(); ++i) {
    const double w = i == index_ ? am::kDotWide : am::kDot;
    fillRoundedRect(painter, QRectF(x, y, w, am::kDot), am::kDot / 2.0,
                    i == index_ ? colors.ink : colors.fieldBorder);
    x += w + am::kDotGap;
  }
}

void NoticeBanner::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressAt_ = event->position().toPoint();
  pressed_ = true;
}

// The distance from the press decides between a page turn and a tap. A drag to the left goes to
// the next notice, one to the right to the previous, without wrapping round: at either end nothing
// changes and no signal goes out, yet the drag still does not count as a tap. With a single notice
// there is no page to turn, so a long drag is a tap too.
void NoticeBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || titles_.empty()) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  const int dx = event->position().toPoint().x() - pressAt_.x();
  if (std::abs(dx) >= am::kNoticeDragThreshold && count() > 1) {
    const int next = std::clamp(index_ + (dx < 0 ? 1 : -1), 0, count() - 1);
    if (next != index_) {
      index_ = next;
      update();
      Q_EMIT indexChanged(index_);
    }
    return;
  }
  // Letting go over the dots below the row opens nothing.
  if (event->position().y() <= am::kNoticeHeight) Q_EMIT tapped(index_);
}

// Starts from a copy of the application's scheme, so the roles not set here keep its colours.
ColorScheme accelProxiesScheme(const ColorScheme& app) {
  const AppColors& c = appColors();
  ColorScheme s = app;
  s.primary = c.proxiesPrimary;
  s.surface = c.proxiesSurface;
  s.surfaceContainerLowest = c.proxiesSurfaceLowest;
  s.surfaceContainer = c.proxiesSurfaceContainer;
  s.onSurface = c.proxiesOnSurface;
  s.onSurfaceVariant = c.proxiesOnSurfaceVariant;
  s.outline = c.proxiesOutline;
  return s;
}

namespace {

// The palette's scope lays its own surface under the page it holds.
class AccelPaletteScope final : public SchemeScope {
 public:
  AccelPaletteScope(Derive derive, QWidget* page) : SchemeScope(std::move(derive), page) {}

 protected:
  // Asks for the scheme as seen from this widget, so the fill is the derived surface and not the
  // application's.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme().scheme(this).surface); }
};

}  // namespace

// The caller has to place the returned scope, not `page`, in its layout; the page stands inside
// it.
QWidget* inAccelProxiesPalette(QWidget* page) {
  auto* scope = new AccelPaletteScope(accelProxiesScheme, page);
  scope->setObjectName(QStringLiteral("accelProxiesPalette"));
  return scope;
}

// Only the surface differs here; the primary and text colours stay those of the application,
// unlike in accelProxiesScheme().
ColorScheme accelToolsScheme(const ColorScheme& app) {
  ColorScheme s = app;
  s.surface = appColors().proxiesSurface;
  return s;
}

QWidget* inAccelToolsPalette(QWidget* page) {
  auto* scope = new AccelPaletteScope(accelToolsScheme, page);
  scope->setObjectName(QStringLiteral("accelToolsPalette"));
  return scope;
}
