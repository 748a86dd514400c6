/*
 * Builds and paints the side bar: the brand, a column of page rows, a user card at the bottom and
 * a loading mark along the right edge. A click on a row or the card emits pageRequested();
 * setCurrent() checks the row of the given page, and that row's toggled signal starts the fade of
 * its ground and content. setItems() replaces all rows and the new ones start unchecked, so
 * setCurrent() has to follow it.
 */
#include "account_widgets/sidebar.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "account/navigation/accel_navigation.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "cells/cell.h"
#include "providers/app_state_cells.h"
#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/paint/shadow.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"

namespace am = account_metrics;

namespace {

// Return and Enter press a side-bar button as Space does.
bool pressesOnReturn(QAbstractButton* button, QKeyEvent* event) {
  // The return value says whether the key was used; callers pass the others to QAbstractButton,
  // which handles Space itself.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  event->accept();
  button->click();
  return true;
}

// The user-centre card: a black circle with a person, the two texts, a rounded border.
class UserCard final : public QAbstractButton {
 public:
  UserCard() : layer_(StateLayer::track(this)) {
    setObjectName(QStringLiteral("userCentre"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(am::kUserCardHeight);
    // Set as the button's text and not merely painted, so that accessibility tools have a name for
    // the card; paintEvent() draws the title from it.
    setText(QStringLiteral("用户中心"));
    onThemeChanged(this, [this] { update(); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!pressesOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& colors = appColors();
    // A pen straddles its path, so the box is pulled in by half the line's width to keep the outer
    // half of the border inside the widget.
    const double edge = am::kHairline / 2;
    const QRectF box = QRectF(rect()).adjusted(edge, edge, -edge, -edge);
    painter.setPen(QPen(colors.cardBorder, am::kHairline));
    painter.setBrush(colors.fieldFill);
    painter.drawRoundedRect(box, am::kUserCardRadius, am::kUserCardRadius);
    layer_->paint(painter, roundedRectPath(box, am::kUserCardRadius), colors.ink);
    const QRectF badge(am::kSidebarRowInset, (height() - am::kUserBadge) / 2.0, am::kUserBadge,
                       am::kUserBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.ink);
    painter.drawEllipse(badge);
    const double icon = am::kUserBadge * am::kUserBadgeIconShare;
    paintIcon(painter, QRectF(badge.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), QStringLiteral("person"),
              colors.onInk);
    const int left = qRound(badge.right()) + am::kSidebarRowInset;
    QFont title = theme().font(TextRole::titleSmall);
    title.setWeight(QFont::Bold);
    const QFont small = theme().font(TextRole::bodySmall);
    const int titleHeight = QFontMetrics(title).height();
    const int smallHeight = QFontMetrics(small).height();
    // The two lines are centred as one block. In a card 60 high with lines of 20 and 16, the title
    // starts at 12 and the second line at 32.
    const int top = (height() - titleHeight - smallHeight) / 2;
    painter.setFont(title);
    painter.setPen(colors.text);
    painter.drawText(QRect(left, top, width() - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(small);
    painter.setPen(colors.muted);
    painter.drawText(QRect(left, top + titleHeight, width() - left, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("管理您的账户"));
  }

 private:
  StateLayer* layer_;
};

// The loading mark: a bar running down the side bar's right edge.
class LoadingMark final : public QWidget {
 public:
  LoadingMark() : run_(new AnimationController(this, am::kLoadingMarkTurn)) {
    setFixedWidth(am::kLoadingMarkWidth);
    // The mark lies over the side bar, so mouse events have to pass through it to whatever is
    // below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(run_, &AnimationController::valueChanged, this, [this] { update(); });
    onThemeChanged(this, [this] { update(); });
  }
  void setRunning(bool running) {
    setVisible(running);
    // The controller is stopped as well as the mark hidden; otherwise it would keep ticking with
    // nothing to show.
    if (running) run_->repeat(false);
    else run_->stop();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor track = appColors().ink;
    track.setAlpha(metrics::kAlpha15);
    painter.fillRect(rect(), track);
    const double length = height() / 3.0;
    // The bar travels from fully above the mark to fully below it. At a height of 600 its length
    // is 200, and values of 0, 0.5 and 1 put its top at -200, 200 and 600. It is out of sight at
    // both ends, so the restart shows no jump.
    const double top = run_->value() * (height() + length) - length;
    painter.fillRect(QRectF(0, top, width(), length), appColors().ink);
  }

 private:
  AnimationController* run_;
};
}  // namespace

AccelSidebarRow::AccelSidebarRow(QString icon, QString label, QWidget* parent)
    : QAbstractButton(parent),
      icon_(std::move(icon)),
      selected_(new AnimationController(this, accel_motion::kSelect)),
      layer_(StateLayer::track(this)) {
  setText(std::move(label));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(am::kSidebarRowWidth, am::kSidebarRowHeight);
  connect(selected_, &AnimationController::valueChanged, this, [this] { update(); });
  // Follows toggled and not clicked, so that setChecked() from setCurrent() animates too. Setting
  // the state a row already has emits nothing and starts no animation.
  connect(this, &QAbstractButton::toggled, this,
          [this](bool on) { selected_->animateTo(on ? 1.0 : 0.0, accel_motion::kSelect, Curves::easeInOut); });
  onThemeChanged(this, [this] { update(); });
}

void AccelSidebarRow::keyPressEvent(QKeyEvent* event) {
  if (!pressesOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

QSize AccelSidebarRow::sizeHint() const {
  return {am::kSidebarRowWidth, am::kSidebarRowHeight};
}

void AccelSidebarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const double t = selected_->value();
  // The strip at the bottom is kept free for the shadow. Icon and text subtract the same room from
  // the height, so that they are centred in the box and not in the widget.
  const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -am::kSidebarRowShadowRoom);
  // The chosen ground fades in by opacity and is skipped altogether at 0. The save and restore
  // keep that opacity away from the icon and text, which change by colour instead.
  if (t > 0) {
    painter.save();
    painter.setOpacity(t);
    paintShadow(painter, box, am::kSidebarRowRadius, am::kSidebarRowElevation);
    fillRoundedRect(painter, box, am::kSidebarRowRadius, colors.ink);
    painter.restore();
  }
  // Uses the same t as the ground, so icon, text and state layer change in step with it.
  const QColor content = blendColors(colors.sideMuted, colors.onInk, t);
  // The ring lies a ring's width inside the edge: on the ink of the chosen row
  // a light ring at the edge would read as the side bar's own ground.
  const double gap = metrics::kFocusRingWidth;
  // The ring's radius shrinks by the same gap as its box, which keeps its corners concentric with
  // those of the row.
  layer_->paint(painter, roundedRectPath(box, am::kSidebarRowRadius), content,
                roundedRectPath(box.adjusted(gap, gap, -gap, -gap), am::kSidebarRowRadius - gap), content);
  paintIcon(painter,
            QRectF(am::kSidebarRowInset,
                   (height() - am::kSidebarRowShadowRoom - am::kSidebarRowIcon) / 2.0,
                   am::kSidebarRowIcon, am::kSidebarRowIcon),
            icon_, content);
  QFont font = theme().font(TextRole::labelLarge);
  painter.setFont(font);
  painter.setPen(content);
  // One inset before the icon and one after it: an inset of 12 and an icon of 20 would start the
  // text at 44.
  const int left = am::kSidebarRowInset * 2 + am::kSidebarRowIcon;
  painter.drawText(QRect(left, 0, width() - left, height() - am::kSidebarRowShadowRoom),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
}

AccelSidebar::AccelSidebar(QWidget* parent)
    : QWidget(parent), rowsBox_(new QWidget), userCard_(new UserCard), loading_(new LoadingMark) {
  setObjectName(QStringLiteral("accelSidebar"));
  setFixedWidth(kWidth);
  fillWithPage(this);
  auto* name = new ThemedLabel(QStringLiteral("lumvik"), accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold));
  // An ignored width lets the label be narrower than its text, so the name cannot push the brand
  // row beyond the fixed width of the bar.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* tagline = new ThemedLabel(QStringLiteral("Enterprise Client"), accelText(TextRole::bodySmall, &AppColors::muted));
  QWidget* brand = Row{
      Spacing{am::kSidebarRowInset}, new AccelAppIcon(am::kBrandIcon),
      Item{Column{name, tagline}.widget(),
           1}}.widget();
  // Gives rowsBox_ an empty column for setItems() to fill. The cast to QBoxLayout there relies on
  // this layout.
  Column{Spacing{am::kSidebarRowGap}}.attachTo(rowsBox_);
  Column{Margins{am::kSidebarInset}, brand, Space{am::kBrandGap}, rowsBox_, Stretch{}, userCard_}
      .attachTo(this);
  // The mark is not part of the column, because it overlays the edge; it is parented here and
  // resizeEvent() gives it its place.
  loading_->setParent(this);
  connect(userCard_, &QAbstractButton::clicked, this, [this] { Q_EMIT pageRequested(PageLabel::profile); });
  // The cast holds because the constructor creates loading_ as a LoadingMark, a type known only in
  // this file.
  cells::watch(this, loadingProvider(), [this](bool loading) { static_cast<LoadingMark*>(loading_)->setRunning(loading); });
  onThemeChanged(this, [this] { update(); });
}

void AccelSidebar::setItems(const std::vector<NavigationItem>& items) {
  // Deleting a row also removes it from the layout and ends its connections. It happens at once,
  // so this must not be called while a row is still handling its own click.
  for (auto& [label, row] : rows_) delete row;
  rows_.clear();
  for (const auto& item : items) {
    auto* row = new AccelSidebarRow(item.icon, AccelNavigation::label(item.label));
    // Copied out of the item, which belongs to the caller's vector and may be gone by the time the
    // row is clicked.
    const PageLabel label = item.label;
    connect(row, &QAbstractButton::clicked, this, [this, label] { Q_EMIT pageRequested(label); });
    static_cast<QBoxLayout*>(rowsBox_->layout())->addWidget(row);
    rows_.emplace_back(label, row);
  }
}

void AccelSidebar::setCurrent(PageLabel label) {
  // Each row is set, not just the new one, so the former choice is cleared here. A label that has
  // no row leaves them all unchecked.
  for (auto& [rowLabel, row] : rows_) row->setChecked(rowLabel == label);
}

// The rows come in the order of the items last given. The pointers go stale at the next
// setItems().
std::vector<QAbstractButton*> AccelSidebar::rows() const {
  std::vector<QAbstractButton*> out;
  for (const auto& [label, row] : rows_) out.push_back(row);
  return out;
}

void AccelSidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A strip over the full height at the right edge, raised so that no sibling covers it.
  loading_->setGeometry(width() - am::kLoadingMarkWidth, 0, am::kLoadingMarkWidth, height());
  loading_->raise();
}

void AccelSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(appColors().cardBorder, am::kHairline));
  // The border runs down the last pixel column. The loading mark is a child and so is painted
  // after it, on top.
  painter.drawLine(width() - 1, 0, width() - 1, height());
}
