// Gallery pages of the widget library's foundation.

#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/structure.h"
#include "widgets/effects/press_effects.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/image_cache.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// With `variant` set the label takes `onSurfaceVariant` instead of `onSurface`. The colour is
// passed as a pointer to a scheme member, not as a fixed value, so it names a role and not one
// theme's shade. Word wrap lets long text grow downwards instead of widening the page.
QLabel* text(const QString& value, TextRole role, bool variant = false) {
  auto* label =
      new ThemedLabel(value, {.role = role, .color = variant ? &ColorScheme::onSurfaceVariant : &ColorScheme::onSurface});
  label->setWordWrap(true);
  return label;
}

// Plots the named curves, overshoot included.
class CurvePlot final : public QWidget {
 public:
  CurvePlot() { setMinimumSize(360, 520); }

 protected:
  // Samples each curve at 101 points and joins them with straight lines, one framed cell per
  // curve, with colours and font read from the theme at every paint.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme().scheme().surface);
    // The twelve entries fill the 3 by 4 grid exactly. A thirteenth would land in a fifth row,
    // below the widget's bottom edge, unless the 4.0 in `cellH` changes too.
    const std::vector<std::pair<QString, const Curve*>> curves{
        {"ease", &Curves::ease},
        {"easeIn", &Curves::easeIn},
        {"easeOut", &Curves::easeOut},
        {"easeInOut", &Curves::easeInOut},
        {"easeOutBack", &Curves::easeOutBack},
        {"easeInBack", &Curves::easeInBack},
        {"easeInOutBack", &Curves::easeInOutBack},
        {"fastOutSlowIn", &Curves::fastOutSlowIn},
        {"legacyDecelerate", &Curves::legacyDecelerate},
        {"standardDecelerate", &Curves::standardDecelerate},
        {"emphasizedAccelerate", &Curves::emphasizedAccelerate},
        {"linear", &Curves::linear},
    };
    const int columns = 3;
    const double cellW = width() / static_cast<double>(columns);
    const double cellH = height() / 4.0;
    for (size_t i = 0; i < curves.size(); ++i) {
      // Integer division gives the row and the remainder the column: entry 7, `fastOutSlowIn`,
      // goes to column 1 of row 2, counted from zero.
      const QRectF cell(cellW * (i % columns), cellH * (i / columns), cellW, cellH);
      // The larger top inset leaves room for the caption and for curves that rise above 1. At 420
      // by 560 a cell is 140 by 140, which leaves a plot of 116 by 96.
      const QRectF plot = cell.adjusted(12, 28, -12, -16);
      painter.setPen(QPen(theme().scheme().outlineVariant, 1));
      painter.drawRect(plot);
      QPainterPath path;
      for (int s = 0; s <= 100; ++s) {
        const double t = s / 100.0;
        // Widget y grows downwards, so the value is subtracted from the bottom edge. Nothing is
        // clamped: in a plot 96 high, a value of 1.1 is drawn 9.6 above the frame, and a negative
        // value falls below it.
        const QPointF p(plot.left() + t * plot.width(), plot.bottom() - curves[i].second->transform(t) * plot.height());
        // The first sample has to move the path, since a new path starts at (0, 0) and would
        // otherwise draw a stray line from the widget's corner.
        if (s == 0) path.moveTo(p); else path.lineTo(p);
      }
      painter.setPen(QPen(theme().scheme().primary, 2));
      painter.drawPath(path);
      painter.setFont(theme().font(TextRole::labelSmall));
      painter.setPen(theme().scheme().onSurface);
      painter.drawText(cell.adjusted(12, 6, 0, 0), curves[i].first);
    }
  }
};

// Draws a small disc and encodes it in memory as a PNG data URL, so the icon page has a decodable
// picture without needing a file or the network.
QString tinyPngDataUrl() {
  QImage image(16, 16, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels, so the area around the disc must be cleared before
  // painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xE9, 0x1E, 0x63));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(1, 1, 14, 14));
  // Painting has to finish before the image is read for saving.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Builds the page that most of the scaffold and dialog entries below start from; their `prepare`
// steps then search, push a route or open a dialog on it.
QWidget* scaffoldPage() {
  const auto l10n = AppLocalizations::current();
  auto* body = new QWidget();
  Column{
      Margins{16},
      Spacing{12},
      text(l10n.connections(), TextRole::titleMedium),
      new EmojiText(QStringLiteral("🇯🇵 Tokyo 01 · 东京 ✈️ 👍🏽")),
      new SubscriptionInfoView(SubscriptionInfo{.upload = 3LL << 30, .download = 9LL << 30, .total = 50LL << 30,
                                                .expire = 1798761600}),
      new SubscriptionInfoView(SubscriptionInfo{.upload = 1 << 20, .download = 1 << 20, .total = 100 << 20}),
      text(l10n.search() + QStringLiteral(": ") + l10n.noData(), TextRole::bodyMedium, true),
      Stretch{},
  }.attachTo(body);
  // Being static, the callback is created once and every build of this page passes the same one.
  // It ignores the query, so a search leaves the body unchanged.
  static SharedFunction<void(const QString&)> onSearch([](const QString&) {});
  auto* scaffold = new CommonScaffold({
      .title = l10n.connections(),
      .body = body,
      .actions = {new IconButton(Icons::more)},
      .floatingButton = new FloatingActionButton(Icons::add),
      .searchState = AppBarSearchState{.onSearch = onSearch, .autoAddSearch = true},
  });
  // The three keywords cover a file name, an upper-case word and Chinese text.
  scaffold->addKeyword(QStringLiteral("chrome.exe"));
  scaffold->addKeyword(QStringLiteral("DIRECT"));
  scaffold->addKeyword(QStringLiteral("代理"));
  return scaffold;
}

// A page with little content, used as the route pushed over the scaffold page and as the ground
// under the tall dialog.
QWidget* plainPage(const QString& title) {
  return new BaseScaffold(title, {new IconButton(Icons::add)},
                          text(AppLocalizations::current().noData(), TextRole::bodyLarge, true));
}

QWidget* iconsPage() {
  auto* page = new QWidget();
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(12);
  int row = 0;
  // Captures `row` by reference, so each call fills the next grid row and callers need not number
  // them. After the last call `row` is the first free row, which the stretch below relies on.
  const auto add = [&](const QString& caption, QWidget* widget) {
    grid->addWidget(text(caption, TextRole::labelMedium, true), row, 0);
    grid->addWidget(widget, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    ++row;
  };
  // Shows three kinds of icon source: an empty one, a PNG that decodes, and a data URL whose
  // payload is not Base64, as "@" is outside that alphabet.
  auto* icons = new QWidget();
  Row{Spacing{8}, new CommonTargetIcon(QString(), 32), new CommonTargetIcon(tinyPngDataUrl(), 32),
      new CommonTargetIcon(QStringLiteral("data:image/png;base64,@@@"), 32), Stretch{}}
      .attachTo(icons);
  add(QStringLiteral("CommonTargetIcon"), icons);
  auto* buttons = new QWidget();
  Row{Spacing{4}, new IconButton(Icons::search), new IconButton(Icons::arrowBack), new IconButton(Icons::close),
      new IconButton(Icons::more), Stretch{}}
      .attachTo(buttons);
  add(QStringLiteral("IconButton"), buttons);
  auto* chips = new QWidget();
  auto* avatarChip = new CommonChip(AppLocalizations::current().add(), ChipType::action, [] {});
  avatarChip->setAvatar(Icons::add);
  Row{Spacing{8}, avatarChip, new CommonChip(QStringLiteral("DIRECT"), ChipType::delete_, [] {}), Stretch{}}
      .attachTo(chips);
  add(QStringLiteral("CommonChip"), chips);
  auto* expand = new QWidget();
  Row{Spacing{8}, new CommonExpandIcon(false), new CommonExpandIcon(true), Stretch{}}.attachTo(expand);
  add(QStringLiteral("CommonExpandIcon"), expand);
  auto* cut = new TooltipText(QStringLiteral("A long proxy group name that is cut · 很长的代理组名称"));
  // The width is fixed below what the text needs, so that the label has to cut it.
  cut->setFixedWidth(160);
  add(QStringLiteral("TooltipText"), cut);
  add(QStringLiteral("EmojiText"), new EmojiText(QStringLiteral("🇭🇰 香港 02 ⚡ 1️⃣ 👨‍👩‍👧")));
  auto* loading = new CommonCircleLoading();
  loading->setFixedSize(48, 48);
  add(QStringLiteral("CommonCircleLoading"), loading);
  // The empty row after the last one takes the spare height, which keeps the captioned rows
  // together at the top.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
  return page;
}

// A hold on the detector, left held.
void holdPress(Navigator&, QWidget* page) {
  if (auto* detector = page->findChild<EffectGestureDetector*>()) {
    // Only a press is sent, with no release, so the detector stays in its held state. The event
    // goes to the host's child, the widget the detector wraps.
    QTest::mousePress(detector->host()->child(), Qt::LeftButton);
    // Runs the frame clock on by hand so that the hold has time to take effect before the page is
    // shown.
    frameClock().pump(600);
  }
}

QWidget* pressPage() {
  auto* page = new QWidget();
  const auto swatch = [](QColor ColorScheme::*color, const QString& caption) {
    auto* box = new ThemedLabel(caption, {.role = TextRole::bodyMedium, .color = &ColorScheme::onPrimaryContainer});
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(120, 80);
    box->setAutoFillBackground(true);
    // The background comes from a palette, which keeps the colour it was given, so it has to be
    // set again from the current scheme when the theme changes.
    onThemeChanged(box, [box, color] {
      QPalette p = box->palette();
      p.setColor(QPalette::Window, theme().scheme().*color);
      box->setPalette(p);
    });
    return box;
  };
  auto* held = new EffectGestureDetector(swatch(&ColorScheme::primaryContainer, QStringLiteral("0.95")), [] {});
  held->setFixedSize(120, 80);
  auto* lifted = new SnapshotHost(swatch(&ColorScheme::secondaryContainer, QStringLiteral("1.02")));
  lifted->setFixedSize(120, 80);
  // The transform is set directly, so the lifted look appears without any gesture, next to the
  // swatch that `holdPress` presses.
  lifted->setTransform(commonProxyDecorator(1));
  Row{Margins{24}, Spacing{24}, held, lifted, Stretch{}}.attachTo(page);
  return page;
}

// A log-like list kept at its end, with the client's scroll bar and a floating button.
QWidget* structurePage() {
  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(16, 8, 16, 8);
  for (int i = 1; i <= 40; ++i) {
    // `arg` replaces both `%1` marks with the same number, and even lines take the variant colour,
    // so neighbouring rows can be told apart.
    rows->addWidget(text(QStringLiteral("[APP] line %1 · 日志 %1").arg(i), TextRole::bodyMedium, i % 2 == 0));
  }
  auto* area = new QScrollArea();
  area->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the viewport's width, which the wrapping labels need.
  area->setWidgetResizable(true);
  area->setWidget(list);
  // This must come after `setWidget`, which switches the list's background fill on. With the list
  // and the viewport both unfilled, the scaffold's surface shows through.
  list->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  area->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, area, true, true));
  // Starts with the flag off; the "structure" entry turns it on through `rebuild` once the page
  // exists.
  auto* box = new ScrollToEndBox(area, false, [] {});
  auto* page = new FloatLayout(new FloatWrapper(new FloatingActionButton(Icons::add)), box);
  return new BaseScaffold(AppLocalizations::current().logs(), {}, page);
}

// In each entry `build` makes the page and `prepare`, where given, brings it into the state to
// show. Entries that stop part-way through an animation pump the frame clock themselves and set
// `settleMs` to 0, so that no further settling finishes the motion.
const GalleryRegistration kPages{{
    {.name = QStringLiteral("scaffold"), .size = {400, 560}, .build = scaffoldPage},
    {.name = QStringLiteral("scaffold-search"),
     .size = {400, 560},
     .build = scaffoldPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* scaffold = page->findChild<CommonScaffold*>();
           // The search is opened through its button before any typing, as a user would do it, and
           // the text then arrives as separate key events.
           QTest::mouseClick(scaffold->searchButton(), Qt::LeftButton);
           QTest::keyClicks(scaffold->searchField(), QStringLiteral("tokyo"));
         }},
    {.name = QStringLiteral("scaffold-pushed"),
     .size = {400, 300},
     .build = scaffoldPage,
     .prepare =
         [](Navigator& navigator, QWidget*) {
           navigator.pushRoute(plainPage(AppLocalizations::current().logs()), PageTransition::sharedAxisHorizontal);
         }},
    {.name = QStringLiteral("page-transition-mid"),
     .size = {400, 300},
     .build = scaffoldPage,
     .prepare =
         [](Navigator& navigator, QWidget*) {
           navigator.pushRoute(plainPage(AppLocalizations::current().logs()), PageTransition::sharedAxisHorizontal);
           // Advances the transition only part of the way, so both pages are in view;
           // "scaffold-pushed" makes the same push without stopping it.
           frameClock().pump(150);
         },
     .settleMs = 0},
    {.name = QStringLiteral("dialog-message"),
     .size = {400, 560},
     .build = scaffoldPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           const auto l10n = AppLocalizations::current();
           // The task is not awaited, because it would finish only once the dialog is answered,
           // and `prepare` has to return while the dialog is still open.
           [[maybe_unused]] auto task = showMessageDialog(page, l10n.deleteTip(l10n.connections()));
         }},
    {.name = QStringLiteral("dialog-choice"),
     .size = {400, 560},
     .build = scaffoldPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           const QString reason = QStringLiteral("\"/home/user/.local/share/norvale/shared_preferences.json\"");
           [[maybe_unused]] auto task = showChoiceQuestion(
               page,
               message_text::sentence(QStringLiteral("settingsNotSavedAtExit"), {reason}),
               AppLocalizations::messageForKey(QStringLiteral("settingsNotSavedTitle")),
               AppLocalizations::messageForKey(QStringLiteral("tryAgain")),
               AppLocalizations::messageForKey(QStringLiteral("quitAnyway")));
         }},
    {.name = QStringLiteral("dialog-opening"),
     .size = {400, 560},
     .build = scaffoldPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           [[maybe_unused]] auto task = showMessageDialog(page, AppLocalizations::current().noData());
           // A short pump leaves the dialog in the middle of its opening motion.
           frameClock().pump(60);
         },
     .settleMs = 0},
    {.name = QStringLiteral("dialog-tall"),
     .size = {320, 400},
     .build = [] { return plainPage(AppLocalizations::current().tools()); },
     .prepare =
         [](Navigator&, QWidget* page) {
           QString lines;
           // Forty lines are more than a page 400 high can hold, so the dialog has to deal with
           // content taller than its room.
           for (int i = 1; i <= 40; ++i) lines += QStringLiteral("DOMAIN-SUFFIX,example%1.com,DIRECT\n").arg(i);
           // Trimming drops the last newline, which would otherwise add an empty line at the end.
           auto* content = text(lines.trimmed(), TextRole::bodyMedium, true);
           const auto l10n = AppLocalizations::current();
           auto* dialog = new CommonDialog(l10n.tip(), content, {new TextButton(l10n.cancel()), new TextButton(l10n.confirm())});
           [[maybe_unused]] auto task = showCommonDialog<bool>(page, dialog);
         }},
    {.name = QStringLiteral("icons-texts-indicators"), .size = {480, 460}, .build = iconsPage, .settleMs = 400},
    {.name = QStringLiteral("press-effects"), .size = {320, 130}, .build = pressPage, .prepare = holdPress},
    {.name = QStringLiteral("structure"),
     .size = {360, 420},
     .build = structurePage,
     .prepare =
         [](Navigator&, QWidget* page) {
           if (auto* box = page->findChild<ScrollToEndBox*>()) box->rebuild(true, true);
         }},
    {.name = QStringLiteral("curves"), .size = {420, 560}, .build = [] { return new CurvePlot(); }},
}};

}  // namespace
