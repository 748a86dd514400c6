/*
 * Builds the settings sheet for the look of the proxies page: titled sections of choice cards in
 * one scrolling column. Each section edits one field of the shared ProxiesStyle through
 * choiceWrap(), which pairs a function that reads the field with one that writes it. Pressing a
 * card stores a changed style in the provider, and the watches on that provider then update the
 * selected cards and show or hide the icon section. The sheet keeps no copy of the settings, so
 * changes made elsewhere show up here too.
 */
#include "views/proxies/proxies_setting.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/enum_traits.h"
#include "base/enum_text.h"
#include "cells/cell.h"
#include "enum/enums.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "providers/settings_cells.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/list/list_item.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/screen_metrics.h"

namespace {

using screens::kProxiesSettingBottom;
using screens::kProxiesSettingCardSpacing;
using screens::kProxiesSettingStripInset;

// One selectable value with its text. Whether iconName is set decides which kind of card
// choiceWrap() builds.
template <class T>
struct Choice {
  T value;
  QString label;
  std::optional<QString> iconName;  // icon cards only
};

// The label of a value whose localised text has the value's own name as key.
template <class T>
QString labelOfName(T value) {
  // The enum's JSON text serves as the message key, so changing that text also requires a matching
  // entry in the translations.
  return AppLocalizations::messageForKey(enumJsonText(value));
}

// The cards of a section, one per choice, in a wrap; the card of the style's
// current value is selected. `field` reads the value, `with` stores it.
template <class T>
QWidget* choiceWrap(QObject* owner, std::vector<Choice<T>> choices,
                    std::function<T(const ProxiesStyle&)> field,
                    std::function<void(ProxiesStyle&, T)> with) {
  // Read once to build the cards with the right one selected; later changes arrive through the
  // watch below.
  const T current = field(proxiesStyleSettingProvider().value());
  // The cards wrap onto further lines where the sheet is too narrow for them
  // all (long texts, a large text scale): every choice stays whole and in sight.
  auto* strip = new QWidget();
  auto* wrap = new FlowLayout(strip, kProxiesSettingCardSpacing, kProxiesSettingCardSpacing);
  wrap->setContentsMargins(kProxiesSettingStripInset, 0, kProxiesSettingStripInset, 0);
  std::vector<std::pair<T, CommonCard*>> cards;
  for (const auto& choice : choices) {
    const T value = choice.value;
    // Captures by value, because the card calls it long after this function and its loop variables
    // are gone.
    auto store = [with, value] {
      // The update starts from the style as it is at the time of the press and changes a single
      // field, so choices made meanwhile in other sections are kept.
      proxiesStyleSettingProvider().updateState([&](ProxiesStyle style) {
        with(style, value);
        return style;
      });
    };
    CommonCard* card = nullptr;
    if (choice.iconName) {
      card = new SettingInfoCard(Info{choice.label, choice.iconName}, value == current, store);
    } else {
      card = new SettingTextCard(choice.label, value == current, store);
    }
    wrap->addWidget(card);
    cards.emplace_back(value, card);
  }
  // The watch belongs to `owner` but holds plain pointers to the cards, so the cards must live as
  // long as that watch does.
  cells::watch(owner, proxiesStyleSettingProvider(), [cards, field](const ProxiesStyle& style) {
    const T value = field(style);
    // Goes over every card, so the old choice is cleared in the same pass that selects the new
    // one. A value without a card leaves none selected.
    for (const auto& [cardValue, card] : cards) card->setSelected(cardValue == value);
  });
  return strip;
}

// A titled section of the column, as a widget of its own so that it can hide.
QWidget* section(QWidget* content, const QString& title, bool isFirst) {
  return Column{generateSection({content}, title, isFirst)}.widget();
}

QWidget* typeSection(QObject* owner) {
  const auto l10n = AppLocalizations::current();
  std::vector<Choice<ProxiesType>> choices{
      {ProxiesType::tab, labelOfName(ProxiesType::tab), QStringLiteral("view_carousel")},
      {ProxiesType::list, labelOfName(ProxiesType::list), QStringLiteral("view_list")},
  };
  // The type is spelled out because a template cannot deduce T from lambdas that still have to be
  // converted to std::function.
  return section(choiceWrap<ProxiesType>(
                     owner, std::move(choices), [](const ProxiesStyle& s) { return s.type; },
                     [](ProxiesStyle& s, ProxiesType v) { s.type = v; }),
                 l10n.style(), true);
}

QWidget* sortSection(QObject* owner) {
  const auto l10n = AppLocalizations::current();
  // These labels come from their own messages, since the text for none reads as the default order
  // and not as the value's name.
  std::vector<Choice<ProxiesSortType>> choices{
      {ProxiesSortType::none, l10n.defaultText(), QStringLiteral("sort")},
      {ProxiesSortType::delay, l10n.delay(), QStringLiteral("network_ping")},
      {ProxiesSortType::name, l10n.name(), QStringLiteral("sort_by_alpha")},
  };
  return section(choiceWrap<ProxiesSortType>(
                     owner, std::move(choices), [](const ProxiesStyle& s) { return s.sortType; },
                     [](ProxiesStyle& s, ProxiesSortType v) { s.sortType = v; }),
                 l10n.sort(), false);
}

QWidget* layoutSection(QObject* owner) {
  const auto l10n = AppLocalizations::current();
  std::vector<Choice<ProxiesLayout>> choices{
      {ProxiesLayout::loose, l10n.loose(), std::nullopt},
      {ProxiesLayout::standard, l10n.standard(), std::nullopt},
      {ProxiesLayout::tight, l10n.tight(), std::nullopt},
  };
  return section(choiceWrap<ProxiesLayout>(
                     owner, std::move(choices), [](const ProxiesStyle& s) { return s.layout; },
                     [](ProxiesStyle& s, ProxiesLayout v) { s.layout = v; }),
                 l10n.layout(), false);
}

QWidget* sizeSection(QObject* owner) {
  const auto l10n = AppLocalizations::current();
  // Labelled by the values' own names through labelOfName(), so a new card type needs a message
  // under its JSON text as well as an entry here.
  std::vector<Choice<ProxyCardType>> choices{
      {ProxyCardType::expand, labelOfName(ProxyCardType::expand), std::nullopt},
      {ProxyCardType::shrink, labelOfName(ProxyCardType::shrink), std::nullopt},
      {ProxyCardType::min, labelOfName(ProxyCardType::min), std::nullopt},
  };
  return section(choiceWrap<ProxyCardType>(
                     owner, std::move(choices), [](const ProxiesStyle& s) { return s.cardType; },
                     [](ProxiesStyle& s, ProxyCardType v) { s.cardType = v; }),
                 l10n.size(), false);
}

// Shown only while the layout is a list.
QWidget* iconStyleSection(QObject* owner) {
  const auto l10n = AppLocalizations::current();
  std::vector<Choice<ProxiesIconStyle>> choices{
      {ProxiesIconStyle::none, l10n.none(), std::nullopt},
      {ProxiesIconStyle::standard, l10n.standard(), std::nullopt},
      {ProxiesIconStyle::icon, l10n.onlyIcon(), std::nullopt},
  };
  QWidget* box =
      section(choiceWrap<ProxiesIconStyle>(
                  owner, std::move(choices), [](const ProxiesStyle& s) { return s.iconStyle; },
                  [](ProxiesStyle& s, ProxiesIconStyle v) { s.iconStyle = v; }),
              l10n.iconStyle(), false);
  QPointer<QWidget> guarded(box);
  // The section is always built and only hidden, so its cards keep following the style while
  // another type is chosen. The guard covers the case that the box is destroyed before the owner's
  // watch ends.
  cells::watch(owner, proxiesStyleSettingProvider(), [guarded](const ProxiesStyle& style) {
    if (guarded) guarded->setVisible(style.type == ProxiesType::list);
  });
  return box;
}

// The sections in the order the user sees them, above the bottom inset.
QWidget* sections(QObject* owner) {
  // The stretch comes last and takes up spare height, so the sections stay together at the top.
  return Column{
      Margins{0, 0, 0, kProxiesSettingBottom},
      typeSection(owner),
      sortSection(owner),
      layoutSection(owner),
      sizeSection(owner),
      iconStyleSection(owner),
      Stretch{},
  }.widget();
}

}  // namespace

ProxiesSetting::ProxiesSetting(QWidget* parent) : QWidget(parent) {
  // Passing `this` as the owner ties the watches of all sections to the sheet.
  Column{new CommonScrollView(sections(this))}.attachTo(this);
}
