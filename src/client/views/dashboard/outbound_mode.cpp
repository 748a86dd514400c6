/*
 * Builds two cards over the same setting, the mode in the kernel configuration. A choice goes
 * through changeMode to the controller, and each card also watches the configuration, so a mode
 * changed elsewhere reaches its control too. Modes travel through the controls as integers inside
 * a QVariant, wrapped by modeValue and cast back in the callbacks. The segmented card keeps its
 * own copy of the mode, which it needs to recolour itself when the theme changes.
 */
#include "views/dashboard/outbound_mode.h"

#include <QPointer>
#include <QVBoxLayout>

#include "base/enum_text.h"
#include "cells/cell.h"
#include "controller/selection.h"
#include "l10n/app_localizations.h"
#include "models/karvo_config.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/dashboard/card_frame.h"
#include "views/dashboard/dashboard_cards.h"
#include "views/dashboard/mode_strip.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/dashboard_metrics.h"

namespace {

using dashboard::modeColors;
using dashboard::placeCard;
using dashboard::placeInTheme;

// The mode's JSON text doubles as its message key, so a new mode needs a message under that same
// text.
QString modeText(Mode mode) { return AppLocalizations::messageForKey(enumJsonText(mode)); }

void changeMode(Mode mode) {
  // Without a controller the choice is dropped and the configuration keeps its mode.
  if (AppController* c = dashboard::controller()) SelectionOperations(*c).changeMode(mode);
}

QVariant modeValue(Mode mode) { return QVariant::fromValue(static_cast<int>(mode)); }

}  // namespace

OutboundMode::OutboundMode(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  const Mode current = patchKarvoConfigProvider().value().mode;
  group_ = new RadioGroupBox(modeValue(current), [](const QVariant& value) {
    // An invalid value carries no mode; without this test toInt() would turn it into 0 and select
    // whichever mode has that number.
    if (value.isValid()) changeMode(static_cast<Mode>(value.toInt()));
  });
  std::vector<QWidget*> rows;
  for (Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
    auto* label = new ThemedLabel(modeText(mode), {.role = TextRole::bodyMedium, .weight = QFont::Medium});
    auto* row = new ListItem({.title = label, .delegate = RadioDelegate{modeValue(mode), {}}});
    // The row's own height hint is ignored, so with an equal stretch of 1 the three rows share the
    // card's height evenly.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    placeInTheme(row, [row] {
      // Just the left and right margins follow the theme's scale; top and bottom are read back and
      // kept as the row set them.
      const QMargins now = row->layout()->contentsMargins();
      row->layout()->setContentsMargins(theme().apInt(metrics::kModeRowLeft), now.top(),
                                        theme().apInt(metrics::kModeRowRight), now.bottom());
    });
    rows.push_back(row);
  }
  auto* column = new QVBoxLayout(group_);
  column->setContentsMargins(0, metrics::kModeListTop, 0, metrics::kModeListBottom);
  column->setSpacing(0);
  for (QWidget* row : rows) column->addWidget(row, 1);
  placeCard(this, group_, {.info = Info{l10n.outboundMode(), QStringLiteral("call_split")}}, 2);
  QPointer<RadioGroupBox> group(group_);
  cells::watch(this, patchKarvoConfigProvider(), [group](const KarvoConfig& config) {
    if (group) group->setGroupValue(modeValue(config.mode));
  });
}

OutboundModeV2::OutboundModeV2(QWidget* parent) : QWidget(parent) {
  // Read before the bar is built, because both its first selection and its first thumb colour come
  // from mode_.
  mode_ = patchKarvoConfigProvider().value().mode;
  std::vector<TabSegment> segments;
  for (Mode mode : {Mode::rule, Mode::global, Mode::direct}) segments.push_back({modeValue(mode), modeText(mode)});
  bar_ = new CommonTabBar(std::move(segments), modeValue(mode_), modeColors(mode_).thumb);
  bar_->setPadding({});
  // The segments take the card's height less the padding and the strip.
  bar_->setFillHeight(true);
  bar_->setOnChanged([](const QVariant& value) {
    if (value.isValid()) changeMode(static_cast<Mode>(value.toInt()));
  });
  strip_ = new dashboard::ModeStrip();
  QWidget* content =
      Column{Item{Column{Margins{metrics::kModeBarPadding}, Item{bar_, 1}}.widget(), 1}, strip_}.widget();
  CommonCard* card = placeCard(this, content, {}, 1);
  // The clip uses the card's own radius on all four corners, so what lies inside is cut along the
  // same curve as the card.
  const double r = card->radius();
  setRoundedClip(card, {r, r, r, r});
  cells::watch(this, patchKarvoConfigProvider(), [this](const KarvoConfig& config) { applyMode(config.mode); });
  // The colours were computed from the old theme, so the stored mode is applied again to fetch
  // them anew.
  onThemeChanged(this, [this] { applyMode(mode_); });
}

// Brings the thumb, the selected text, the selection and the strip to one mode together. It serves
// both the configuration watch and the theme change, and does not itself write the configuration.
void OutboundModeV2::applyMode(Mode mode) {
  mode_ = mode;
  const auto colors = modeColors(mode);
  bar_->setThumbColor(colors.thumb);
  bar_->setSelectedTextColor(colors.text);
  bar_->setSelected(modeValue(mode));
  strip_->setMode(mode);
}
