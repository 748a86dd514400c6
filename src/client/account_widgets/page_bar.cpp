/*
 * Builds a title row from a back button, a label, a stretch and the caller's action widgets, and
 * decides at each show whether the back button is seen. The navigator is looked up at click and
 * show time, so the bar can be built before it is placed in a route.
 */
#include "account_widgets/page_bar.h"

#include "account_widgets/auth_parts.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/account_metrics.h"

namespace am = account_metrics;

AccelPageBar::AccelPageBar(QString title, std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), back_(new IconButton(QStringLiteral("arrow_back"))) {
  setObjectName(QStringLiteral("accelPageBar"));
  back_->setObjectName(QStringLiteral("backButton"));
  back_->hide();
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (auto* navigator = Navigator::of(this)) navigator->handleBack();
  });
  onThemeChanged(back_, [button = back_] { button->setColor(appColors().text); });
  Row{Margins{am::kPageBarInset, am::kPageBarInset, am::kPageBarInset, am::kPageBarInset / 2},
      Spacing{am::kPageBarInset / 2},
      back_,
      new ThemedLabel(title, accelText(TextRole::titleLarge, &AppColors::text, QFont::Bold)),
      Stretch{},
      actions}
      .attachTo(this);
}

void AccelPageBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  const Route* route = Navigator::routeOf(this);
  const Navigator* navigator = Navigator::of(this);
  // The root route has nothing beneath it to go back to; a bar outside a route or navigator gets
  // no arrow either.
  back_->setVisible(route && navigator && route != navigator->rootRoute());
}
