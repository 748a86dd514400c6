// Gallery pages of the widget parts: cards, rows, popups, sheets, input pages,
// empty states, transitions and the staggered grid.

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/input/input_pages.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/list/selectable_card_list.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/popup/common_popup.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/sheet/sheets.h"
#include "widgets/staggered/grid.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/open_container.h"
#include "widgets/transition/transition_boxes.h"

namespace {

// Fills pages with the app's widgets, using sample values and callbacks that do nothing, and
// registers them with sizes, prepare steps and settling times. Several pages share one builder and
// differ only in what happens after it. The prepare steps find their widgets by type or object
// name below the page, or in the frame of the navigator's top route once a popup or dialog is
// open. Where one step depends on another, the frame clock is pumped between them so the first has
// time to take effect. Texts are read from the current localization when a page is built, which
// lets one builder serve each language.
QWidget* column(const std::vector<QWidget*>& items, int margin = 0, int spacing = 0) {
  auto* page = new QWidget();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  for (QWidget* item : items) layout->addWidget(item);
  // Takes up the spare height, so the items stay together at the top instead of being spread over
  // the page.
  layout->addStretch(1);
  return page;
}

QLabel* cardText(const QString& text) {
  auto* label = new ThemedLabel(text, {.role = TextRole::bodyMedium, .color = nullptr});
  label->setContentsMargins(16, 16, 16, 16);
  // The label covers the card; without this it would be the label, not the card, that the mouse
  // meets.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// The first four cards go through the pairs of plain or filled and unselected or selected. The
// last argument of GridItem is the number of columns taken, out of the grid's 2: cards with 1
// stand in pairs, while the traffic card, the swatches and the buttons take a full row.
QWidget* cardsPage() {
  const auto l10n = AppLocalizations::current();
  auto* grid = new Grid(2, 12, 12);
  grid->addItem(new GridItem(new CommonCard(cardText(l10n.systemProxy()), {.onPressed = [] {}}), 1));
  grid->addItem(new GridItem(
      new CommonCard(cardText(l10n.tun()), {.selected = true, .onPressed = [] {}}), 1));
  grid->addItem(new GridItem(
      new CommonCard(cardText(l10n.outboundMode()), {.type = CommonCardType::filled, .onPressed = [] {}}), 1));
  grid->addItem(new GridItem(new CommonCard(cardText(l10n.networkDetection()),
                                            {.type = CommonCardType::filled, .selected = true, .onPressed = [] {}}),
                             1));
  grid->addItem(new GridItem(
      new CommonCard(cardText(l10n.trafficUsage()),
                     {.onPressed = [] {}, .info = Info{l10n.trafficUsage(), QStringLiteral("data_usage")}}),
      2));
  grid->addItem(new GridItem(new SettingInfoCard({l10n.layout(), QStringLiteral("view_list")}, true, [] {}), 1));
  grid->addItem(new GridItem(new SettingTextCard(l10n.tight(), false, [] {}), 1));
  // A grid item holds one widget, so the three swatches share a plain container. They show a box
  // without a colour, a selected one and an unselected one.
  auto* swatches = new QWidget();
  auto* row = new QHBoxLayout(swatches);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new ColorSchemeBox(std::nullopt, false, [] {}));
  row->addWidget(new ColorSchemeBox(QColor(0xFF795548), true, [] {}));
  row->addWidget(new ColorSchemeBox(QColor(0xFF4CAF50), false, [] {}));
  row->addStretch(1);
  grid->addItem(new GridItem(swatches, 2));
  auto* buttons = new QWidget();
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addWidget(commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete"))));
  buttonRow->addWidget(commonMinFilledButtonTheme(new FilledButton(l10n.selectAll(), FilledButton::Style::filled)));
  buttonRow->addWidget(commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal)));
  buttonRow->addStretch(1);
  grid->addItem(new GridItem(buttons, 2));
  return column({grid}, 16);
}

QWidget* rowsPage() {
  const auto l10n = AppLocalizations::current();
  std::vector<QWidget*> rows;
  // Each row has a different delegate: a switch, a text input, a choice of options and a page to
  // open. The options row marks index 1 of {"debug", "info"}, which agrees with its subtitle
  // "info".
  const auto section = generateSection(
      {new ListItem({.leading = new IconWidget(QStringLiteral("lan"), 24),
                     .title = ListItem::text(l10n.allowLan()),
                     .subtitle = ListItem::subtitleText(l10n.allowLanDesc()),
                     .delegate = SwitchDelegate{true, [](bool) {}}}),
       new ListItem({.leading = new IconWidget(QStringLiteral("network_ping"), 24),
                     .title = ListItem::text(l10n.mixedPort()),
                     .trailing = ListItem::subtitleText(QStringLiteral("7890")),
                     .delegate = InputDelegate{.title = l10n.mixedPort(), .value = QStringLiteral("7890")}}),
       new ListItem({.leading = new IconWidget(QStringLiteral("feedback"), 24),
                     .title = ListItem::text(l10n.logLevel()),
                     .subtitle = ListItem::subtitleText(QStringLiteral("info")),
                     .delegate = OptionsDelegateErased{.title = l10n.logLevel(), .texts = {"debug", "info"}, .current = 1}}),
       new ListItem({.leading = new IconWidget(QStringLiteral("rule"), 24),
                     .title = ListItem::text(l10n.addedRules()),
                     .delegate = OpenDelegate{.page = [](auto) { return new QLabel(); }}})},
      l10n.options(), true);
  // generateSection() gives a list of widgets, header included, that goes straight into the rows;
  // generateSectionV2() below gives one widget, which is why that one is wrapped in a column with
  // a margin.
  rows.insert(rows.end(), section.begin(), section.end());
  // The group's value 1 matches the RadioDelegate value of the second row, so the dark theme is
  // the one shown as chosen.
  auto* group = new RadioGroupBox(1, [](const QVariant&) {});
  // Making the layout on the group turns the radio rows into its children, inside the box that
  // holds the chosen value.
  auto* radios = new QVBoxLayout(group);
  radios->setContentsMargins(0, 0, 0, 0);
  radios->setSpacing(0);
  // The temporary vector lives until the loop ends, so the references to its pairs stay valid.
  for (const auto& [i, text] : std::vector<std::pair<int, QString>>{{0, l10n.light()}, {1, l10n.dark()}}) {
    radios->addWidget(new ListItem({.title = ListItem::text(text), .delegate = RadioDelegate{i, [] {}}}));
  }
  rows.push_back(new ListHeader(l10n.themeMode()));
  rows.push_back(group);
  auto* v2 = generateSectionV2(
      {new ListItem({.title = ListItem::text(l10n.tcpConcurrent()), .delegate = SwitchDelegate{true, [](bool) {}}}),
       new ListItem({.title = ListItem::text(l10n.unifiedDelay()), .delegate = SwitchDelegate{false, [](bool) {}}})},
      l10n.network());
  rows.push_back(column({v2}, 16));
  rows.push_back(new CommonSelectedListItem(true, ListItem::text(QStringLiteral("script.js")), [] {}, [] {}));
  rows.push_back(new CommonSelectedListItem(false, ListItem::text(QStringLiteral("override.js")), [] {}, [] {}));
  return generateListView(rows);
}

QWidget* popupPage() {
  const auto l10n = AppLocalizations::current();
  auto* page = new QWidget();
  // The box gets two functions: the first makes the target button and is handed `open`, the second
  // makes the menu. A click on the button calls `open` with an offset of 20 px downwards.
  auto* box = new CommonPopupBox(
      [](CommonPopupBox::Open open) {
        auto* button = new IconButton(Icons::more);
        QObject::connect(button, &QAbstractButton::clicked, [open] { open(QPoint(0, 20)); });
        return button;
      },
      [l10n] {
        // Built when the popup opens, after popupPage() has returned; this is why the texts are
        // captured by value. The entries cover an icon, a submenu, a missing action and the danger
        // style.
        return new CommonPopupMenu({
            {.label = l10n.edit(), .onPressed = [] {}, .icon = QStringLiteral("edit")},
            {.label = l10n.more(), .icon = QStringLiteral("more_horiz"),
             .subItems = {{.label = l10n.copy(), .onPressed = [] {}}, {.label = l10n.exportFile(), .onPressed = [] {}}}},
            {.label = l10n.sync(), .icon = QStringLiteral("sync")},
            {.label = l10n.delete_(), .onPressed = [] {}, .icon = QStringLiteral("delete"), .danger = true},
        });
      },
      page);
  box->setObjectName(QStringLiteral("more"));
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(0, 8, 8, 0);
  // Pushes the button to the right edge; together with the top alignment below it this keeps it in
  // the corner.
  layout->addStretch(1);
  layout->addWidget(box, 0, Qt::AlignTop);
  return page;
}

// Goes through a real click on the target, so the button's own connection opens the menu. The
// popup may need some frames afterwards, which the caller has to pump before using the menu.
void openPopup(Navigator&, QWidget* page) {
  auto* box = page->findChild<CommonPopupBox*>();
  QTest::mouseClick(box->target(), Qt::LeftButton);
}

QWidget* sheetBody() {
  const auto l10n = AppLocalizations::current();
  return generateListView(generateSection({new ListItem({.title = ListItem::text(l10n.layout()),
                                                         .delegate = SwitchDelegate{false, [](bool) {}}}),
                                           new ListItem({.title = ListItem::text(l10n.sort()),
                                                         .delegate = SwitchDelegate{true, [](bool) {}}})},
                                          l10n.settings(), true));
}

// Serves both sheet pages: the window is 860 px wide in one and 400 px in the other, and the
// builder passes on whichever SheetType it is called with.
void openSheet(Navigator&, QWidget* page) {
  SheetBuilder builder = [](SheetType type) {
    // Reads the texts and makes the body inside the builder, so nothing from openSheet()'s frame
    // is needed when it is called.
    return new AdaptiveSheetScaffold(type, sheetBody(), AppLocalizations::current().proxies());
  };
  // The task is not awaited: it would finish only with the sheet's result, while the picture needs
  // the sheet still open. The attribute keeps the compiler from warning about the unused variable.
  [[maybe_unused]] auto task = showSheet<bool>(page, std::move(builder));
}

// Something plain to open sheets and dialogs over; it is also the widget their show functions are
// called with.
QWidget* backdrop() {
  const auto l10n = AppLocalizations::current();
  auto* text = new ThemedLabel(l10n.proxyGroup(), {.role = TextRole::bodyMedium});
  text->setContentsMargins(16, 16, 16, 16);
  return new CommonScaffold({.title = l10n.proxies(), .body = column({text}, 16)});
}

QStringList sampleRules() {
  QStringList rules;
  for (int i = 0; i < 60; ++i) rules << QStringLiteral("DOMAIN-SUFFIX,site%1.example,DIRECT").arg(i);
  // Goes in between site0 and site1, which makes 61 rules. The add dialog page enters this same
  // text again to meet a duplicate, so the two strings have to stay equal.
  rules.insert(1, QStringLiteral("GEOIP,CN,DIRECT"));
  return rules;
}

// Seven illustrations in four columns give rows of four and three. With a height of 260 each, a
// gap of 8 and margins of 8 that is 2 * 260 + 8 + 16 = 544 px, which fits the page's 620.
QWidget* emptyPage() {
  auto* grid = new Grid(4, 8, 8);
  const auto l10n = AppLocalizations::current();
  for (auto kind : {EmptyIllustration::log, EmptyIllustration::proxy, EmptyIllustration::data, EmptyIllustration::profile,
                    EmptyIllustration::script, EmptyIllustration::rule, EmptyIllustration::connection}) {
    auto* status = new NullStatus(l10n.noData(), kind);
    status->setMinimumHeight(260);
    grid->addItem(new GridItem(status, 1, std::nullopt));
  }
  return column({grid}, 8);
}

// A coloured tile with its name, for the grid page.
class Tile final : public QWidget {
 public:
  Tile(QString text, int role) : text_(std::move(text)), role_(role) {}
  // The height grows with the role, so tiles that take their own height differ: role 4 asks for 60
  // + 80 = 140 px and role 7 for 200 px.
  QSize sizeHint() const override { return {80, 60 + 20 * role_}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ColorScheme& s = theme().scheme();
    const QColor colors[] = {s.primaryContainer, s.secondaryContainer, s.tertiaryContainer, s.surfaceContainerHighest};
    // Roles beyond the four colours start over: role 7 takes index 3, the highest surface
    // container. The role must not be negative, since the remainder would then be negative too.
    painter.fillRect(rect(), colors[role_ % 4]);
    painter.setPen(s.onSurface);
    painter.setFont(theme().font(TextRole::labelLarge));
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  int role_;
};

QWidget* gridPage() {
  auto* grid = new Grid(8, 16, 16);
  // `cross` is the number of columns taken out of 8, `main` the number of rows; an empty `main`
  // leaves the height to the tile. A 4×1 beside a 4×2 makes the columns uneven, so the next tiles
  // show how gaps are filled.
  const struct {
    int cross;
    std::optional<int> main;
  } items[] = {{8, 1}, {4, 1}, {4, 2}, {4, 1}, {4, std::nullopt}, {2, 1}, {2, 1}, {8, std::nullopt}};
  int i = 0;
  for (const auto& item : items) {
    // Labels a tile with its cells, such as "4×2", or "8×auto" when no row count is given.
    const QString name = QStringLiteral("%1×%2").arg(item.cross).arg(item.main ? QString::number(*item.main) : "auto");
    // The running index becomes the tile's role, which decides both its colour and the height it
    // asks for.
    grid->addItem(new GridItem(new Tile(name, i++), item.cross, item.main));
  }
  return column({grid}, 16);
}

// The ordinary section above stays outside the mask, so the picture shows enabled and masked rows
// next to each other.
QWidget* maskPage() {
  const auto l10n = AppLocalizations::current();
  auto* content = column(generateSection(
      {new ListItem({.title = ListItem::text(l10n.tun()), .delegate = SwitchDelegate{true, [](bool) {}}}),
       new ListItem({.title = ListItem::text(l10n.stackMode()), .subtitle = ListItem::subtitleText(l10n.mixedPort())})},
      l10n.options(), true));
  auto* enabled = column(generateSection(
      {new ListItem({.title = ListItem::text(l10n.systemProxy()), .delegate = SwitchDelegate{true, [](bool) {}}})},
      l10n.system(), true));
  return column({enabled, new DisabledMask(new ActivateBox(content, false), true)});
}

// Gives each switching box its first child under the number 1; switchMidway() then puts in another
// child under the number 2. The last box is an entrance rather than a switch and gets its card in
// the constructor.
QWidget* transitionsPage() {
  const auto l10n = AppLocalizations::current();
  auto* through = new FadeThroughBox();
  through->setChild(new QLabel(QStringLiteral("120 ms")), 1);
  auto* scale = new FadeScaleBox();
  scale->setChild(new IconButton(Icons::add), 1);
  auto* rotate = new FadeRotationScaleBox();
  rotate->setChild(new IconButton(Icons::close), 1);
  auto* enter = new FadeScaleEnterBox(new CommonCard(cardText(l10n.dashboard()), {.onPressed = [] {}}));
  enter->setMinimumHeight(60);
  auto* page = column({through, scale, rotate, enter}, 16, 12);
  page->setObjectName(QStringLiteral("transitions"));
  return page;
}

void switchMidway(Navigator&, QWidget* page) {
  // The list is taken before any child is replaced, so what setChild() adds or removes does not
  // disturb the loop.
  const auto boxes = page->findChildren<SwitcherBox*>();
  for (auto* box : boxes) {
    // qobject_cast gives null for a box of another kind, so at most the matching branches run and
    // an unknown kind of box is left as it is.
    if (auto* through = qobject_cast<FadeThroughBox*>(box)) through->setChild(new QLabel(QStringLiteral("85 ms")), 2);
    if (auto* s = qobject_cast<FadeScaleBox*>(box)) s->setChild(new IconButton(Icons::search), 2);
    if (auto* r = qobject_cast<FadeRotationScaleBox*>(box)) r->setChild(new IconButton(Icons::expandMore), 2);
  }
  // Stops 180 ms into the change; the page's settleMs of 0 adds nothing to it.
  frameClock().pump(180);
}

QWidget* containerPage() {
  const auto l10n = AppLocalizations::current();
  auto* row = new ListItem({.leading = new IconWidget(QStringLiteral("rule"), 24),
                            .title = ListItem::text(l10n.addedRules()),
                            .delegate = OpenDelegate{.page = [](auto) {
                              return new ListInputPage(AppLocalizations::current().addedRules(), sampleRules());
                            }}});
  // The page has a second ListItem, the tools row; the name makes sure that openContainer() gets
  // this one.
  row->setObjectName(QStringLiteral("openRow"));
  return column(generateSection({new ListItem({.title = ListItem::text(l10n.tools())}), row}, l10n.settings(), true));
}

void openContainer(Navigator&, QWidget* page) {
  auto* row = page->findChild<ListItem*>(QStringLiteral("openRow"));
  row->tap();
  // Serves two pages: with settleMs 0 the picture is taken 140 ms into the opening, with the
  // default 1000 ms more are stepped and the page has time to open fully.
  frameClock().pump(140);
}

// A long painted card list: every third row selected, monospace rows, and a
// row lifted for reordering with another hovered.
QWidget* cardListPage() {
  // Static because the list asks for its rows through functions long after cardListPage() has
  // returned. They are made once and shared by each later build of the page.
  static const QStringList rows = [] {
    QStringList out;
    const QStringList kinds{QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT"),
                            QStringLiteral("DOMAIN-KEYWORD,tracker,REJECT"),
                            QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"),
                            QStringLiteral("GEOIP,CN,Proxy"),
                            QStringLiteral("PROCESS-NAME,a-very-long-process-name-that-is-cut-with-an-ellipsis.exe,DIRECT")};
    // Repeats the five samples in turn, so row 7 shows kinds[2], the IP-CIDR rule.
    for (int i = 0; i < 2000; ++i) out.push_back(kinds[i % kinds.size()]);
    return out;
  }();
  // The list pulls count, text and selection by index and is given no copy of the rows. Rows 0, 3,
  // 6 and so on count as selected.
  auto* list = new SelectableCardList(
      {.count = [] { return static_cast<int>(rows.size()); },
       .text = [](int i) { return rows[i]; },
       .selected = [](int i) { return i % 3 == 0; }},
      {.onSelected = [](int) {}, .onPressed = [](int) {}, .onReorder = [](int, int) {}},
      {.monospace = true, .paddingTop = 8, .paddingBottom = 8});
  list->setObjectName(QStringLiteral("cardList"));
  return new CommonScrollView(list);
}

// The order of the events matters: hover first, then press, hold, and move. The hover comes
// without a button because a move with one held would belong to the drag.
void liftCardListRow(Navigator&, QWidget* page) {
  auto* list = page->findChild<SelectableCardList*>(QStringLiteral("cardList"));
  if (!list) return;
  // Events sent to the list alone: the shared pointer stays where it was, so no later page shows a hover.
  auto send = [list](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(list->mapToGlobal(pos)), Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(list, &event);
  };
  // Row 1 is not among the selected ones, as 1 % 3 is not 0. Its centre is taken before anything
  // moves and serves as the start of the drag.
  const QPoint second = list->rowRect(1).center();
  send(QEvent::MouseMove, list->rowRect(4).center(), Qt::NoButton);
  send(QEvent::MouseButtonPress, second, Qt::LeftButton);
  // Holds 50 ms longer than a long press takes, which is what lifts the row. A move sent before
  // this would come while the press is still a short one.
  frameClock().advance(static_cast<double>(metrics::kLongPress.count()) + 50);
  // Moves down by one row and a third: with a row height of 60 that would be 60 + 20 = 80 px.
  // There is no release, so the row stays lifted for the picture.
  send(QEvent::MouseMove, second + QPoint(0, list->rowHeight() + list->rowHeight() / 3), Qt::LeftButton);
}

const GalleryRegistration kPages{{
    {.name = QStringLiteral("parts-cards"), .size = {420, 520}, .build = cardsPage},
    {.name = QStringLiteral("parts-rows"), .size = {420, 760}, .build = rowsPage},
    {.name = QStringLiteral("parts-popup"), .size = {420, 360}, .build = popupPage, .prepare = openPopup},
    {.name = QStringLiteral("parts-popup-sub"),
     .size = {420, 360},
     .build = popupPage,
     .prepare =
         [](Navigator& navigator, QWidget* page) {
           openPopup(navigator, page);
           // Gives the popup time to open before its menu is looked up.
           frameClock().pump(300);
           // The popup is a route of its own, so its menu is found in the top route's frame and
           // not below `page`.
           auto* menu = navigator.topRoute()->frame()->findChild<CommonPopupMenu*>();
           // Shows the submenu directly instead of clicking the entry; its two items repeat those
           // that popupPage() gives to "more".
           menu->items()->showSubMenu(
               {.label = AppLocalizations::current().more(),
                .subItems = {{.label = AppLocalizations::current().copy(), .onPressed = [] {}},
                             {.label = AppLocalizations::current().exportFile(), .onPressed = [] {}}}});
         }},
    {.name = QStringLiteral("parts-side-sheet"), .size = {860, 480}, .build = backdrop, .prepare = openSheet},
    {.name = QStringLiteral("parts-bottom-sheet"), .size = {400, 640}, .build = backdrop, .prepare = openSheet},
    {.name = QStringLiteral("parts-list-page"),
     .size = {420, 560},
     .build = [] { return new ListInputPage(AppLocalizations::current().addedRules(), sampleRules()); }},
    {.name = QStringLiteral("parts-list-page-selecting"),
     .size = {420, 560},
     .build = [] { return new ListInputPage(AppLocalizations::current().addedRules(), sampleRules()); },
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* input = page->findChild<ListInputPage*>();
           // findChild() searches only below `page` and does not consider `page` itself. The
           // fallback takes the first widget of its layout; a widget of another type gives null,
           // and the step then ends without selecting.
           if (!input) input = qobject_cast<ListInputPage*>(page->layout()->itemAt(0)->widget());
           if (!input) return;
           // Selects by the entry's id, not by its position. These are the second and third
           // entries, so the picture has unselected rows above and below them.
           input->handleSelected(input->model().entries()[1].id);
           input->handleSelected(input->model().entries()[2].id);
         }},
    {.name = QStringLiteral("parts-map-page"),
     .size = {420, 420},
     .build =
         [] {
           return new MapInputPage(AppLocalizations::current().hostsDesc(),
                                   {{"localhost", "127.0.0.1"}, {"router.lan", "192.168.1.1"}, {"nas.lan", "10.0.0.2"}});
         }},
    {.name = QStringLiteral("parts-empty-page"),
     .size = {420, 420},
     .build = [] { return new ListInputPage(AppLocalizations::current().addedRules(), {}); }},
    {.name = QStringLiteral("parts-add-dialog-error"),
     .size = {420, 520},
     .build = [] { return new ListInputPage(AppLocalizations::current().addedRules(), sampleRules()); },
     .prepare =
         [](Navigator& navigator, QWidget* page) {
           auto* input = page->findChild<FilledButton*>();
           Q_UNUSED(input);
           for (auto* button : page->findChildren<FilledButton*>()) {
             // Hidden buttons are passed over, so only what a user could press gets a click.
             if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
           }
           frameClock().pump(300);
           // The dialog lies in the top route, not in the page. If none opened, the check leaves
           // the page as it is.
           if (auto* dialog = navigator.topRoute()->frame()->findChild<AddDialog*>()) {
             // Already in sampleRules(), so submit() is given a duplicate.
             dialog->valueField()->setText(QStringLiteral("GEOIP,CN,DIRECT"));
             dialog->submit();
           }
         }},
    {.name = QStringLiteral("parts-input-dialog"),
     .size = {420, 420},
     .build = backdrop,
     .prepare =
         [](Navigator&, QWidget* page) {
           const auto l10n = AppLocalizations::current();
           // The reset value has a trailing space, so it is not equal to the value although both
           // look the same.
           InputDialog::Options options{.title = l10n.mixedPort(), .value = QStringLiteral("7890"),
                                        .suffixText = QStringLiteral("port"), .resetValue = QStringLiteral("7890 ")};
           // Not awaited, as the dialog has to be open when the step returns.
           [[maybe_unused]] auto task = showInputDialog(page, std::move(options));
         }},
    {.name = QStringLiteral("parts-options-dialog"),
     .size = {420, 420},
     .build = backdrop,
     .prepare =
         [](Navigator&, QWidget* page) {
           const auto l10n = AppLocalizations::current();
           QStringList texts{l10n.rule(), l10n.system(), l10n.none(), l10n.standard()};
           // The last argument is the index of the current option: 1 is the text for "system".
           [[maybe_unused]] auto task = showOptionsDialog(page, l10n.logLevel(), texts, 1);
         }},
    {.name = QStringLiteral("parts-empty-states"), .size = {860, 620}, .build = emptyPage},
    {.name = QStringLiteral("parts-grid"), .size = {600, 680}, .build = gridPage},
    {.name = QStringLiteral("parts-disabled-mask"), .size = {420, 300}, .build = maskPage},
    {.name = QStringLiteral("parts-transitions-mid"),
     .size = {320, 300},
     .build = transitionsPage,
     .prepare = switchMidway,
     .settleMs = 0},
    {.name = QStringLiteral("parts-container-mid"),
     .size = {400, 500},
     .build = containerPage,
     .prepare = openContainer,
     .settleMs = 0},
    {.name = QStringLiteral("parts-container-open"), .size = {400, 500}, .build = containerPage, .prepare = openContainer},
    {.name = QStringLiteral("parts-card-list"), .size = {420, 420}, .build = cardListPage},
    {.name = QStringLiteral("parts-card-list-lifted"), .size = {420, 420}, .build = cardListPage,
     .prepare = liftCardListRow},
}};

}  // namespace
