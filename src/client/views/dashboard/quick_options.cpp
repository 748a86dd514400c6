/*
 * Implements a card with a switch for one setting, and two cards built on it. The switch calls the
 * subclass's write, which updates the provider; the subclass watches that same provider and passes
 * the value to show, so the switch also follows changes made elsewhere. A press on the card opens
 * a sheet with the rows the subclass supplies. The base class knows nothing of which provider is
 * involved.
 */
#include "views/dashboard/quick_options.h"

#include <QPointer>

#include "cells/cell.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/karvo_config.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/config/network_items.h"
#include "views/dashboard/card_frame.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/dashboard_metrics.h"

// The value comes in as an argument because the subclass part does not exist yet while this
// constructor runs. For the same reason write and sheetRows are pure virtuals that must not be
// called from here; the callbacks reach them later.
QuickOptionCard::QuickOptionCard(const QString& label, const QString& iconName, bool value, QWidget* parent)
    : QWidget(parent), title_(label) {
  const auto l10n = AppLocalizations::current();
  // Built at the setting's value: a switch that slid there would be pictured half-way by a
  // grid that paints its cards while they are hidden.
  switch_ = new CommonSwitch(value, [this](bool on) { write(on); });
  auto* options = new TooltipText(l10n.options(), ThemeText{.role = TextRole::bodySmall, .weight = QFont::Light});
  QWidget* content = dashboard::insetInTheme(Row{Item{options, 1}, switch_}.widget(), [] {
    return QMargins(theme().baseInfoEdgeInsets().left(), metrics::kQuickOptionsTop, metrics::kQuickOptionsRight,
                    metrics::kQuickOptionsBottom);
  });
  QPointer<QuickOptionCard> self(this);
  card_ = dashboard::placeCard(this, Column{Stretch{}, content}.widget(),
                               {.onPressed = [self] { if (self) self->openSheet(); }, .info = Info{label, iconName}},
                               1);
}

// Takes a bool and so hides QWidget::show() for calls made through this class or its subclasses;
// use setVisible(true) there to show the card itself.
void QuickOptionCard::show(bool value) { switch_->setValue(value); }

void QuickOptionCard::openSheet() {
  // The rows are made anew for each opening, so a sheet does not depend on widgets from an earlier
  // one. The title is copied into the builder, which therefore needs nothing from the card.
  std::vector<QWidget*> rows = sheetRows();
  SheetBuilder builder = [rows, title = title_](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, generateListView(rows), title);
  };
  runDetached(showSheet<bool>(this, std::move(builder)), QStringLiteral("Opening the quick options"));
}

TUNButton::TUNButton(QWidget* parent)
    : QuickOptionCard(AppLocalizations::current().tun(), QStringLiteral("stacked_line_chart"),
                      patchKarvoConfigProvider().value().tun.enable, parent) {
  cells::watch(this, patchKarvoConfigProvider(), [this](const KarvoConfig& config) { show(config.tun.enable); });
}

std::vector<QWidget*> TUNButton::sheetRows() const { return generateSection({tunItem(), tunStackItem()}); }

void TUNButton::write(bool value) const {
  // The update function takes the current configuration by value, alters one field and returns it,
  // so the other settings are carried over unchanged.
  patchKarvoConfigProvider().updateState([value](KarvoConfig config) {
    config.tun.enable = value;
    return config;
  });
}

// Works as the TUN card does, but on the network settings rather than the kernel configuration.
SystemProxyButton::SystemProxyButton(QWidget* parent)
    : QuickOptionCard(AppLocalizations::current().systemProxy(), QStringLiteral("shuffle"),
                      networkSettingProvider().value().systemProxy, parent) {
  cells::watch(this, networkSettingProvider(), [this](const NetworkProps& props) { show(props.systemProxy); });
}

std::vector<QWidget*> SystemProxyButton::sheetRows() const {
  return generateSection({systemProxyItem(), bypassDomainItem()});
}

void SystemProxyButton::write(bool value) const {
  // Changes systemProxy alone; the bypass domains and the rest of the network settings pass
  // through as they were.
  networkSettingProvider().updateState([value](NetworkProps props) {
    props.systemProxy = value;
    return props;
  });
}
