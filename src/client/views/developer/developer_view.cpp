/*
 * Builds the developer page and carries out what its rows trigger. Flipping the switch writes
 * appSettingProvider, and a watch on that same provider sets the switch from the stored value, so
 * the two agree wherever the setting is changed. The message, logs and loading actions are static
 * and work on application-wide state alone. Clearing the data is a coroutine tied to the view,
 * because it has to ask first and the page may close meanwhile.
 */
#include "views/developer/developer_view.h"

#include <QPointer>

#include "cells/cell.h"
#include "common/detached.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "controller/clear_data.h"
#include "l10n/app_localizations.h"
#include "models/log.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/screen_metrics.h"

namespace {

using screens::kDeveloperCardRadius;
using screens::kDeveloperGap;

constexpr int kLogsTestLines = 1000;

}  // namespace

DeveloperView::DeveloperView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  modeRow_ = new ListItem({.title = ListItem::text(l10n.developerMode()),
                           .delegate = SwitchDelegate{appSettingProvider().value().developerMode, [](bool on) {
                                                        appSettingProvider().updateState([on](AppSettingProps props) {
                                                          props.developerMode = on;
                                                          return props;
                                                        });
                                                      }}});
  auto* card = new CommonCard(modeRow_, {.type = CommonCardType::filled, .radius = kDeveloperCardRadius});
  QPointer<DeveloperView> self(this);
  // Makes one action row and records it in actions_. The calls below sit in a braced list, which
  // C++ evaluates from left to right, so actions_ has the same order as the section.
  auto action = [this](const QString& title, std::function<void()> onTap) {
    auto* row = new ListItem({.title = ListItem::text(title), .onTap = std::move(onTap)});
    actions_.push_back(row);
    return row;
  };
  QWidget* options = generateSectionV2(
      {action(l10n.messageTest(), [] { messageTest(); }), action(l10n.logsTest(), [] { logsTest(); }),
       action(l10n.clearData(),
              [self] {
                // The tap handler returns at once while the question stays open, so the coroutine
                // is run detached; with the view gone, nothing is started.
                if (self) runDetached(self->clearData(), QStringLiteral("Clearing the data"));
              }),
       action(l10n.loadTest(), [] { loadTest(); })},
      l10n.options());
  Column{new CommonScrollView(Column{Margins{kDeveloperGap}, card, Space{kDeveloperGap}, options, Stretch{}}.widget())}
      .attachTo(this);
  QPointer<ListItem> row(modeRow_);
  cells::watch(this, appSettingProvider(), [row](const AppSettingProps& props) {
    if (row && row->switchControl()) row->switchControl()->setValue(props.developerMode);
  });
}

void DeveloperView::messageTest() { globalState().showNotifier(AppLocalizations::current().messageTestTip()); }

void DeveloperView::logsTest() {
  // Appended in one step; watchers hear of the burst once.
  for (int i = 0; i < kLogsTestLines; ++i) {
    logsProvider().addAppLog(
        Log{LogLevel::info, QStringLiteral("[%1]").arg(i) + Utils::generateRandomString(), Log::timeNow()});
  }
}

QCoro::Task<> DeveloperView::clearData() {
  QPointer<DeveloperView> self(this);
  auto ask = showDestructiveQuestion(this, AppLocalizations::current().confirmClearAllData());
  const auto answer = co_await std::move(ask);
  // Only an explicit true goes on to the clearing. A page destroyed while the question was open
  // stops here too.
  if (!self || answer != true) co_return;
  // The cast gives null when the application controller is of another type, and then nothing is
  // cleared.
  auto* controller = qobject_cast<AppController*>(globalState().appController());
  if (controller) co_await clearAllData(*controller);
}

// Flips the shared value: one tap turns the indicator on and the next turns it off. Nothing in
// this view resets it when the page closes.
void DeveloperView::loadTest() { loadingProvider().set(!loadingProvider().value()); }

QWidget* developerPage() {
  return new BaseScaffold(AppLocalizations::current().developerMode(), {}, new DeveloperView());
}

void registerDeveloperRoute() {
  Navigation::registerRoute(QStringLiteral("developer"), [](QWidget* parent) -> QWidget* {
    QWidget* page = developerPage();
    // The page is created without a parent, so this call is what gives it an owner that deletes
    // it.
    page->setParent(parent);
    return page;
  });
}
