/*
 * Builds the DNS page out of rows that edit single fields of the kernel settings patch. dns() and
 * filter() turn a member pointer into a getter and setter pair, the item functions make a switch,
 * text or list row from such a pair, and write() hands the new value to updatePatch. Switch, text
 * and mode rows are made from the current value, while the list and map rows read the patch when
 * their editor opens. The reset action replaces the whole DNS section after a question.
 */
#include "views/config/dns_items.h"

#include <any>
#include <utility>

#include "base/enum_traits.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/dns.h"
#include "views/config/setting_rows.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/input/input_pages.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/scaffold/common_scaffold.h"

namespace {

QString dnsItemsText(const char* key) { return AppLocalizations::messageForKey(QString::fromLatin1(key)); }

// Reads and writes one field of the patch's DNS section.
template <class T>
struct DnsField {
  // Both halves are held as std::function, so a row can copy the pair into its callbacks and use
  // it after the function that made it has returned.
  std::function<T(const KarvoConfig&)> get;
  std::function<void(KarvoConfig&, T)> set;
};

// Captures only the member pointer, so the pair is tied to no config object and works on whichever
// one is passed in. The type T follows from the member: dns(&Dns::ipv6) gives a DnsField<bool>,
// which is what switchItem() takes.
template <class T>
DnsField<T> dns(T Dns::*member) {
  return {[member](const KarvoConfig& c) { return c.dns.*member; },
          [member](KarvoConfig& c, T value) { c.dns.*member = std::move(value); }};
}

// The same pair one level deeper, for the filter nested inside the DNS section. Since it is nested
// there, resetting the section resets these fields as well.
template <class T>
DnsField<T> filter(T FallbackFilter::*member) {
  return {[member](const KarvoConfig& c) { return c.dns.fallbackFilter.*member; },
          [member](KarvoConfig& c, T value) { c.dns.fallbackFilter.*member = std::move(value); }};
}

template <class T>
void write(const DnsField<T>& field, T value) {
  // field and value are captured by reference and value is moved from, so this relies on
  // updatePatch running the function once, before it returns.
  updatePatch([&field, &value](KarvoConfig& c) { field.set(c, std::move(value)); });
}

// A row without a subtitle gets a null widget instead of an empty label.
QWidget* subtitleOf(const std::optional<QString>& subtitle) {
  return subtitle ? ListItem::subtitleText(*subtitle) : nullptr;
}

// The row function captures by value, so it can still run after switchItem() has returned.
QWidget* switchItem(const QString& title, std::optional<QString> subtitle, DnsField<bool> field) {
  return patchRow(field.get, [=](bool on) {
    return ListItem::Options{.title = ListItem::text(title),
                             .subtitle = subtitleOf(subtitle),
                             .delegate = SwitchDelegate{.value = on, .onChanged = [field](bool v) { write(field, v); }}};
  });
}

// A text row: the dialog refuses an empty text and a line break; what is typed is stored as typed.
QWidget* textItem(const QString& title, DnsField<QString> field) {
  return patchRow(field.get, [=](const QString& value) {
    InputDelegate input{.title = title,
                        .value = value,
                        .onChanged =
                            [field](std::optional<QString> typed) {
                              // Without a text nothing is written, and the stored one stays.
                              if (typed) write(field, *typed);
                            },
                        .validator = [title](const QString& typed) -> std::optional<QString> {
                          // The test is for no characters at all, without trimming: a single space
                          // passes and is stored.
                          if (typed.isEmpty()) return AppLocalizations::current().emptyTip(title);
                          return std::nullopt;
                        }};
    // Only the subtitle gets the one-line form; the dialog is given the value itself, so editing
    // starts from the real text.
    return ListItem::Options{.title = ListItem::text(title),
                             .subtitle = ListItem::subtitleText(shownOnOneLine(value)),
                             .delegate = std::move(input)};
  });
}

// A list row: the editor works on its own copy and gives back its whole list.
QWidget* listItem(const QString& title, std::optional<QString> subtitle, DnsField<std::vector<QString>> field) {
  // The page function reads the patch when it is called, not when the row is made, so the editor
  // starts from the list as stored at that moment. The row's own texts do not depend on the list,
  // which is why a plain ListItem is enough here.
  OpenDelegate open{.page = [title, field](auto) -> QWidget* {
                      QStringList items;
                      for (const QString& entry : field.get(patchKarvoConfigProvider().value())) items << entry;
                      return new ListInputPage(title, items);
                    },
                    .blur = false,
                    .onChanged = [field](const std::any& result) {
                      // The pointer form of any_cast gives null for an empty result or another
                      // type, and then nothing is written. The type has to match exactly: a
                      // std::vector<QString> in the result would not be found as a QStringList.
                      const auto* list = std::any_cast<QStringList>(&result);
                      if (list) write(field, std::vector<QString>(list->begin(), list->end()));
                    }};
  return new ListItem(
      {.title = ListItem::text(title), .subtitle = subtitleOf(subtitle), .delegate = std::move(open)});
}

// Works as listItem() does, but for pairs of key and value, which the editor takes and returns as
// MapEntries.
QWidget* nameserverPolicyItem() {
  const QString title = dnsItemsText("nameserverPolicy");
  OpenDelegate open{.page = [title](auto) -> QWidget* {
                      InputListModel::MapEntries entries;
                      for (const auto& entry : patchKarvoConfigProvider().value().dns.nameserverPolicy)
                        entries.push_back(entry);
                      return new MapInputPage(title, entries);
                    },
                    .blur = false,
                    .onChanged = [](const std::any& result) {
                      const auto* map = std::any_cast<InputListModel::MapEntries>(&result);
                      if (!map) return;
                      // Filled from an empty map with the editor's whole list, so a pair removed
                      // in the editor is gone from the stored policy too.
                      TextMap policy;
                      for (const auto& [key, value] : *map) policy.set(key, value);
                      write(dns(&Dns::nameserverPolicy), policy);
                    }};
  return new ListItem({.title = ListItem::text(title),
                       .subtitle = ListItem::subtitleText(dnsItemsText("nameserverPolicyDesc")),
                       .delegate = std::move(open)});
}

QWidget* dnsModeItem() {
  return patchRow([](const KarvoConfig& c) { return c.dns.enhancedMode; }, [](DnsMode mode) {
    const auto name = [](const DnsMode& m) {
      const auto n = enumName(m);
      // The name is read by pointer and length, so it needs no terminating zero.
      return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
    };
    OptionsDelegate<DnsMode> options{
        .title = dnsItemsText("dnsMode"),
        .options = {DnsMode::normal, DnsMode::fakeIp, DnsMode::redirHost, DnsMode::hosts},
        .value = mode,
        .textBuilder = name,
        .onChanged = [](std::optional<DnsMode> chosen) {
          // Closing the choice without a pick leaves the mode as it is.
          if (chosen) write(dns(&Dns::enhancedMode), *chosen);
        }};
    // The options are built with their real type, so the callbacks above deal in DnsMode; erase()
    // then gives the form that a row's delegate accepts.
    return ListItem::Options{.title = ListItem::text(dnsItemsText("dnsMode")),
                             .subtitle = ListItem::subtitleText(name(mode)),
                             .delegate = options.erase()};
  });
}

// This switch has a cell of its own outside the patch, hence watchedRow with a selector that
// returns the value unchanged, and set() in place of updatePatch. confirmReset() therefore leaves
// it alone.
QWidget* overrideItem() {
  return watchedRow(overrideDnsProvider(), [](bool on) { return on; }, [](bool on) {
    return ListItem::Options{.title = ListItem::text(dnsItemsText("overrideDns")),
                             .subtitle = ListItem::subtitleText(dnsItemsText("overrideDnsDesc")),
                             .delegate = SwitchDelegate{.value = on, .onChanged = [](bool v) { overrideDnsProvider().set(v); }}};
  });
}

QCoro::Task<> confirmReset(QWidget* context) {
  const auto l10n = AppLocalizations::current();
  auto asked = showDestructiveQuestion(context, l10n.resetTip(), l10n.reset());
  const std::optional<bool> confirmed = co_await std::move(asked);
  // Comparing with true treats a missing answer like a no.
  if (confirmed != true) co_return;
  // A default-built Dns replaces the section, the fallback filter included; the other parts of the
  // patch stay.
  updatePatch([](KarvoConfig& c) { c.dns = Dns{}; });
}

}  // namespace

// The row function has to fit the type of the field: switchItem() takes a bool, textItem() a
// QString and listItem() a vector of QString. A mismatch does not compile.
std::vector<QWidget*> dnsOptions() {
  return generateSection(
      {
          switchItem(dnsItemsText("status"), dnsItemsText("statusDesc"), dns(&Dns::enable)),
          textItem(dnsItemsText("listen"), dns(&Dns::listen)),
          switchItem(dnsItemsText("useHosts"), std::nullopt, dns(&Dns::useHosts)),
          switchItem(dnsItemsText("useSystemHosts"), std::nullopt, dns(&Dns::useSystemHosts)),
          switchItem(QStringLiteral("IPv6"), std::nullopt, dns(&Dns::ipv6)),
          switchItem(dnsItemsText("respectRules"), dnsItemsText("respectRulesDesc"), dns(&Dns::respectRules)),
          switchItem(QStringLiteral("PreferH3"), dnsItemsText("preferH3Desc"), dns(&Dns::preferH3)),
          dnsModeItem(),
          textItem(dnsItemsText("fakeipRange"), dns(&Dns::fakeIpRange)),
          listItem(dnsItemsText("fakeipFilter"), std::nullopt, dns(&Dns::fakeIpFilter)),
          listItem(dnsItemsText("defaultNameserver"), dnsItemsText("defaultNameserverDesc"), dns(&Dns::defaultNameserver)),
          nameserverPolicyItem(),
          listItem(dnsItemsText("nameserver"), dnsItemsText("nameserverDesc"), dns(&Dns::nameserver)),
          listItem(dnsItemsText("fallback"), dnsItemsText("fallbackDesc"), dns(&Dns::fallback)),
          listItem(dnsItemsText("proxyNameserver"), dnsItemsText("proxyNameserverDesc"), dns(&Dns::proxyServerNameserver)),
      },
      dnsItemsText("options"));
}

std::vector<QWidget*> fallbackFilterOptions() {
  return generateSection(
      {
          switchItem(QStringLiteral("Geoip"), std::nullopt, filter(&FallbackFilter::geoip)),
          textItem(dnsItemsText("geoipCode"), filter(&FallbackFilter::geoipCode)),
          listItem(QStringLiteral("Geosite"), std::nullopt, filter(&FallbackFilter::geosite)),
          listItem(dnsItemsText("ipcidr"), std::nullopt, filter(&FallbackFilter::ipcidr)),
          listItem(dnsItemsText("domain"), std::nullopt, filter(&FallbackFilter::domain)),
      },
      dnsItemsText("fallbackFilter"));
}

DnsListView::DnsListView(QWidget* parent) : QWidget(parent) {
  Column{new CommonScrollView(Column{overrideItem(), dnsOptions(), fallbackFilterOptions(), Stretch{}}.widget())}
      .attachTo(this);
}

QWidget* dnsPage() {
  auto* reset = new IconButton(QStringLiteral("replay"));
  reset->setObjectName(QStringLiteral("resetDns"));
  reset->setToolTip(AppLocalizations::current().reset());
  // The button is the context of the connection, so the connection ends with it, and it is also
  // the widget the question opens over. The slot cannot await, so the task goes to runDetached
  // with a label.
  QObject::connect(reset, &QAbstractButton::clicked, reset,
                   [reset] { runDetached(confirmReset(reset), QStringLiteral("Resetting the DNS settings")); });
  return new BaseScaffold(QStringLiteral("DNS"), {reset}, new DnsListView());
}
