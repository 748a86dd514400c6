/*
 * Builds the rows that edit theme mode, pure black and text scale, on top of one shared settings
 * cell. A control takes its first state from that cell, and a press or drag writes back through
 * themeItemsUpdateTheme. The new look then comes from a cells::watch callback, which pushes the
 * cell's value into the widgets, so a change made elsewhere shows up the same way. itemCard
 * supplies the header frame, and the pure black and text scale rows share switchItem.
 */
#include "views/theme/theme_items.h"

#include <QPointer>
#include <cmath>
#include <functional>
#include <utility>

#include "cells/cell.h"
#include "l10n/app_localizations.h"
#include "models/theme_props.h"
#include "providers/settings_cells.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/setting/common_slider.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

using screens::kThemeBelowSwitch;
using screens::kThemeCardSpacing;
using screens::kThemeInset;
using screens::kThemeItemGap;
using screens::kThemeSliderValueGap;
using screens::kThemeSwitchRightInset;
using screens::kThemeValueRightInset;

void themeItemsUpdateTheme(const std::function<void(ThemeProps&)>& change) {
  // The cell hands over a copy of its current props, and the change touches its own field in it,
  // so the other theme settings carry over. `change` is held by reference and is valid just while
  // this call lasts.
  themeSettingProvider().updateState([&change](ThemeProps props) {
    change(props);
    return props;
  });
}

// A switch row with a leading icon and a title in the small title style.
ListItem* switchItem(const QString& icon, const QString& title, bool value, std::function<void(bool)> onChanged) {
  auto* label = new ThemedLabel(title, ThemeText{.role = TextRole::titleSmall, .color = &ColorScheme::onSurfaceVariant});
  return new ListItem({.leading = new IconWidget(icon, metrics::kIconSize),
                       .title = label,
                       .padding = QMargins(kThemeInset, 0, kThemeSwitchRightInset, 0),
                       .delegate = SwitchDelegate{.value = value, .onChanged = std::move(onChanged)}});
}

}  // namespace

QWidget* itemCard(QWidget* child, const Info& info, std::vector<QWidget*> actions) {
  return Column{Spacing{kThemeItemGap}, new InfoHeader(info, std::move(actions)), child}.widget();
}

QString scalePercentText(double scale) {
  // Rounding comes before the integer cast, which would otherwise cut the fraction off: 1.125
  // gives 112.5 and so "113%", not "112%".
  return QString::number(static_cast<long long>(std::round(scale * 100))) + QLatin1Char('%');
}

QWidget* themeModeItem() {
  const auto l10n = AppLocalizations::current();
  struct Mode {
    ThemeMode mode;
    QString icon;
    QString label;
  };
  const Mode modes[] = {
      {ThemeMode::system, QStringLiteral("brightness_auto"), l10n.auto_()},
      {ThemeMode::light, QStringLiteral("light_mode"), l10n.light()},
      {ThemeMode::dark, QStringLiteral("dark_mode"), l10n.dark()},
  };
  const ThemeMode current = themeSettingProvider().value().themeMode;
  std::vector<QWidget*> cards;
  std::vector<std::pair<ThemeMode, CommonCard*>> byMode;
  for (const auto& m : modes) {
    // Copied out of the array because the press callback outlives `modes`, which is gone once this
    // function returns.
    const ThemeMode mode = m.mode;
    auto* card = new SettingInfoCard(Info{m.label, m.icon}, mode == current,
                                     [mode] { themeItemsUpdateTheme([mode](ThemeProps& p) { p.themeMode = mode; }); });
    cards.push_back(card);
    byMode.emplace_back(mode, card);
  }
  // The cards wrap onto further lines where the page is too narrow for them all
  // (long texts, a large text scale): every choice stays whole and in sight.
  auto* strip = new QWidget();
  auto* wrap = new FlowLayout(strip, kThemeCardSpacing, kThemeCardSpacing);
  wrap->setContentsMargins(kThemeInset, 0, kThemeInset, 0);
  for (QWidget* card : cards) wrap->addWidget(card);
  QWidget* item = itemCard(strip, Info{l10n.themeMode(), QStringLiteral("brightness_6")});
  // A press on a card just writes the mode; this callback moves the selection by comparing each
  // card's mode with the stored one, so one card is selected at a time.
  cells::watch(item, themeSettingProvider(), [byMode](const ThemeProps& props) {
    for (const auto& [mode, card] : byMode) card->setSelected(mode == props.themeMode);
  });
  return item;
}

QWidget* pureBlackItem() {
  ListItem* row = switchItem(QStringLiteral("contrast"), AppLocalizations::current().pureBlackMode(),
                             themeSettingProvider().value().pureBlack,
                             [](bool value) { themeItemsUpdateTheme([value](ThemeProps& p) { p.pureBlack = value; }); });
  QPointer<ListItem> guarded(row);
  cells::watch(row, themeSettingProvider(), [guarded](const ThemeProps& props) {
    // The row may be gone, or have no switch control, when the setting changes; both are checked
    // before use.
    if (guarded && guarded->switchControl()) guarded->switchControl()->setValue(props.pureBlack);
  });
  return row;
}

QWidget* textScaleItem() {
  const TextScale stored = themeSettingProvider().value().textScale;
  ListItem* row = switchItem(QStringLiteral("text_fields"), AppLocalizations::current().textScale(), stored.enable,
                             [](bool value) { themeItemsUpdateTheme([value](ThemeProps& p) { p.textScale.enable = value; }); });
  auto* slider = new CommonSlider(metrics::kMinTextScale, metrics::kMaxTextScale, stored.scale, [](double value) {
    themeItemsUpdateTheme([value](ThemeProps& p) {
      // The check runs inside the update, against the props being changed, so a value the slider
      // reports while scaling is off leaves the stored scale alone. Turning the switch off and on
      // again therefore brings back the earlier scale.
      if (p.textScale.enable) p.textScale.scale = value;
    });
  });
  slider->setObjectName(QStringLiteral("textScaleSlider"));
  // Off, the slider also takes no keys and shows its disabled colours, which
  // the mask greys: a muted track in the dark look as in the light one.
  slider->setEnabled(stored.enable);
  // The on/off state lives in three places: the slider's enabled flag, this box and the mask,
  // whose flag is the inverse. A change to one has to be made to all three, here and in the
  // watcher below.
  auto* active = new ActivateBox(slider, stored.enable);
  auto* mask = new DisabledMask(active, !stored.enable);
  auto* value = new ThemedLabel(scalePercentText(stored.scale), ThemeText{.role = TextRole::titleMedium});
  value->setObjectName(QStringLiteral("textScaleValue"));
  QWidget* item = Column{
      row,
      Space{kThemeBelowSwitch},
      Row{Margins{kThemeInset, 0, kThemeInset + kThemeValueRightInset, 0}, Spacing{kThemeSliderValueGap}, Item{mask, 1},
          value},
  }.widget();
  QPointer<ListItem> guardedRow(row);
  // The percent text has no link to the slider: a drag writes the scale to the cell, and this
  // callback then sets the text. It shows the stored scale even while scaling is off.
  cells::watch(item, themeSettingProvider(), [guardedRow, slider, active, mask, value](const ThemeProps& props) {
    if (guardedRow && guardedRow->switchControl()) guardedRow->switchControl()->setValue(props.textScale.enable);
    slider->setValue(props.textScale.scale);
    slider->setEnabled(props.textScale.enable);
    active->setActive(props.textScale.enable);
    mask->setDisabled(!props.textScale.enable);
    value->setText(scalePercentText(props.textScale.scale));
  });
  return item;
}
