#include "account_widgets/sidebar.h"

#include <QBoxLayout>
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
#include "widgets/paint/shadow.h"
#include "widgets/paint/shapes.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/theme/metrics.h"

namespace {
constexpr int kSidebarInset = 24;
constexpr int kBrandIcon = 40;
constexpr int kBrandGap = 40;
constexpr int kSidebarRowHeight = 40;
constexpr int kRowWidth = 207;
constexpr int kSidebarRowGap = 8;
constexpr int kSidebarRowRadius = 12;
constexpr int kSidebarRowIcon = 20;
constexpr int kRowInset = 12;
constexpr double kRowElevation = 2;
constexpr int kUserCardHeight = 64;
constexpr int kUserCardRadius = 16;
constexpr int kUserBadge = 36;
constexpr int kMarkWidth = 3;
constexpr auto kMarkTurn = std::chrono::milliseconds(1200);

// The user-centre card: a black circle with a person, the two texts, a rounded border.
class UserCard final : public QAbstractButton {
 public:
  UserCard() : layer_(StateLayer::track(this)) {
    setObjectName(QStringLiteral("userCentre"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kUserCardHeight);
    setText(QStringLiteral("用户中心"));
    onThemeChanged(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& colors = appColors();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.cardBorder, 1));
    painter.setBrush(colors.fieldFill);
    painter.drawRoundedRect(box, kUserCardRadius, kUserCardRadius);
    layer_->paint(painter, roundedRectPath(box, kUserCardRadius), colors.ink);
    const QRectF badge(kRowInset, (height() - kUserBadge) / 2.0, kUserBadge, kUserBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.ink);
    painter.drawEllipse(badge);
    const double icon = kUserBadge * 0.6;
    paintIcon(painter, QRectF(badge.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), QStringLiteral("person"),
              colors.onInk);
    const int left = qRound(badge.right()) + kRowInset;
    QFont title = theme().font(TextRole::titleSmall);
    title.setWeight(QFont::Bold);
    const QFont small = theme().font(TextRole::bodySmall);
    const int titleHeight = QFontMetrics(title).height();
    const int smallHeight = QFontMetrics(small).height();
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
  LoadingMark() : run_(new AnimationController(this, kMarkTurn)) {
    setFixedWidth(kMarkWidth);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(run_, &AnimationController::valueChanged, this, [this] { update(); });
    onThemeChanged(this, [this] { update(); });
  }
  void setRunning(bool running) {
    setVisible(running);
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
  setFixedSize(kRowWidth, kSidebarRowHeight);
  connect(selected_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(this, &QAbstractButton::toggled, this,
          [this](bool on) { selected_->animateTo(on ? 1.0 : 0.0, accel_motion::kSelect, Curves::easeInOut); });
  onThemeChanged(this, [this] { update(); });
}

QSize AccelSidebarRow::sizeHint() const { return {kRowWidth, kSidebarRowHeight}; }

void AccelSidebarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const double t = selected_->value();
  const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -2);
  if (t > 0) {
    painter.save();
    painter.setOpacity(t);
    paintShadow(painter, box, kSidebarRowRadius, kRowElevation);
    fillRoundedRect(painter, box, kSidebarRowRadius, colors.ink);
    painter.restore();
  }
  const QColor content = blendColors(colors.sideMuted, colors.onInk, t);
  layer_->paint(painter, roundedRectPath(box, kSidebarRowRadius), content);
  paintIcon(painter, QRectF(kRowInset, (height() - 2 - kSidebarRowIcon) / 2.0, kSidebarRowIcon, kSidebarRowIcon), icon_, content);
  QFont font = theme().font(TextRole::labelLarge);
  painter.setFont(font);
  painter.setPen(content);
  const int left = kRowInset * 2 + kSidebarRowIcon;
  painter.drawText(QRect(left, 0, width() - left, height() - 2), Qt::AlignLeft | Qt::AlignVCenter, text());
}

AccelSidebar::AccelSidebar(QWidget* parent)
    : QWidget(parent), rowsBox_(new QWidget), userCard_(new UserCard), loading_(new LoadingMark) {
  setObjectName(QStringLiteral("accelSidebar"));
  setFixedWidth(kWidth);
  fillWithPage(this);
  auto* name = new ThemedLabel(QStringLiteral("lumvik"), accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* tagline = new ThemedLabel(QStringLiteral("Enterprise Client"), accelText(TextRole::bodySmall, &AppColors::muted));
  QWidget* brand = Row{Spacing{kRowInset}, new AccelAppIcon(kBrandIcon), Item{Column{name, tagline}.widget(), 1}}.widget();
  Column{Spacing{kSidebarRowGap}}.attachTo(rowsBox_);
  Column{Margins{kSidebarInset}, brand, Space{kBrandGap}, rowsBox_, Stretch{}, userCard_}.attachTo(this);
  loading_->setParent(this);
  connect(userCard_, &QAbstractButton::clicked, this, [this] { Q_EMIT pageRequested(PageLabel::profile); });
  cells::watch(this, loadingProvider(), [this](bool loading) { static_cast<LoadingMark*>(loading_)->setRunning(loading); });
  onThemeChanged(this, [this] { update(); });
}

void AccelSidebar::setItems(const std::vector<NavigationItem>& items) {
  for (auto& [label, row] : rows_) delete row;
  rows_.clear();
  for (const auto& item : items) {
    auto* row = new AccelSidebarRow(item.icon, AccelNavigation::label(item.label));
    const PageLabel label = item.label;
    connect(row, &QAbstractButton::clicked, this, [this, label] { Q_EMIT pageRequested(label); });
    static_cast<QBoxLayout*>(rowsBox_->layout())->addWidget(row);
    rows_.emplace_back(label, row);
  }
}

void AccelSidebar::setCurrent(PageLabel label) {
  for (auto& [rowLabel, row] : rows_) row->setChecked(rowLabel == label);
}

std::vector<QAbstractButton*> AccelSidebar::rows() const {
  std::vector<QAbstractButton*> out;
  for (const auto& [label, row] : rows_) out.push_back(row);
  return out;
}

void AccelSidebar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  loading_->setGeometry(width() - kMarkWidth, 0, kMarkWidth, height());
  loading_->raise();
}

void AccelSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(appColors().cardBorder, 1));
  painter.drawLine(width() - 1, 0, width() - 1, height());
}
