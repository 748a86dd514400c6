/*
 * Builds a one-line header (icon or flag, title, info button) over a bottom line that fades
 * between an address, a spinner and a timeout label. The constructor makes the fixed parts once; a
 * watch on the detection state then turns the leading stack's page and gives the bottom box a new
 * child under a key. form() reads that key back, so the key strings are also what callers see and
 * must change together with them.
 */
#include "views/dashboard/network_detection.h"

#include <QPointer>
#include <QStackedWidget>

#include "cells/cell.h"
#include "common/detached.h"
#include "controller/detection_state.h"
#include "l10n/app_localizations.h"
#include "views/dashboard/card_frame.h"
#include "views/dashboard/dashboard_cards.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/theme/dashboard_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/transition/transition_boxes.h"

NetworkDetection::NetworkDetection(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  leading_ = new QStackedWidget();
  auto* icon = new IconWidget(QStringLiteral("network_check"), metrics::kIconSize);
  icon->setColorRole(&ColorScheme::onSurfaceVariant);
  flagText_ = new EmojiText({}, ThemeText{.role = TextRole::titleMedium, .weight = QFont::Light}, 1);
  leading_->addWidget(icon);
  leading_->addWidget(flagText_);
  // Fixed sideways, so the leading stack keeps to its hint and the title, the item with stretch 1,
  // takes the spare width.
  leading_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* title = new TooltipText(l10n.networkDetection(),
                                ThemeText{.role = TextRole::titleSmall, .color = &ColorScheme::onSurfaceVariant});
  auto* info = new IconButton(QStringLiteral("info_outline"));
  dashboard::placeInTheme(info, [info] {
    info->setFixedSize(theme().apInt(metrics::kDetectionInfoIcon), theme().apInt(metrics::kDetectionInfoIcon));
  });
  QPointer<NetworkDetection> self(this);
  connect(info, &IconButton::clicked, this, [self] {
    if (!self) return;
    auto message = showMessageDialog(self, AppLocalizations::current().detectionTip(), {}, false);
    // The dialog runs as a detached task, so the click handler returns while it is still open.
    runDetached(std::move(message), QStringLiteral("Showing the detection tip"));
  });
  bottom_ = new FadeThroughBox();
  // The card's inset is shared between the two lines: this one takes the top margin, the lower one
  // the bottom margin, and the stretch between them fills the rest.
  QWidget* top = dashboard::insetInTheme(
      Row{leading_, Space{metrics::kDashboardCardGap}, Item{title, 1}, Space{metrics::kDetectionInfoGap}, info}
          .widget(),
      [] {
        const QMargins base = theme().baseInfoEdgeInsets();
        return QMargins(base.left(), base.top(), base.right(), 0);
      });
  QWidget* bottom = dashboard::insetInTheme(Row{Item{bottom_, 1}}.widget(), [] {
    const QMargins base = theme().baseInfoEdgeInsets();
    return QMargins(base.left(), 0, base.right(), base.bottom());
  });
  QWidget* content = Column{top, Stretch{}, bottom}.widget();
  dashboard::placeCard(this, content, {}, 1);
  cells::watch(this, detectionState().detectionNotifier(), [this](const NetworkDetectionState& state) {
    // An address takes precedence over isLoading: a state holding both shows the address, not the
    // spinner. Page 0 of the stack is the icon and page 1 the flag, in the order they were added.
    if (state.ipInfo) {
      flag_ = dashboard::countryCodeToEmoji(state.ipInfo->countryCode);
      flagText_->setText(flag_);
      leading_->setCurrentIndex(1);
      bottom_->setChild(new TooltipText(state.ipInfo->ip, ThemeText{.role = TextRole::bodyLarge, .weight = QFont::Light}),
                        QStringLiteral("ip"));
    } else {
      // Emptied so that flag() does not report the last country; the label keeps its old text but
      // lies on the hidden page.
      flag_.clear();
      leading_->setCurrentIndex(0);
      if (state.isLoading) {
        bottom_->setChild(new CommonCircleLoading(), QStringLiteral("loading"));
      } else {
        auto* timeout = new ThemedLabel(QStringLiteral("timeout"), {.role = TextRole::bodyLarge});
        QPalette palette = timeout->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(metrics::kDetectionTimeout));
        timeout->setPalette(palette);
        bottom_->setChild(timeout, QStringLiteral("timeout"));
      }
    }
  });
}

QString NetworkDetection::form() const { return bottom_->key().toString(); }
