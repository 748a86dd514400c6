/*
 * Builds a settings page from a table: each entry pairs two text keys with a pointer to a bool
 * field, and one function turns an entry into a switch row. A switch writes its field through the
 * settings cell, and a watcher on that cell sets the control from the new value, so a row also
 * follows changes made elsewhere.
 */
#include "views/application_setting/application_setting_view.h"

#include <QPointer>

#include "cells/cell.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "providers/settings_cells.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"

namespace {

// The pointer to member lets one row function read and write whichever flag the entry names.
struct Switch {
  const char* title;
  const char* subtitle;
  bool AppSettingProps::*field;
};

// In the order shown.
constexpr Switch kSwitches[] = {
    {"minimizeOnExit", "minimizeOnExitDesc", &AppSettingProps::minimizeOnExit},
    {"autoLaunch", "autoLaunchDesc", &AppSettingProps::autoLaunch},
    {"silentLaunch", "silentLaunchDesc", &AppSettingProps::silentLaunch},
    {"autoRun", "autoRunDesc", &AppSettingProps::autoRun},
    {"tabAnimation", "tabAnimationDesc", &AppSettingProps::isAnimateToPage},
    {"logcat", "logcatDesc", &AppSettingProps::openLogs},
    {"autoCloseConnections", "autoCloseConnectionsDesc", &AppSettingProps::closeConnections},
    {"onlyStatisticsProxy", "onlyStatisticsProxyDesc", &AppSettingProps::onlyStatisticsProxy},
    {"autoCheckUpdate", "autoCheckUpdateDesc", &AppSettingProps::autoCheckUpdate},
};

QString applicationSettingViewText(const char* key) { return AppLocalizations::messageForKey(QString::fromLatin1(key)); }

ListItem* switchRow(const Switch& entry) {
  const auto field = entry.field;
  auto* item = new ListItem(
      {.title = ListItem::text(applicationSettingViewText(entry.title)),
       .subtitle = ListItem::subtitleText(applicationSettingViewText(entry.subtitle)),
       .delegate = SwitchDelegate{.value = appSettingProvider().value().*field, .onChanged = [field](bool value) {
                                    // Only this field is changed on the props handed in, so the
                                    // other settings keep the values they have at the moment of
                                    // the switch.
                                    appSettingProvider().updateState([field, value](AppSettingProps props) {
                                      props.*field = value;
                                      return props;
                                    });
                                  }}});
  // The QPointer reads null once the row is destroyed, so a late callback does nothing; a row
  // without a switch control is skipped too.
  QPointer<ListItem> guarded(item);
  cells::watch(item, appSettingProvider(), [guarded, field](const AppSettingProps& props) {
    if (guarded && guarded->switchControl()) guarded->switchControl()->setValue(props.*field);
  });
  return item;
}

}  // namespace

ApplicationSettingView::ApplicationSettingView(QWidget* parent) : QWidget(parent) {
  for (const auto& entry : kSwitches) rows_.push_back(switchRow(entry));
  Column{new CommonScrollView(Column{generateSection({rows_.begin(), rows_.end()}), Stretch{}}.widget())}.attachTo(this);
}
