#include "views/config/network_items.h"

#include <any>

#include "base/enum_traits.h"
#include "base/enum_text.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "views/config/setting_rows.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/input/input_pages.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"

namespace {

QString stackName(TunStack stack) { return enumJsonText(stack); }

void updateNetwork(const std::function<void(NetworkProps&)>& change) {
  networkSettingProvider().updateState([&change](NetworkProps props) {
    change(props);
    return props;
  });
}

}  // namespace

QWidget* systemProxyItem() {
  return watchedRow(networkSettingProvider(), [](const NetworkProps& p) { return p.systemProxy; }, [](bool on) {
    const auto l10n = AppLocalizations::current();
    return ListItem::Options{.title = ListItem::text(l10n.systemProxy()),
                             .subtitle = ListItem::subtitleText(l10n.systemProxyDesc()),
                             .delegate = SwitchDelegate{.value = on, .onChanged = [](bool value) {
                                                          updateNetwork([value](NetworkProps& p) { p.systemProxy = value; });
                                                        }}};
  });
}

QWidget* bypassDomainItem() {
  const auto l10n = AppLocalizations::current();
  OpenDelegate open{
      .page = [](auto) -> QWidget* {
        QStringList items;
        for (const QString& domain : networkSettingProvider().value().bypassDomain) items << domain;
        return new ListInputPage(AppLocalizations::current().bypassDomain(), items);
      },
      .blur = false,
      .onChanged = [](const std::any& result) {
        const auto* list = std::any_cast<QStringList>(&result);
        if (!list) return;
        std::vector<QString> domains(list->begin(), list->end());
        updateNetwork([&domains](NetworkProps& p) { p.bypassDomain = domains; });
      }};
  return new ListItem({.title = ListItem::text(l10n.bypassDomain()),
                       .subtitle = ListItem::subtitleText(l10n.bypassDomainDesc()),
                       .delegate = std::move(open)});
}

// The rights check and the kernel update that follow are the controller's.
QWidget* tunItem() {
  return patchRow([](const KarvoConfig& c) { return c.tun.enable; }, [](bool on) {
    const auto l10n = AppLocalizations::current();
    return ListItem::Options{.title = ListItem::text(l10n.tun()),
                             .subtitle = ListItem::subtitleText(l10n.tunDesc()),
                             .delegate = SwitchDelegate{.value = on, .onChanged = [](bool value) {
                                                          updatePatch([value](KarvoConfig& c) { c.tun.enable = value; });
                                                        }}};
  });
}

QWidget* tunStackItem() {
  return patchRow([](const KarvoConfig& c) { return c.tun.stack; }, [](TunStack stack) {
    const auto l10n = AppLocalizations::current();
    OptionsDelegate<TunStack> options{.title = l10n.stackMode(),
                                      .options = {TunStack::gvisor, TunStack::system, TunStack::mixed},
                                      .value = stack,
                                      .textBuilder = [](const TunStack& s) { return stackName(s); },
                                      .onChanged = [](std::optional<TunStack> chosen) {
                                        if (chosen) updatePatch([&chosen](KarvoConfig& c) { c.tun.stack = *chosen; });
                                      }};
    return ListItem::Options{.title = ListItem::text(l10n.stackMode()),
                             .subtitle = ListItem::subtitleText(stackName(stack)),
                             .delegate = options.erase()};
  });
}

std::vector<QWidget*> networkItems() {
  const auto l10n = AppLocalizations::current();
  std::vector<QWidget*> items = generateSection({systemProxyItem(), bypassDomainItem()}, l10n.system(), true);
  for (QWidget* w : generateSection({tunItem(), tunStackItem()}, l10n.options())) items.push_back(w);
  return items;
}

NetworkListView::NetworkListView(QWidget* parent) : QWidget(parent) {
  Column{new CommonScrollView(Column{networkItems(), Stretch{}}.widget())}.attachTo(this);
}
