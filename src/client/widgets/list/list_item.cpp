/*
 * Turns a set of options into a settings row and carries a tap on it to the action its delegate
 * names, then builds headers, selectable entries and whole sections out of such rows. The
 * delegate's kind is settled when a row is constructed: the switch, radio or opening container is
 * made there, and later options only change what it acts on. Mouse and keyboard both end in tap(),
 * which calls back directly or starts a coroutine that waits for a dialog or page and hands on its
 * result. The entry classes wrap a row without an action in a card, so that the card gets the
 * press. The builders at the end only arrange finished widgets.
 */
#include "widgets/list/list_item.h"
#include "widgets/theme/scheme_scope.h"

#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "models/app_state.h"
#include "widgets/card/common_card.h"
#include "widgets/card/shape.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/open_container.h"

namespace {

// Labels let the mouse through, so a press on the text lands on the row beneath and is handled
// there like a press beside it.
QLabel* styledLabel(const QString& text, ThemeText style) {
  auto* label = new ThemedLabel(text, style);
  label->setWordWrap(true);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

QWidget* ListItem::text(const QString& text) {
  return styledLabel(text, {.role = TextRole::bodyLarge, .color = &ColorScheme::onSurface});
}

QWidget* ListItem::subtitleText(const QString& text) {
  return styledLabel(text, {.role = TextRole::bodyMedium, .color = &ColorScheme::onSurfaceVariant});
}

// Only here are the delegate's own controls made, which is why setOptions() asserts that the kind
// stays the same. The text column has no parent until arrange() adds it to the row.
ListItem::ListItem(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), row_(new QHBoxLayout(this)), texts_(new QVBoxLayout()) {
  // The padding can only widen the vertical inset: the default of 0 above and below still leaves
  // kRowMinVertical on each side.
  const int vertical = std::max(parts::kRowMinVertical, options_.padding.top());
  row_->setContentsMargins(options_.padding.left(), vertical, options_.padding.right(),
                           std::max(parts::kRowMinVertical, options_.padding.bottom()));
  row_->setSpacing(0);
  texts_->setSpacing(0);
  texts_->setContentsMargins(0, 0, 0, 0);

  // The delegate's parts act on the delegate the row holds when they are used,
  // so that a row updated in place keeps them.
  if (auto* d = std::get_if<SwitchDelegate>(&options_.delegate)) {
    // The switch replaces the trailing element; the row's own is not shown.
    if (options_.trailing) options_.trailing->deleteLater();
    // The callback looks the delegate up again on each change, as setOptions() may have replaced
    // it since. It runs a copy of the function: the page may call setOptions() from inside it,
    // which would otherwise destroy the function while it runs.
    switch_ = new CommonSwitch(d->value, [this](bool value) {
      const auto* current = std::get_if<SwitchDelegate>(&options_.delegate);
      if (!current || !current->onChanged) return;
      const auto onChanged = current->onChanged;
      onChanged(value);
    });
    // The row is the Tab stop and turns it.
    switch_->setFocusPolicy(Qt::NoFocus);
    // Kept as the trailing part, the switch is laid out by arrange() like any other widget, with
    // no case of its own there.
    options_.trailing = switch_;
  } else if (auto* r = std::get_if<RadioDelegate>(&options_.delegate)) {
    // The radio takes the leading place in the same way; a leading part given along with it is
    // discarded.
    if (options_.leading) options_.leading->deleteLater();
    radio_ = new CommonRadio(r->value);
    options_.leading = radio_;
  } else if (std::holds_alternative<OpenDelegate>(options_.delegate)) {
    // The opened page keeps the colour scheme the row stands in.
    container_ = new OpenContainer(
        this,
        [this](OpenContainer::Close close) {
          // The page function is read when the container opens, so it is that of the latest
          // options. Without one an empty widget is shown, since a widget has to be returned in
          // either case.
          const auto* current = std::get_if<OpenDelegate>(&options_.delegate);
          const auto page = current ? current->page : nullptr;
          return SchemeScope::carry(this, page ? page(std::move(close)) : new QWidget());
        },
        [this](const std::any& result) {
          const auto* current = std::get_if<OpenDelegate>(&options_.delegate);
          if (!current || !current->onChanged) return;
          const auto onChanged = current->onChanged;
          onChanged(result);
        });
  }
  // The title comes before the subtitle; setOptions() counts on this order when it works out where
  // to insert a new text.
  if (options_.title) texts_->addWidget(options_.title);
  if (options_.subtitle) texts_->addWidget(options_.subtitle);
  arrange();
  setMinimumHeight(options_.dense ? parts::kRowMinHeight - 8 : parts::kRowMinHeight);
  // The row's presses are its own: a press on an untappable row goes to its parent.
  layer_ = StateLayer::track(this, [this] { return isTappable(); }, false);
  // By keyboard: Tab reaches it (its state layer shows the ring), Return or Space taps it.
  pressOnKeys(this, [this] { tap(); }, [this] { return isTappable(); });
  applyTappable();
}

// Empties the row and fills it again from the options, so it serves both the first layout and each
// later change. The items deleted are spacers and the layout's wrappers around widgets, not the
// widgets themselves. The text column is its own layout item, so deleting it would destroy the
// column; it is only taken out and added back below.
void ListItem::arrange() {
  while (QLayoutItem* item = row_->takeAt(0)) {
    // A part taken out stays where it is, shown, until it is added again.
    if (item->layout() != texts_) delete item;
  }
  if (options_.leading) {
    row_->addWidget(options_.leading, 0, Qt::AlignVCenter);
    // The gap belongs to the leading part: without one the texts begin right at the row's padding.
    row_->addSpacing(options_.horizontalTitleGap.value_or(parts::kRowTitleGap));
  }
  // The stretch of 1 gives the texts all the width left over, which pushes the trailing part to
  // the far edge.
  row_->addLayout(texts_, 1);
  if (options_.trailing) {
    row_->addSpacing(parts::kRowTitleGap);
    row_->addWidget(options_.trailing, 0, Qt::AlignVCenter);
  }
}

// Has to run again whenever the delegate or onTap changes, because isTappable() depends on both.
void ListItem::applyTappable() {
  if (isTappable()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  } else {
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
  }
}

namespace {

// The old part goes: hidden at once, deleted once the event that brought the
// change is over (the part may be its sender).
void retire(QWidget* part) {
  if (!part) return;
  part->hide();
  part->deleteLater();
}

// `next` in the place of `current`, which goes; `taken` collects the new part.
void replacePart(QWidget*& current, QWidget* next, std::vector<QWidget*>& taken) {
  // The same widget given again must stay: retiring it would hide and delete a part that is still
  // in use.
  if (current == next) return;
  retire(current);
  // `current` refers to the field in the row's options, so this assignment is what makes arrange()
  // use the new part.
  current = next;
  if (current) taken.push_back(current);
}

// `next` in the place of `current` among the row's texts: a label given for a
// label of the same kind only passes on its text, so nothing is rebuilt.
void replaceText(QVBoxLayout* texts, QWidget*& current, QWidget* next, int index, std::vector<QWidget*>& taken) {
  if (current == next) return;
  auto* shown = qobject_cast<QLabel*>(current);
  auto* given = qobject_cast<QLabel*>(next);
  // Only the text is passed on; the label shown keeps its own style. The given label is deleted at
  // once, and the options go on pointing to the one shown.
  if (shown && given && shown->metaObject() == given->metaObject()) {
    shown->setText(given->text());
    delete given;
    return;
  }
  // Taken out of the layout first, since the old text is deleted only later and would hold its
  // place in the column until then.
  if (current) texts->removeWidget(current);
  replacePart(current, next, taken);
  if (current) texts->insertWidget(index, current);
}

}  // namespace

// Takes over the texts, parts, delegate and onTap. The padding, dense and horizontalTitleGap stay
// as they were at construction. The row owns the widgets passed in from here on: each is shown, or
// deleted where the row has no use for it.
void ListItem::setOptions(Options next) {
  Q_ASSERT(next.delegate.index() == options_.delegate.index());
  std::vector<QWidget*> taken;
  replaceText(texts_, options_.title, next.title, 0, taken);
  // By now options_.title is the new title, so the index fits the column as it stands: 1 below a
  // title, 0 when the row has none.
  replaceText(texts_, options_.subtitle, next.subtitle, options_.title ? 1 : 0, taken);
  // The delegate's own parts stay; a part given in their place is not shown.
  if (switch_) {
    if (next.trailing) next.trailing->deleteLater();
    // Read before the delegate is moved out of `next` further down; after the move its contents
    // could no longer be relied on.
    if (const auto* d = std::get_if<SwitchDelegate>(&next.delegate)) switch_->setValue(d->value);
  } else {
    replacePart(options_.trailing, next.trailing, taken);
  }
  if (radio_) {
    if (next.leading) next.leading->deleteLater();
  } else {
    replacePart(options_.leading, next.leading, taken);
  }
  // This destroys the functions of the old delegate, which may be the ones that led to this call;
  // their callers therefore run copies.
  options_.delegate = std::move(next.delegate);
  options_.onTap = std::move(next.onTap);
  arrange();
  // New parts show with the row, at once rather than after the next turn of the event loop.
  for (QWidget* part : taken) part->setVisible(true);
  // A plain row may have gained or lost its onTap, and a radio row too, so the cursor and Tab stop
  // are set anew.
  applyTappable();
  updateGeometry();
}

ListItem::~ListItem() = default;

// A plain row and a radio row need a function to be tappable. Switch, input, options and open rows
// are tappable even without onChanged: the dialog or page still opens, and only the result goes
// nowhere.
bool ListItem::isTappable() const {
  if (std::holds_alternative<std::monostate>(options_.delegate)) return static_cast<bool>(options_.onTap);
  if (auto* r = std::get_if<RadioDelegate>(&options_.delegate)) return static_cast<bool>(r->onTap);
  return true;
}

// The visitor's argument refers into options_, which a callback may replace through setOptions().
// Plain functions are therefore copied before the call, and the coroutines take the delegate by
// value.
void ListItem::tap() {
  std::visit(
      [this](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, std::monostate>) {
          if (options_.onTap) {
            const auto onTap = options_.onTap;
            onTap();
          }
        } else if constexpr (std::is_same_v<D, SwitchDelegate>) {
          if (d.onChanged) {
            // The switch shows the value: a page that sets it without new options is followed too.
            const auto onChanged = d.onChanged;
            // Passes on the opposite of what the switch shows and does not move the switch itself.
            // If the options say true but the page has since set the switch to false, a tap
            // reports true.
            onChanged(switch_ ? !switch_->value() : !d.value);
          }
        } else if constexpr (std::is_same_v<D, InputDelegate>) {
          // Nobody waits for the task: tap() returns while the dialog is still open, and the
          // coroutine carries on by itself.
          openInput(d);
        } else if constexpr (std::is_same_v<D, OptionsDelegateErased>) {
          openOptions(d);
        } else if constexpr (std::is_same_v<D, OpenDelegate>) {
          openPage(d);
        } else if constexpr (std::is_same_v<D, RadioDelegate>) {
          if (d.onTap) {
            const auto onTap = d.onTap;
            onTap();
          }
        }
      },
      options_.delegate);
}

QCoro::Task<> ListItem::openInput(InputDelegate d) {
  // The row may be deleted while the dialog is open. The coroutine's frame lives on, so the
  // pointer is checked after the wait and the result dropped if the row is gone.
  QPointer<ListItem> self(this);
  // Named, not a temporary inside the co_await expression.
  InputDialog::Options options{.title = d.title,
                               .value = d.value,
                               .suffixText = d.suffixText,
                               .suffixFor = d.suffixFor,
                               .resetValue = d.resetValue,
                               .validator = d.validator,
                               .mode = ValidationMode::onUserInteraction};
  auto result = co_await showInputDialog(this, std::move(options));
  if (!self) co_return;
  // This is the onChanged from the moment of the tap, held in the coroutine's own copy, even if
  // the row got new options in the meantime.
  if (d.onChanged) d.onChanged(result);
}

QCoro::Task<> ListItem::openOptions(OptionsDelegateErased d) {
  QPointer<ListItem> self(this);
  QString title = d.title;
  QStringList texts = d.texts;
  // The dialog deals in indexes, which OptionsDelegate::erase() maps back to values. With options
  // a, b, c and the value b, `current` is 1; a result of 2 reaches the page as c. A value not
  // among the options gives -1.
  auto result = co_await showOptionsDialog(this, std::move(title), std::move(texts), d.current);
  if (!self) co_return;
  if (d.onChanged) d.onChanged(result);
}

// Opens the page in one of two ways: on a mobile layout out of the row itself through its
// container, otherwise as a sheet. Outside a navigator a tap does nothing.
QCoro::Task<> ListItem::openPage(OpenDelegate d) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) co_return;
  // The navigator's width decides, not the row's, which may be narrow even in a wide window.
  if (AppStateExt::viewMode(navigator->width()) == ViewMode::mobile) {
    // The container reports its result through the callback given to it in the constructor, so
    // there is nothing to wait for here.
    if (container_) container_->open();
    co_return;
  }
  QPointer<ListItem> self(this);
  SheetCloseBuilder builder = [this, page = d.page](SheetType, OpenContainer::Close close) {
    return SchemeScope::carry(this, page ? page(std::move(close)) : new QWidget());
  };
  // The page is pushed: when it goes, the navigator gives the keyboard back to this row.
  const ExtendProps props{.maxWidth = d.maxWidth, .blur = d.blur, .forceFull = true};
  auto result = co_await showExtendAny(this, std::move(builder), props);
  if (!self) co_return;
  if (d.onChanged) d.onChanged(result);
}

// The layout knows nothing of the minimum set on the widget, so the larger of the two counts: a
// layout asking for 40 in a row with a minimum of 56 gives 56.
QSize ListItem::sizeHint() const { return row_->sizeHint().expandedTo(minimumSize()); }
QSize ListItem::minimumSizeHint() const { return row_->minimumSize().expandedTo(minimumSize()); }

void ListItem::paintEvent(QPaintEvent*) {
  if (layer_->opacity() <= 0) return;
  QPainter painter(this);
  // The layer fills the row's whole rectangle; without the clip it would paint over the rounded
  // corners of a block around it.
  clipToRoundedAncestors(painter, this);
  layer_->paint(painter, QRectF(rect()), theme().scheme(this).onSurface);
}

void ListItem::mousePressEvent(QMouseEvent* event) {
  // An ignored press travels on to the parent widget. The entry classes below rely on this: their
  // inner row has no action, so the card around it receives the press.
  if (!isTappable() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  layer_->setPressed(true);
}

void ListItem::mouseReleaseEvent(QMouseEvent* event) {
  // Only a press this row accepted may end in a tap; the release of any other is passed on like
  // its press.
  if (!layer_->has(StateLayer::pressed)) {
    event->ignore();
    return;
  }
  layer_->setPressed(false);
  // Letting go outside the row cancels the tap. The pressed state is cleared beforehand, and the
  // row is not touched after tap(), whose callback may change a good deal.
  if (rect().contains(event->position().toPoint())) tap();
}

ListHeader::ListHeader(const QString& title, std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent), title_(title), padding_(padding) {
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  auto* label = styledLabel(title, {.role = TextRole::labelLarge,
                                    .color = &ColorScheme::onSurfaceVariant,
                                    .weight = QFont::DemiBold,
                                    .alpha = metrics::kAlpha80});
  row->addWidget(label, 1, Qt::AlignLeft | Qt::AlignVCenter);
  row->addSpacing(parts::kHeaderTrailingGap);
  onThemeChanged(this, [this] { applyPadding(); });
}

// The constructor has run before first_ is set, so the insets are applied once more. The flag
// stays, and later theme changes keep the smaller top.
ListHeader* ListHeader::first(const QString& title) {
  auto* header = new ListHeader(title);
  header->first_ = true;
  header->applyPadding();
  return header;
}

// Padding given to the header is used as it is, otherwise the theme's; for a first header the top
// is replaced in either case.
void ListHeader::applyPadding() {
  QMargins inset = padding_.value_or(theme().listHeaderPadding());
  if (first_) inset.setTop(theme().apInt(parts::kHeaderFirstTop));
  layout()->setContentsMargins(inset);
}

QMargins ListHeader::padding() const { return layout()->contentsMargins(); }

// Repeats the role, weight, colour and alpha of the label built in the constructor. The two must
// be changed together, or painted headers will look different from header widgets.
TextStyle ListHeader::titleStyle() {
  TextStyle style = theme().style(TextRole::labelLarge);
  style.font.setWeight(QFont::DemiBold);
  QColor color = theme().scheme().onSurfaceVariant;
  color.setAlpha(metrics::kAlpha80);
  return style.withColor(color);
}

// The height of one line, rounded up so that its last fraction of a pixel is not cut: a line of
// 19.2 with 8 above and 4 below gives 8 + 20 + 4 = 32.
int ListHeader::heightFor(const QMargins& padding) {
  return padding.top() + static_cast<int>(std::ceil(QFontMetricsF(titleStyle().font).height())) + padding.bottom();
}

// The text area leaves out the same trailing gap as the widget's layout. Unlike the label, which
// wraps, the title is cut to a single line, matching heightFor(). The painter's font and pen are
// restored for the caller.
void ListHeader::paintAt(QPainter& painter, const QRectF& rect, const QString& title, const QMargins& padding) {
  const TextStyle style = titleStyle();
  const QRectF text = rect.adjusted(padding.left(), padding.top(), -padding.right() - parts::kHeaderTrailingGap,
                                    -padding.bottom());
  painter.save();
  painter.setFont(style.font);
  painter.setPen(style.color);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, elidedLine(title, style.font, static_cast<int>(text.width())));
  painter.restore();
}

CommonSelectedListItem::CommonSelectedListItem(bool selected, QWidget* title, std::function<void()> onSelected,
                                               std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(parts::kSelectedItemMarginX, parts::kSelectedItemMarginY, parts::kSelectedItemMarginX,
                            parts::kSelectedItemMarginY);
  // The value the check box reports is ignored: onSelected only says that it was pressed, and the
  // page answers with setSelected().
  checkBox_ = new CommonCheckBox(selected, [onSelected](std::optional<bool>) {
    if (onSelected) onSelected();
  });
  auto* row = new ListItem({.title = title, .trailing = checkBox_});
  row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // Replaces the minimum height set by the ListItem constructor, following the text's line height
  // as the theme changes.
  onThemeChanged(row, [row] {
    row->setMinimumHeight(qRound(theme().lineHeight(TextRole::bodyMedium)) + parts::kSelectedItemExtraHeight);
  });
  card_ = new CommonCard(row, {.type = CommonCardType::filled,
                               .selected = selected,
                               .onPressed = std::move(onPressed),
                               .radius = parts::kSelectedItemRadius});
  outer->addWidget(card_);
}

// The card and the check box each keep their own mark, so both have to be set to stay in step.
void CommonSelectedListItem::setSelected(bool selected) {
  card_->setSelected(selected);
  checkBox_->setValue(selected);
}

CommonInputListItem::CommonInputListItem(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new ListItem({.title = options_.title,
                            .subtitle = options_.subtitle,
                            .trailing = options_.trailing,
                            .padding = QMargins(parts::kRowPaddingX, parts::kInputItemVertical, parts::kRowPaddingX,
                                                parts::kInputItemVertical)});
  // The row and its divider share one card, so the card's colour and its press cover the divider
  // as well.
  column->addWidget(row);
  if (hasDivider()) column->addWidget(new Divider(parts::kInputDividerInset, parts::kInputDividerInset));
  card_ = new CommonCard(content, {.type = CommonCardType::filled,
                                   .selected = options_.selected,
                                   .onPressed = options_.onPressed,
                                   .radius = 0});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
  // The card paints square; the block's rounded corners cut it.
  setRoundedClip(this, corners());
}

// With radius r, the first of three entries gives {r, r, 0, 0}, the middle one zeros and the last
// {0, 0, r, r}, so together they look like one block. A single entry is both first and last and is
// rounded all round. The decorator copy stays square.
std::array<double, 4> CommonInputListItem::corners() const {
  if (options_.decorator) return {0, 0, 0, 0};
  const double top = options_.isFirst ? parts::kInputItemRadius : 0;
  const double bottom = options_.isLast ? parts::kInputItemRadius : 0;
  return {top, top, bottom, bottom};
}


// `selecting` belongs to the whole list, `selected` to this entry: an entry not yet selected is
// also toggled by a press while `selecting` is set.
std::function<void()> CommonSelectedInputListItem::pressAction(const Options& o) {
  if (o.decorator) return {};
  return o.selecting ? o.onSelected : o.onPressed;
}

// The check box calls onSelected whether or not the list is selecting, so it can start a
// selection. The options are copied rather than moved, as several of them are read more than once
// here.
CommonSelectedInputListItem::CommonSelectedInputListItem(Options o, QWidget* parent)
    : CommonInputListItem({.decorator = o.decorator,
                           .isFirst = o.isFirst,
                           .isLast = o.isLast,
                           .title = o.title,
                           .subtitle = o.subtitle,
                           .trailing = new CommonCheckBox(o.selected,
                                                          [onSelected = o.onSelected](std::optional<bool>) {
                                                            if (onSelected) onSelected();
                                                          }),
                           .selected = o.selected,
                           .onPressed = pressAction(o)},
                          parent) {}

// Returns a flat list for the caller to place in a layout. Two items with a title give four
// widgets: header, item, divider, item. No items give an empty list, even with a title.
std::vector<QWidget*> generateSection(const std::vector<QWidget*>& items, const std::optional<QString>& title,
                                      bool isFirst) {
  std::vector<QWidget*> result;
  if (items.empty()) return result;
  if (title) result.push_back(isFirst ? ListHeader::first(*title) : new ListHeader(*title));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result.push_back(new Divider());
    result.push_back(items[i]);
  }
  return result;
}

namespace {

// A column whose rounded corners cut the cards in it.
class RoundedGroup final : public QWidget {
 public:
  explicit RoundedGroup(double radius) { setRoundedClip(this, {radius, radius, radius, radius}); }
};

}  // namespace

// Each item gets a card of its own, with dividers only between cards: three items make three cards
// and two dividers. Without items the header is left out, but the section still holds its empty
// group.
QWidget* generateSectionV2(const std::vector<QWidget*>& items, const QString& title) {
  auto* section = new QWidget();
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!items.empty()) column->addWidget(new ListHeader(title));
  auto* group = new RoundedGroup(parts::kSectionGroupRadius);
  group->setObjectName(QStringLiteral("sectionGroup"));
  auto* groupColumn = new QVBoxLayout(group);
  groupColumn->setContentsMargins(0, 0, 0, 0);
  groupColumn->setSpacing(0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) groupColumn->addWidget(new Divider(0, 0, true, parts::kSectionGap));
    groupColumn->addWidget(new CommonCard(items[i], {.type = CommonCardType::filled, .radius = parts::kSectionItemRadius}));
  }
  column->addWidget(group);
  return section;
}

// The stretch after the items takes up spare height, so the rows of a short list stay at the top
// instead of spreading out.
QWidget* generateListView(const std::vector<QWidget*>& items) {
  return new CommonScrollView(Column{Margins{0, 0, 0, parts::kListBottomSpace}, items, Stretch{}}.widget());
}
