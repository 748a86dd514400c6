/*
 * Lays out the theme page and runs its colour section: a grid of colour swatches, a button row and
 * the dialogs for adding, deleting, resetting and choosing a scheme variant. The handlers write to
 * the theme settings cell, and a watcher on that cell either refreshes the widgets in place or
 * rebuilds the swatches. A marked colour is local state, kept outside the settings; it swaps the
 * button row to Cancel and puts a delete button on that swatch. Handlers that wait for a dialog
 * are coroutines, and they check that the item still exists before they go on.
 */
#include "views/theme/theme_view.h"

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>
#include <cmath>
#include <utility>

#include "cells/cell.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/theme_props.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/theme/theme_items.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/press_effects.h"
#include "widgets/icons/icon.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/palette/palette.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/setting/primary_color_box.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/palette_metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"
#include "base/enum_text.h"

namespace {

using screens::kSwatchActionSpacing;
using screens::kSwatchCornerInset;
using screens::kSwatchGap;
using screens::kSwatchTarget;
using screens::kSwatchesInset;
using screens::kThemeItemGap;
using screens::kThemeItemsBottom;

// Besides setting the narrowest layout, this keeps the column count above zero, which the
// divisions in sideFor, heightForWidth and place rely on.
constexpr int kMinColumns = 3;

// The order here is the order of the options in the variant dialog, and the picked index is turned
// back into a variant through this same list.
const std::vector<SchemeVariant> kVariants{SchemeVariant::tonalSpot, SchemeVariant::fidelity, SchemeVariant::monochrome,
                                           SchemeVariant::neutral,   SchemeVariant::vibrant,  SchemeVariant::expressive,
                                           SchemeVariant::content,   SchemeVariant::rainbow,  SchemeVariant::fruitSalad};

QString variantText(SchemeVariant variant) {
  // The message key is the variant's JSON text with "Scheme" appended, so a variant added to the
  // list needs a message under such a key.
  return AppLocalizations::messageForKey(enumJsonText(variant) + QStringLiteral("Scheme"));
}

bool colourDefaults(const ThemeProps& props) {
  const ThemeProps& defaults = defaultThemeProps();
  // These are the three values handleReset writes, so Reset disappears once it has run. The list
  // comparison depends on order too: a default colour deleted and added again lands at the end,
  // and Reset stays on offer.
  return props.primaryColor == PrimaryColorItem::kDefaultPrimary && props.primaryColors == defaults.primaryColors &&
         props.schemeVariant == SchemeVariant::content;
}

void themeViewUpdateTheme(const std::function<void(ThemeProps&)>& change) {
  themeSettingProvider().updateState([&change](ThemeProps props) {
    change(props);
    return props;
  });
}

QString hexText(const QColor& colour) {
  // The mask drops the alpha byte, which rgb() sets to ff, and the zero padding keeps six digits:
  // red 0, green 10, blue 255 gives "#000AFF".
  return QLatin1Char('#') + QStringLiteral("%1").arg(colour.rgb() & RGB_MASK, 6, 16, QLatin1Char('0')).toUpper();
}

// Swatches in rows of equal squares; the row count follows the width.
class SwatchGrid final : public QWidget {
 public:
  // The new items show before the old ones go, and `heir` takes the focus from
  // them first: a focus on a widget hidden would pass along the Tab chain.
  void setItems(std::vector<QWidget*> items, QWidget* heir = nullptr) {
    std::vector<QWidget*> old = std::exchange(items_, std::move(items));
    for (QWidget* item : items_) {
      // setParent leaves a widget hidden, so it has to be shown explicitly, and before the focus
      // is handed over, since a hidden widget cannot take it.
      item->setParent(this);
      item->show();
    }
    place();
    if (heir) heir->setFocus(Qt::OtherFocusReason);
    for (QWidget* gone : old) {
      gone->hide();
      // Deletion waits for the event loop because a rebuild can start inside a callback of one of
      // these very widgets, such as a press on a swatch that clears the mark.
      gone->deleteLater();
    }
    // The item count may have changed the number of rows, so the parent layout has to ask for the
    // height again.
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    const int columns = PrimaryColorItem::columnsFor(width);
    // Division rounded up: 9 items in 4 columns give (9 + 3) / 4 = 3 rows, the last one partly
    // filled.
    const int rows = (static_cast<int>(items_.size()) + columns - 1) / columns;
    const double side = PrimaryColorItem::sideFor(width);
    // There is one gap fewer than there are rows; without the zero case an empty grid would count
    // minus one gap. Rounding up keeps the last row from being cut.
    return rows == 0 ? 0 : static_cast<int>(std::ceil(rows * side + (rows - 1) * kSwatchGap));
  }
  [[nodiscard]] QSize sizeHint() const override { return {kSwatchTarget * kMinColumns, heightForWidth(kSwatchTarget * kMinColumns)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    const int columns = PrimaryColorItem::columnsFor(width());
    const double side = PrimaryColorItem::sideFor(width());
    for (std::size_t i = 0; i < items_.size(); ++i) {
      // Items fill row by row: with 4 columns, index 5 lands in row 1, column 1. The positions
      // stay fractional until toRect, so rounding errors do not add up across a row.
      const int row = static_cast<int>(i) / columns;
      const int column = static_cast<int>(i) % columns;
      const QPointF at(column * (side + kSwatchGap), row * (side + kSwatchGap));
      items_[i]->setGeometry(QRectF(at, QSizeF(side, side)).toRect());
    }
  }
  std::vector<QWidget*> items_;
};

// A child with a button over its top-right corner.
class CornerHolder final : public QWidget {
 public:
  CornerHolder(QWidget* child, QWidget* corner) : child_(child), corner_(corner) {
    child_->setParent(this);
    corner_->setParent(this);
    // The two children overlap, and the button must be on top to be seen and to get the clicks in
    // its corner.
    corner_->raise();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    child_->setGeometry(rect());
    const QSize size = corner_->sizeHint();
    corner_->setGeometry(QRect(QPoint(width() - size.width() - kSwatchCornerInset, kSwatchCornerInset), size));
  }

 private:
  QWidget* child_;
  QWidget* corner_;
};

// A swatch with the delete button over its corner while marked; `made` is its box.
QWidget* swatch(PrimaryColorItem* item, std::optional<std::int64_t> value, bool selected, bool marked,
                ColorSchemeBox*& made) {
  std::optional<QColor> colour;
  if (value) colour = QColor::fromRgba(static_cast<QRgb>(*value));
  QPointer<PrimaryColorItem> owner(item);
  auto* box = new ColorSchemeBox(colour, selected, [owner, value] {
    if (!owner) return;
    // Choosing a colour also ends a pending deletion. With no mark set this call returns at once;
    // otherwise it rebuilds the grid, this swatch included, before the colour is stored.
    owner->mark(std::nullopt);
    themeViewUpdateTheme([value](ThemeProps& p) { p.primaryColor = value; });
  });
  made = box;
  auto* detector = new EffectGestureDetector(box, [owner, value] {
    // The system entry cannot be deleted.
    if (owner && value) owner->mark(value);
  });
  if (!marked) return detector;
  auto* remove = new FilledIconButton(QStringLiteral("delete"));
  remove->setCompact(true);
  remove->setObjectName(QStringLiteral("deleteSwatch"));
  QObject::connect(remove, &QAbstractButton::clicked, remove, [owner] {
    if (owner) runDetached(owner->handleDel(), QStringLiteral("Deleting a colour"));
  });
  return new CornerHolder(detector, remove);
}

QWidget* addButton(PrimaryColorItem* item) {
  QPointer<PrimaryColorItem> owner(item);
  auto* card = new CommonCard(new IconWidget(Icons::add, metrics::kIconSize),
                              {.onPressed = [owner] {
                                if (owner) runDetached(owner->handleAdd(), QStringLiteral("Adding a colour"));
                              }});
  card->setObjectName(QStringLiteral("addColor"));
  return card;
}

}  // namespace

int PrimaryColorItem::columnsFor(int width) {
  // Rounding up keeps a column's share of the width at or below kSwatchTarget. A width of 4.1
  // targets gives 5 columns, and anything up to 3 targets gives 3.
  return std::max(kMinColumns, static_cast<int>(std::ceil(static_cast<double>(width) / kSwatchTarget)));
}

double PrimaryColorItem::sideFor(int width) {
  const int columns = columnsFor(width);
  // The gaps are taken off before the width is shared out. At a tiny or zero width the gaps exceed
  // it, and the lower bound keeps the side from going negative.
  return std::max(0.0, (width - (columns - 1) * kSwatchGap) / static_cast<double>(columns));
}

// Hides `part`; a focus it holds goes to `heir` first, so that the toolkit does
// not pass it on along the Tab chain (and scroll the page to wherever it lands).
void hideKeepingFocus(QWidget* part, QWidget* heir) {
  const QWidget* focused = QApplication::focusWidget();
  // The focus may sit on a child of the part, so descendants are tested as well. The heir has to
  // be visible by now, which is why refresh shows the staying button before it hides the others.
  if (focused && (focused == part || part->isAncestorOf(focused)) && heir) heir->setFocus(Qt::OtherFocusReason);
  part->hide();
}

PrimaryColorItem::PrimaryColorItem(QWidget* parent) : QWidget(parent) {
  auto* actions = new QWidget();
  grid_ = new SwatchGrid();
  const auto l10n = AppLocalizations::current();

  cancel_ = new FilledButton(l10n.cancel(), FilledButton::Style::tonal);
  cancel_->setCompact(true);
  connect(cancel_, &QAbstractButton::clicked, this, [this] { mark(std::nullopt); });
  variant_ = new FilledButton(QString(), FilledButton::Style::tonal);
  variant_->setCompact(true);
  variant_->setObjectName(QStringLiteral("schemeVariant"));
  connect(variant_, &QAbstractButton::clicked, this,
          [this] { runDetached(handleChangeSchemeVariant(), QStringLiteral("Choosing the scheme variant")); });
  reset_ = new FilledIconButton(QStringLiteral("replay"));
  reset_->setCompact(true);
  reset_->setObjectName(QStringLiteral("resetColors"));
  reset_->setToolTip(l10n.reset());
  connect(reset_, &QAbstractButton::clicked, this,
          [this] { runDetached(handleReset(), QStringLiteral("Resetting the colours")); });
  Row{Spacing{kSwatchActionSpacing}, cancel_, variant_, reset_}.attachTo(actions);

  QWidget* swatches = Column{Margins{kSwatchesInset, 0, kSwatchesInset, 0}, grid_}.widget();
  Column{itemCard(swatches, Info{l10n.themeColor(), QStringLiteral("palette")}, {actions})}.attachTo(this);
  // The constructor makes no swatches itself: the first call here finds built_ unset and rebuilds.
  // Later, a change that leaves the colour list alone, such as a new selection, variant or dark
  // mode setting, takes the cheaper refresh and keeps the swatch widgets and their focus.
  cells::watch(this, themeSettingProvider(), [this](const ThemeProps& props) {
    if (built_ && props.primaryColors == shownColours_ && marked_ == shownMark_) {
      refresh(props);
    } else {
      rebuild();
    }
  });
}

void PrimaryColorItem::mark(std::optional<std::int64_t> value) {
  if (marked_ == value) return;
  // The mark is not in the settings cell, so no watcher reports it; the rebuild has to be started
  // here.
  marked_ = value;
  rebuild();
}

void PrimaryColorItem::refresh(const ThemeProps& props) {
  // An empty primaryColor equals the empty value of the system entry, so that swatch is selected
  // when no colour is set.
  for (const Swatch& s : swatches_) s.box->card()->setSelected(props.primaryColor == s.value);
  variant_->setText(variantText(props.schemeVariant));
  // While a colour is marked only Cancel shows; else the variant, and Reset away from the defaults.
  if (marked_) {
    cancel_->show();
    hideKeepingFocus(variant_, cancel_);
    hideKeepingFocus(reset_, cancel_);
  } else {
    variant_->show();
    hideKeepingFocus(cancel_, variant_);
    if (colourDefaults(props)) {
      hideKeepingFocus(reset_, variant_);
    } else {
      reset_->show();
    }
  }
}

void PrimaryColorItem::rebuild() {
  const ThemeProps props = themeSettingProvider().value();
  // The swatch that holds the focus now (by its place), to hand the focus to its successor.
  const QWidget* focused = QApplication::focusWidget();
  const auto holds = [focused](const QWidget* part) { return focused && (part == focused || part->isAncestorOf(focused)); };
  std::optional<std::size_t> focusedAt;
  std::optional<std::int64_t> focusedValue;
  for (std::size_t i = 0; i < swatches_.size(); ++i) {
    // The focus can be on a card inside the swatch or on its delete button; both count as this
    // swatch.
    if (!holds(swatches_[i].item)) continue;
    focusedAt = i;
    focusedValue = swatches_[i].value;
  }
  const bool addFocused = add_ && holds(add_);

  std::vector<QWidget*> items;
  // Only the records go here. The old widgets stay on screen until setItems has placed the new
  // ones and moved the focus.
  swatches_.clear();
  const auto addSwatch = [&](std::optional<std::int64_t> value, bool marked) {
    ColorSchemeBox* box = nullptr;
    QWidget* item = swatch(this, value, props.primaryColor == value, marked, box);
    swatches_.push_back({value, item, box});
    items.push_back(item);
  };
  // The system entry comes first and is added on every rebuild, so swatches_ is never empty
  // afterwards.
  addSwatch(std::nullopt, false);
  for (const std::int64_t value : props.primaryColors) addSwatch(value, marked_ == value);
  // While a colour is marked there is no add card, and add_ is null; the focus test above allows
  // for that.
  add_ = marked_ ? nullptr : addButton(this);
  if (add_) items.push_back(add_);
  // The focus goes to the same colour's new swatch, else to the one now in its
  // place (a colour deleted), and from the add card to the new add card.
  QWidget* heir = addFocused ? add_ : nullptr;
  if (focusedAt) {
    // Clamped for a deleted last colour: with the focus at index 4 of 5 swatches, 4 remain and the
    // focus goes to index 3. The subtraction cannot wrap, as the system entry is there. A swatch
    // with the same value, if found below, takes precedence.
    const std::size_t at = std::min(*focusedAt, swatches_.size() - 1);
    heir = swatches_[at].box->card();
    for (const Swatch& s : swatches_)
      if (s.value == focusedValue) heir = s.box->card();
  }
  static_cast<SwatchGrid*>(grid_)->setItems(std::move(items), heir);

  // Records what the grid now shows. The watcher compares against these to choose between refresh
  // and rebuild, so they must change together with the swatches.
  shownColours_ = props.primaryColors;
  shownMark_ = marked_;
  built_ = true;
  refresh(props);
}

QCoro::Task<> PrimaryColorItem::handleAdd() {
  QPointer<PrimaryColorItem> self(this);
  auto shown = showCommonDialog<std::int64_t>(this, makePaletteDialog());
  const std::optional<std::int64_t> value = co_await std::move(shown);
  // The page may have closed while the dialog was open, so the item is checked before anything
  // else; an empty value means no colour was confirmed.
  if (!self || !value) co_return;
  const QRgb rgb = qRgb(qRed(static_cast<QRgb>(*value)), qGreen(static_cast<QRgb>(*value)), qBlue(static_cast<QRgb>(*value)));
  const auto colours = themeSettingProvider().value().primaryColors;
  // Colours are compared by their red, green and blue.
  const bool exists = std::any_of(colours.begin(), colours.end(), [rgb](std::int64_t c) {
    // The mask leaves the alpha out: 0x80112233 and 0xFF112233 count as the same colour, though
    // the stored numbers differ.
    return (static_cast<QRgb>(c) & RGB_MASK) == (rgb & RGB_MASK);
  });
  if (exists) {
    const auto l10n = AppLocalizations::current();
    globalState().showNotifier(l10n.existsTip(l10n.colorSchemes()));
    co_return;
  }
  // The colour goes to the end of the list and is not selected; the current primary colour stays
  // as it was.
  themeViewUpdateTheme([value](ThemeProps& p) { p.primaryColors.push_back(*value); });
}

QCoro::Task<> PrimaryColorItem::handleDel() {
  if (!marked_) co_return;
  // Copied before the wait, so the colour deleted is the one the question was asked about, even if
  // the mark changes meanwhile.
  const std::int64_t value = *marked_;
  QPointer<PrimaryColorItem> self(this);
  const auto l10n = AppLocalizations::current();
  auto asked = showDestructiveQuestion(this, l10n.deleteTip(l10n.colorSchemes()));
  const std::optional<bool> confirmed = co_await std::move(asked);
  if (!self || confirmed != true) co_return;
  themeViewUpdateTheme([value](ThemeProps& p) {
    const auto found = std::find(p.primaryColors.begin(), p.primaryColors.end(), value);
    if (found != p.primaryColors.end()) p.primaryColors.erase(found);
    // Deleting the colour in use needs a replacement: the default primary if it is still in the
    // list, else none, which selects the system entry. The search follows the erase, so a default
    // that was just deleted is not picked again.
    if (p.primaryColor == value) {
      const bool hasDefault =
          std::find(p.primaryColors.begin(), p.primaryColors.end(), kDefaultPrimary) != p.primaryColors.end();
      p.primaryColor = hasDefault ? std::optional<std::int64_t>(kDefaultPrimary) : std::nullopt;
    }
  });
  // Ends the marked state after the deletion: the add card returns, and the variant button takes
  // the place of Cancel. A declined question returns earlier and leaves the colour marked.
  mark(std::nullopt);
}

QCoro::Task<> PrimaryColorItem::handleReset() {
  QPointer<PrimaryColorItem> self(this);
  const auto l10n = AppLocalizations::current();
  auto asked = showDestructiveQuestion(this, l10n.resetTip(), l10n.reset());
  const std::optional<bool> confirmed = co_await std::move(asked);
  if (!self || confirmed != true) co_return;
  themeViewUpdateTheme([](ThemeProps& p) {
    const ThemeProps& defaults = defaultThemeProps();
    // The three fields are written in one update, so watchers do not see a half-reset state. Mode,
    // pure black and text scale are left alone.
    p.primaryColor = kDefaultPrimary;
    p.primaryColors = defaults.primaryColors;
    p.schemeVariant = SchemeVariant::content;
  });
}

QCoro::Task<> PrimaryColorItem::handleChangeSchemeVariant() {
  QPointer<PrimaryColorItem> self(this);
  QStringList texts;
  for (const SchemeVariant v : kVariants) texts << variantText(v);
  const SchemeVariant current = themeSettingProvider().value().schemeVariant;
  // A variant missing from the list gives the index 9, one past the last option, so it matches no
  // text.
  const int index = static_cast<int>(std::find(kVariants.begin(), kVariants.end(), current) - kVariants.begin());
  auto chosen = showOptionsDialog(this, AppLocalizations::current().colorSchemes(), texts, index);
  const std::optional<int> picked = co_await std::move(chosen);
  // A dismissed dialog or an index outside the list ends here without a write, which also guards
  // the lookup below.
  if (!self || !picked || *picked < 0 || *picked >= static_cast<int>(kVariants.size())) co_return;
  const SchemeVariant variant = kVariants[static_cast<std::size_t>(*picked)];
  themeViewUpdateTheme([variant](ThemeProps& p) { p.schemeVariant = variant; });
}

CommonDialog* makePaletteDialog() {
  const auto l10n = AppLocalizations::current();
  auto* body = new QWidget();
  // The wheel keeps the alpha it is given: start opaque so that the result is a usable colour.
  auto* wheel = new Palette(QColor(0, 0, 0));
  wheel->setObjectName(QStringLiteral("paletteWheel"));
  wheel->setFixedSize(palette_metrics::kSide, palette_metrics::kSide);
  // The colour as "#RRGGBB" in the scheme made from it; pressing it does
  // nothing, so the keys pass it by.
  auto* hexButton = new FilledButton(hexText(wheel->color()), FilledButton::Style::filled);
  hexButton->setObjectName(QStringLiteral("paletteHex"));
  hexButton->setFocusPolicy(Qt::NoFocus);
  auto* hex = new PrimaryColorBox(wheel->color(), hexButton);
  // The wheel drives both parts of the preview: the text and the scheme built around it. `hex` is
  // the context object, so the connection ends when it is destroyed.
  QObject::connect(wheel, &Palette::colorChanged, hex, [hex, hexButton](const QColor& c) {
    hexButton->setText(hexText(c));
    hex->setPrimary(c);
  });
  Column{Spacing{kSwatchGap}, Item{wheel, 0, Qt::AlignHCenter}, Item{hex, 0, Qt::AlignHCenter}}.attachTo(body);

  auto* cancel = new TextButton(l10n.cancel());
  auto* confirm = new TextButton(l10n.confirm());
  auto* dialog = new CommonDialog(l10n.palette(), body, {cancel, confirm});
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] {
    if (Navigator* n = Navigator::of(dialog)) n->popRoute(Navigator::routeOf(dialog));
  });
  QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog, wheel] {
    QColor colour = wheel->color();
    colour.setAlpha(255);
    if (Navigator* n = Navigator::of(dialog)) {
      // rgba() is unsigned, so widening keeps it positive: opaque black is 0xFF000000, stored as
      // 4278190080. The cast also fixes the type held in the std::any to std::int64_t, the one
      // handleAdd asks for; without it an unsigned int would be stored.
      n->popRoute(Navigator::routeOf(dialog), std::any(static_cast<std::int64_t>(colour.rgba())));
    }
  });
  return dialog;
}

ThemeView::ThemeView(QWidget* parent) : QWidget(parent) {
  auto* colours = new PrimaryColorItem();
  // The back handler below can run when the item is already gone, so it holds a guarded pointer
  // rather than a plain one.
  QPointer<PrimaryColorItem> guarded(colours);
  QWidget* content = Column{
      Margins{0, 0, 0, kThemeItemsBottom},
      Spacing{kThemeItemGap},
      themeModeItem(),
      colours,
      pureBlackItem(),
      textScaleItem(),
      Stretch{},
  }.widget();
  // Going back while a colour is marked only clears the mark.
  auto* scope = new CommonPopScope(new CommonScrollView(content), [guarded]() -> QCoro::Task<bool> {
    if (guarded && guarded->marked()) {
      guarded->mark(std::nullopt);
      co_return false;
    }
    co_return true;
  });
  Column{scope}.attachTo(this);
}
