/*
 * Turns one TrackerInfo into text entries and lays them out in a sheet. trackerInfoEntries()
 * decides which rows there are and their order; the view makes a row of each entry but the last,
 * the proxy chain, which it builds as chips from info.chains. showTrackerInfoDetail() wraps the
 * view in a builder that takes the sheet's type. The view is filled once, in its constructor, and
 * does not follow later changes of the record.
 */
#include "views/connection/tracker_info_detail.h"

#include <QLabel>

#include "base/enum_traits.h"
#include "base/enum_text.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/date_time_ext.h"
#include "models/traffic.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/screen_metrics.h"

namespace {

using screens::kConnectionChainGap;
using screens::kConnectionDetailChipSpacing;
using screens::kConnectionDetailGap;
using screens::kConnectionDetailInsetX;
using screens::kConnectionDetailPadding;
using screens::kConnectionDetailRowPadding;

// Each row's insets: the page's at the sides, the row's padding above and below.
Margins rowMargins() {
  return {kConnectionDetailInsetX, kConnectionDetailRowPadding, kConnectionDetailInsetX, kConnectionDetailRowPadding};
}

// A port without an address gives an empty string too, and trackerInfoEntries() then leaves the
// row out.
QString endpoint(const QString& ip, const QString& port) {
  if (ip.isEmpty()) return {};
  return port.isEmpty() ? ip : ip + QLatin1Char(':') + port;
}

QLabel* selectable(const QString& text, Qt::Alignment alignment) {
  auto* label = new ThemedLabel(text, {.role = TextRole::bodyMedium});
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  return label;
}

}  // namespace

std::vector<std::pair<QString, QString>> trackerInfoEntries(const TrackerInfo& info) {
  const auto l10n = AppLocalizations::current();
  const Metadata& m = info.metadata;
  std::vector<std::pair<QString, QString>> entries;
  // Optional entries are left out when empty; the others keep their row even without a value.
  auto add = [&entries](const QString& label, const QString& value, bool optional) {
    if (!optional || !value.isEmpty()) entries.emplace_back(label, value);
  };
  add(l10n.creationTime(), DateTimeExtension::showFull(info.start), false);
  // The uid is added only to a named process and only when it is not 0: `curl` with uid 1000 reads
  // `curl(1000)`. Without a name the row is left out, whatever the uid.
  add(l10n.process(), m.process.isEmpty() ? QString() : m.process + (m.uid != 0 ? QStringLiteral("(%1)").arg(m.uid) : QString()), true);
  add(l10n.networkType(), m.network, false);
  add(l10n.rule(), info.rule + (info.rulePayload.isEmpty() ? QString() : QStringLiteral("(%1)").arg(info.rulePayload)), false);
  add(l10n.host(), m.host, true);
  add(l10n.source(), endpoint(m.sourceIP, m.sourcePort), true);
  add(l10n.destination(), endpoint(m.destinationIP, m.destinationPort), true);
  add(l10n.upload(), NumExt::traffic(static_cast<double>(info.upload)).show(), false);
  add(l10n.download(), NumExt::traffic(static_cast<double>(info.download)).show(), false);
  QStringList geo;
  for (const auto& g : m.destinationGeoIP) geo << g;
  add(l10n.destinationGeoIP(), geo.join(QLatin1Char(' ')), true);
  add(l10n.destinationIPASN(), m.destinationIPASN, true);
  if (m.dnsMode) entries.emplace_back(l10n.dnsMode(), enumJsonText(*m.dnsMode));
  add(l10n.specialProxy(), m.specialProxy, true);
  add(l10n.specialRules(), m.specialRules, true);
  add(l10n.remoteDestination(), m.remoteDestination, true);
  QStringList chains;
  for (const auto& c : info.chains) chains << c;
  // Added even for an empty chain, and kept last: TrackerInfoDetailView removes the last entry
  // without looking at it.
  entries.emplace_back(l10n.proxyChains(), chains.join(QStringLiteral(", ")));
  return entries;
}

TrackerInfoDetailView::TrackerInfoDetailView(const TrackerInfo& info, QWidget* parent) : QWidget(parent) {
  std::vector<QWidget*> rows;
  auto entries = trackerInfoEntries(info);
  entries.pop_back();  // the chain, as chips below
  for (const auto& [label, value] : entries) {
    rows.push_back(Row{rowMargins(), Spacing{kConnectionDetailGap}, selectable(label, Qt::AlignLeft),
                       Item{selectable(value, Qt::AlignRight | Qt::AlignVCenter), 1}}
                       .widget());
  }
  // The chain's chips wrap at the row's end like the other values; the label
  // stands level with their first line. The rows grow with the wrap, so a long
  // chain scrolls with the rest.
  auto* chips = new QWidget();
  chips->setObjectName(QStringLiteral("chainChips"));
  auto* flow = new FlowLayout(chips, kConnectionDetailChipSpacing, kConnectionDetailChipSpacing);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setEndAligned(true);
  std::vector<CommonChip*> made;
  for (const auto& chain : info.chains) {
    // The handler is empty: a chip here shows a name and adds no filter keyword, unlike one in the
    // list.
    made.push_back(new CommonChip(chain, ChipType::action, [] {}));
    flow->addWidget(made.back());
  }
  QLabel* label = selectable(AppLocalizations::current().proxyChains(), Qt::AlignLeft | Qt::AlignVCenter);
  // selectable() turned wrapping on; without a stretch the label could be squeezed into several
  // lines beside a long chain.
  label->setWordWrap(false);
  // The label takes the first chip's height as its minimum and centres its text in it: a 20 px
  // text beside a 32 px chip sits 6 px down. An empty chain has no chip to measure, and the label
  // keeps its own height.
  if (!made.empty()) {
    onThemeChanged(label, [label, chip = made.front()] { label->setMinimumHeight(chip->sizeHint().height()); });
  }
  rows.push_back(Row{rowMargins(), Spacing{kConnectionChainGap}, Item{label, 0, Qt::AlignTop}, Item{chips, 1}}.widget());
  Column{new CommonScrollView(
             Column{Margins{0, kConnectionDetailPadding, 0, kConnectionDetailPadding}, rows, Stretch{}}.widget())}
      .attachTo(this);
}

void showTrackerInfoDetail(QWidget* context, const TrackerInfo& info, const QString& title) {
  // The builder holds copies of the record and the title, since it may run after this call has
  // returned, when the caller's references may be gone.
  SheetBuilder builder = [info, title](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new TrackerInfoDetailView(info), title);
  };
  runDetached(showExtend<bool>(context, std::move(builder)), QStringLiteral("Showing connection details"));
}
