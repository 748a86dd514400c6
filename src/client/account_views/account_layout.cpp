/*
 * Small building blocks shared by the account pages: themed texts and icons, centred spinners and
 * empty states, a scrolling column and a notification callback. Colours are passed as roles, not
 * fixed values, so the widgets can follow a theme change. The builders return new widgets that the
 * caller places in a layout.
 */
#include "account_views/account_layout.h"

#include <QBoxLayout>
#include <QPointer>

#include "account_views/payment/account_dialogs.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_page_metrics.h"

namespace account_layout {

ThemedLabel* text(const QString& value, TextRole role, AppColorRole color, bool bold) {
  // Without bold no weight is passed, which leaves the choice to the text role.
  return new ThemedLabel(value, accelText(role, color, bold ? std::optional(QFont::Bold) : std::nullopt));
}

IconWidget* icon(const QString& name, int size, AppColorRole color) {
  auto* widget = new IconWidget(name, size);
  // The role is a member pointer looked up at each change, so the icon takes its colour from the
  // theme then in force.
  onThemeChanged(widget, [widget, color] { widget->setColor(appColors().*color); });
  return widget;
}

QWidget* centredSpinner() {
  return Column{Stretch{},
                Item{accelSpinner(metrics::kAccountPageSpinner, &AppColors::ink), 0, Qt::AlignHCenter},
                Stretch{}}
      .widget();
}

QWidget* centredSpinner(const QString& line, int gap) {
  return Column{Stretch{},
                Item{accelSpinner(metrics::kAccountPageSpinner, &AppColors::ink), 0, Qt::AlignHCenter},
                Space{gap}, Item{text(line, TextRole::bodyMedium, &AppColors::muted), 0, Qt::AlignHCenter},
                Stretch{}}
      .widget();
}

CommonScrollView* scrolling(QWidget* column, int inset) {
  column->setMaximumWidth(metrics::kAccountPageMaxWidth);
  // The stretches on both sides keep the column centred once the page is wider than its maximum.
  return new CommonScrollView(
      Row{Margins{inset}, Stretch{}, Item{column, metrics::kAccountPageMaxWidth}, Stretch{}}.widget());
}

void clear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so both are deleted. Spacers have no
    // widget, and deleting null does nothing. Widgets go at once, so do not call this from a
    // signal handler of one of them.
    delete item->widget();
    delete item;
  }
}

QWidget* emptyState(const QString& iconName, const QString& line) {
  return Column{
      Stretch{},
      Item{icon(iconName, metrics::kAccountEmptyStateIcon, &AppColors::faint), 0, Qt::AlignHCenter},
      Space{metrics::kAccountEmptyStateGap},
      Item{text(line, TextRole::bodyMedium, &AppColors::muted), 0, Qt::AlignHCenter}, Stretch{}}
      .widget();
}

std::function<void(const QString&, SnackbarTone)> snackbars(QWidget* owner) {
  // The callback may outlive its owner. The guarded pointer then passes null instead of a dangling
  // address.
  QPointer<QWidget> shown(owner);
  return [shown](const QString& text, SnackbarTone tone) { AccountDialogs::notify(shown, text, tone); };
}

}  // namespace account_layout
