#include "views/theme/theme_view.h"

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

constexpr int kMinColumns = 3;

const std::vector<SchemeVariant> kVariants{SchemeVariant::tonalSpot, SchemeVariant::fidelity, SchemeVariant::monochrome,
                                           SchemeVariant::neutral,   SchemeVariant::vibrant,  SchemeVariant::expressive,
                                           SchemeVariant::content,   SchemeVariant::rainbow,  SchemeVariant::fruitSalad};

QString variantText(SchemeVariant variant) {
  return AppLocalizations::messageForKey(enumJsonText(variant) + QStringLiteral("Scheme"));
}

bool colourDefaults(const ThemeProps& props) {
  const ThemeProps& defaults = defaultThemeProps();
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
  return QLatin1Char('#') + QStringLiteral("%1").arg(colour.rgb() & RGB_MASK, 6, 16, QLatin1Char('0')).toUpper();
}

// Swatches in rows of equal squares; the row count follows the width.
class SwatchGrid final : public QWidget {
 public:
  void setItems(std::vector<QWidget*> items) {
    for (QWidget* old : items_) {
      old->hide();
      old->deleteLater();
    }
    items_ = std::move(items);
    for (QWidget* item : items_) {
      item->setParent(this);
      item->show();
    }
    place();
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    const int columns = PrimaryColorItem::columnsFor(width);
    const int rows = (static_cast<int>(items_.size()) + columns - 1) / columns;
    const double side = PrimaryColorItem::sideFor(width);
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

// A swatch with the delete button over its corner while marked.
QWidget* swatch(PrimaryColorItem* item, std::optional<std::int64_t> value, bool selected, bool marked) {
  std::optional<QColor> colour;
  if (value) colour = QColor::fromRgba(static_cast<QRgb>(*value));
  QPointer<PrimaryColorItem> owner(item);
  auto* box = new ColorSchemeBox(colour, selected, [owner, value] {
    if (!owner) return;
    owner->mark(std::nullopt);
    themeViewUpdateTheme([value](ThemeProps& p) { p.primaryColor = value; });
  });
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
  return std::max(kMinColumns, static_cast<int>(std::ceil(static_cast<double>(width) / kSwatchTarget)));
}

double PrimaryColorItem::sideFor(int width) {
  const int columns = columnsFor(width);
  return std::max(0.0, (width - (columns - 1) * kSwatchGap) / static_cast<double>(columns));
}

PrimaryColorItem::PrimaryColorItem(QWidget* parent) : QWidget(parent) {
  actions_ = new QWidget();
  grid_ = new SwatchGrid();
  const auto l10n = AppLocalizations::current();
  QWidget* swatches = Column{Margins{kSwatchesInset, 0, kSwatchesInset, 0}, grid_}.widget();
  Column{itemCard(swatches, Info{l10n.themeColor(), QStringLiteral("palette")}, {actions_})}.attachTo(this);
  cells::watch(this, themeSettingProvider(), [this](const ThemeProps&) { rebuild(); });
}

void PrimaryColorItem::mark(std::optional<std::int64_t> value) {
  if (marked_ == value) return;
  marked_ = value;
  rebuild();
}

void PrimaryColorItem::rebuild() {
  const ThemeProps props = themeSettingProvider().value();
  const auto l10n = AppLocalizations::current();

  delete actions_->layout();
  for (QWidget* old : actions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  std::vector<QWidget*> buttons;
  QPointer<PrimaryColorItem> self(this);
  if (marked_) {
    auto* cancel = new FilledButton(l10n.cancel(), FilledButton::Style::tonal);
    cancel->setCompact(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { mark(std::nullopt); });
    buttons.push_back(cancel);
  } else {
    auto* variant = new FilledButton(variantText(props.schemeVariant), FilledButton::Style::tonal);
    variant->setCompact(true);
    variant->setObjectName(QStringLiteral("schemeVariant"));
    connect(variant, &QAbstractButton::clicked, this,
            [this] { runDetached(handleChangeSchemeVariant(), QStringLiteral("Choosing the scheme variant")); });
    buttons.push_back(variant);
    if (!colourDefaults(props)) {
      auto* reset = new FilledIconButton(QStringLiteral("replay"));
      reset->setCompact(true);
      reset->setObjectName(QStringLiteral("resetColors"));
      reset->setToolTip(l10n.reset());
      connect(reset, &QAbstractButton::clicked, this,
              [this] { runDetached(handleReset(), QStringLiteral("Resetting the colours")); });
      buttons.push_back(reset);
    }
  }
  Row{Spacing{kSwatchActionSpacing}, buttons}.attachTo(actions_);
  for (QWidget* button : buttons) button->show();

  std::vector<QWidget*> items;
  items.push_back(swatch(this, std::nullopt, !props.primaryColor, false));
  for (const std::int64_t value : props.primaryColors) {
    items.push_back(swatch(this, value, props.primaryColor == value, marked_ == value));
  }
  if (!marked_) items.push_back(addButton(this));
  static_cast<SwatchGrid*>(grid_)->setItems(std::move(items));
}

QCoro::Task<> PrimaryColorItem::handleAdd() {
  QPointer<PrimaryColorItem> self(this);
  auto shown = showCommonDialog<std::int64_t>(this, makePaletteDialog());
  const std::optional<std::int64_t> value = co_await std::move(shown);
  if (!self || !value) co_return;
  const QRgb rgb = qRgb(qRed(static_cast<QRgb>(*value)), qGreen(static_cast<QRgb>(*value)), qBlue(static_cast<QRgb>(*value)));
  const auto colours = themeSettingProvider().value().primaryColors;
  // Colours are compared by their red, green and blue.
  const bool exists = std::any_of(colours.begin(), colours.end(), [rgb](std::int64_t c) {
    return (static_cast<QRgb>(c) & RGB_MASK) == (rgb & RGB_MASK);
  });
  if (exists) {
    const auto l10n = AppLocalizations::current();
    globalState().showNotifier(l10n.existsTip(l10n.colorSchemes()));
    co_return;
  }
  themeViewUpdateTheme([value](ThemeProps& p) { p.primaryColors.push_back(*value); });
}

QCoro::Task<> PrimaryColorItem::handleDel() {
  if (!marked_) co_return;
  const std::int64_t value = *marked_;
  QPointer<PrimaryColorItem> self(this);
  const auto l10n = AppLocalizations::current();
  auto asked = showDestructiveQuestion(this, l10n.deleteTip(l10n.colorSchemes()));
  const std::optional<bool> confirmed = co_await std::move(asked);
  if (!self || confirmed != true) co_return;
  themeViewUpdateTheme([value](ThemeProps& p) {
    const auto found = std::find(p.primaryColors.begin(), p.primaryColors.end(), value);
    if (found != p.primaryColors.end()) p.primaryColors.erase(found);
    if (p.primaryColor == value) {
      const bool hasDefault =
          std::find(p.primaryColors.begin(), p.primaryColors.end(), kDefaultPrimary) != p.primaryColors.end();
      p.primaryColor = hasDefault ? std::optional<std::int64_t>(kDefaultPrimary) : std::nullopt;
    }
  });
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
  const int index = static_cast<int>(std::find(kVariants.begin(), kVariants.end(), current) - kVariants.begin());
  auto chosen = showOptionsDialog(this, AppLocalizations::current().colorSchemes(), texts, index);
  const std::optional<int> picked = co_await std::move(chosen);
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
  // The colour as "#RRGGBB" in the scheme made from it; pressing it does nothing.
  auto* hexButton = new FilledButton(hexText(wheel->color()), FilledButton::Style::filled);
  hexButton->setObjectName(QStringLiteral("paletteHex"));
  auto* hex = new PrimaryColorBox(wheel->color(), hexButton);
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
      n->popRoute(Navigator::routeOf(dialog), std::any(static_cast<std::int64_t>(colour.rgba())));
    }
  });
  return dialog;
}

ThemeView::ThemeView(QWidget* parent) : QWidget(parent) {
  auto* colours = new PrimaryColorItem();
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
