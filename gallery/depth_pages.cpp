// Gallery pages of depth and states: the state layer on every pressable part
// (at rest, hovered, focused, pressed), the floating button's shadow, the
// circular progress indicator, the scrollable tab bar and scroll bars that show
// while their view scrolls.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/shadow.h"
#include "widgets/segmented/scrollable_tab_bar.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// A page on the theme's surface.
class Surface final : public QWidget {
 protected:
  // Asks the theme for its colour at each paint and keeps no copy, so after a theme switch a
  // repaint is enough to show the new surface.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), theme().scheme().surface);
  }
};

// The label covers the card's face, so it lets mouse events through; otherwise it would take the
// hovers and presses meant for the card beneath.
QLabel* cardText(const QString& value) {
  auto* label = new ThemedLabel(value, {.role = TextRole::bodyMedium, .color = nullptr});
  label->setContentsMargins(16, 12, 16, 12);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// One column per state: the same parts at rest, hovered, focused and pressed.
QWidget* statesPage() {
  const auto l10n = AppLocalizations::current();
  auto* page = new Surface();
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(12);
  // The first entry is the empty state, which the loop below recognises and leaves alone. A new
  // state needs just a line here: it gets its own column.
  const std::vector<std::pair<QString, StateLayer::State>> states{
      {QStringLiteral("rest"), StateLayer::State{}},
      {QStringLiteral("hovered"), StateLayer::hovered},
      {QStringLiteral("focused"), StateLayer::focused},
      {QStringLiteral("pressed"), StateLayer::pressed},
  };
  int column = 0;
  for (const auto& [name, state] : states) {
    grid->addWidget(galleryCaption(name), 0, column);
    auto* card = new CommonCard(cardText(l10n.systemProxy()), {.onPressed = [] {}});
    auto* filled = new CommonCard(cardText(l10n.tun()), {.type = CommonCardType::filled, .onPressed = [] {}});
    auto* icon = new IconButton(Icons::search);
    auto* chip = new CommonChip(l10n.sync(), ChipType::action, [] {});
    chip->setAvatar(QStringLiteral("sync"));
    auto* button = new FilledButton(l10n.confirm(), FilledButton::Style::filled);
    auto* text = new TextButton(l10n.cancel());
    auto* fab = new FloatingActionButton(Icons::add);
    auto* buttonBox = new QWidget();
    auto* buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(icon);
    buttonRow->addWidget(text);
    buttonRow->addStretch(1);
    auto* fabBox = new QWidget();
    auto* fabRow = new QHBoxLayout(fabBox);
    // Room for the whole shadow of a hovered button.
    fabRow->setContentsMargins(shadowMargins(metrics::kFabHoverElevation));
    fabRow->addWidget(fab);
    fabRow->addStretch(1);
    grid->addWidget(card, 1, column);
    grid->addWidget(filled, 2, column);
    grid->addWidget(buttonBox, 3, column);
    grid->addWidget(chip, 4, column, Qt::AlignLeft);
    grid->addWidget(button, 5, column, Qt::AlignLeft);
    grid->addWidget(fabBox, 6, column);
    // The states are set on the layers directly, without pointer or focus events. That is what
    // lets several columns look hovered, focused or pressed at once, though a window has one
    // pointer and one focused widget.
    if (state != StateLayer::State{}) {
      for (StateLayer* layer : {card->stateLayer(), filled->stateLayer(), icon->stateLayer(), chip->stateLayer(),
                                fab->stateLayer()}) {
        layer->set(state, true);
      }
      // These two buttons are reached through a search for the first state layer below them. The
      // result is used unchecked, so both must have created their layer by the end of their
      // constructor.
      button->findChild<StateLayer*>()->set(state, true);
      text->findChild<StateLayer*>()->set(state, true);
    }
    ++column;
  }
  // Row 7 is empty and takes the spare height, so the rows above are not pulled apart. A further
  // row of parts has to move this number on.
  grid->setRowStretch(7, 1);
  return page;
}

// The same ring in three stroke widths. Three rings of 48, two gaps of 24 and two side margins of
// 24 make 240 of the page's 260 pixels; the stretch takes the rest, so the rings stay at the left.
QWidget* progressPage() {
  auto* page = new Surface();
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(24, 24, 24, 24);
  row->setSpacing(24);
  for (const double stroke : {2.0, 4.0, 6.0}) {
    auto* indicator = new CircularProgressIndicator(stroke);
    indicator->setFixedSize(48, 48);
    row->addWidget(indicator);
  }
  row->addStretch(1);
  return page;
}

QWidget* tabsPage() {
  auto* page = new Surface();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 8, 0, 8);
  auto* bar = new ScrollableTabBar();
  // The prepare step finds the bar by this name and uses it unchecked, so the two strings must
  // stay the same.
  bar->setObjectName(QStringLiteral("tabs"));
  bar->setTabs({QStringLiteral("Proxy"), QStringLiteral("Auto"), QStringLiteral("🇯🇵 Japan"), QStringLiteral("Streaming"),
                QStringLiteral("Telegram"), QStringLiteral("Final")},
               1);
  // A press is fed back to the bar as its new index, so the page keeps no selection of its own.
  // The bar is both sender and receiver, and the connection ends with it.
  QObject::connect(bar, &ScrollableTabBar::tabPressed, bar, &ScrollableTabBar::setIndex);
  column->addWidget(bar);
  column->addStretch(1);
  return page;
}

// A long list scrolled part of the way: its bar shows while it scrolls.
QWidget* scrollingPage() {
  // Thirty rows are far more than the page's 320 pixels hold, which gives the view a range to
  // scroll through.
  auto* content = new QWidget();
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  for (int i = 1; i <= 30; ++i) {
    list->addWidget(new ListItem({.title = ListItem::text(QStringLiteral("DOMAIN-SUFFIX,example%1.com").arg(i)),
                                  .onTap = [] {}}));
  }
  auto* view = new CommonScrollView(content);
  // scrollPart looks the view up by this name; with another one it would find nothing and the
  // picture would show the list at its top.
  view->setObjectName(QStringLiteral("scrolling"));
  auto* page = new Surface();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  return page;
}

// Scrolls to a third of the range, rounded down: a maximum of 1000 gives 333. The range comes from
// the layout, so this belongs after the page has its size; with a maximum of 0 the view stays at
// the top. A name that is not found is passed over.
void scrollPart(QWidget* page, const QString& name) {
  if (auto* view = page->findChild<QAbstractScrollArea*>(name)) {
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 3);
  }
}

// The entries hold functions, since no widget may be created while statics are set up.
// switchKindOf knows "depth-dialog-scrolling" by name, so renaming it here alone would have it
// compared across text scales too.
const GalleryRegistration kPages{{
    {.name = QStringLiteral("depth-state-layers"), .size = {760, 460}, .build = statesPage},
    {.name = QStringLiteral("depth-progress"), .size = {260, 100}, .build = progressPage, .settleMs = 700},
    {.name = QStringLiteral("depth-tab-bar"),
     .size = {360, 64},
     .build = tabsPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* bar = page->findChild<ScrollableTabBar*>(QStringLiteral("tabs"));
           // The page is built with index 1 and moved to 2 here, so the picture shows the bar
           // after a change of tab. The hover goes to another key, which keeps the selected and
           // the hovered look apart.
           bar->setIndex(2);
           bar->stateLayers()->setHovered(QStringLiteral("0"));
         }},
    {.name = QStringLiteral("depth-scrolling"),
     .size = {360, 320},
     .build = scrollingPage,
     .prepare = [](Navigator&, QWidget* page) { scrollPart(page, QStringLiteral("scrolling")); },
     .settleMs = 300},
    {.name = QStringLiteral("depth-dialog-scrolling"),
     .size = {320, 400},
     .build = [] { return new Surface(); },
     .prepare =
         [](Navigator& navigator, QWidget* page) {
           // Each line ends in a line break; trimming drops the last one, so the text does not end
           // in an empty line.
           QString lines;
           for (int i = 1; i <= 40; ++i) lines += QStringLiteral("DOMAIN-SUFFIX,example%1.com,DIRECT\n").arg(i);
           auto* content = new ThemedLabel(lines.trimmed(), {.role = TextRole::bodyMedium});
           content->setWordWrap(true);
           const auto l10n = AppLocalizations::current();
           auto* dialog = new CommonDialog(l10n.tip(), content, {new TextButton(l10n.cancel()), new TextButton(l10n.confirm())});
           // The dialog's answer is not waited for: the task is kept in a variable until this
           // function returns and is not read.
           [[maybe_unused]] auto task = showCommonDialog<bool>(page, dialog);
           // Lets the opening run on before the scroll range is read. The next line takes half of
           // the maximum, and a maximum still at 0 would leave the dialog at its top.
           frameClock().pump(300);
           // This sets a pixel offset, worked out once for the text scale in use now. At another
           // scale the range would differ while the offset stayed, which is why switchKindOf
           // allows this page colour switches alone.
           dialog->scrollArea()->verticalScrollBar()->setValue(dialog->scrollArea()->verticalScrollBar()->maximum() / 2);
           Q_UNUSED(navigator);
         },
     .settleMs = 200},
}};

}  // namespace
