/*
 * Builds the page that edits one profile's overrides, and the page of global rules opened from it.
 * The stored profile is the single source: an action passes a function to updateOverwrite, which
 * puts a changed copy into the profile list, and the cell watchers then bring the widgets in line.
 * The handlers for mode, script and rule changes therefore set no widget themselves. The selected
 * rules live in a separate cell, under a key made for each StandardContent. Deleting and resetting
 * wait for an answer, so they check afterwards that their widget still exists. The overrides read
 * at opening are kept for Reset.
 */
#include "features/overwrite/overwrite_view.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "common/detached.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "features/overwrite/overwrite_state.h"
#include "features/overwrite/rule_list.h"
#include "features/overwrite/rule_widgets.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/parts_metrics.h"

namespace {

constexpr int kCardGap = 16;
constexpr int kSectionGap = 16;
constexpr int kPagePadding = 16;
constexpr int kActionGap = 2;
constexpr int kPageBottom = 32;

// Looks the profile up at each call and returns a copy of its overrides, so the result does not
// follow later changes. No value means that no profile has the id; callers that need overrides
// anyway fall back to default ones.
std::optional<Overwrite> currentOverwrite(const QString& profileId) {
  const auto profile = ProfilesExt::getProfile(profilesProvider().value(), profileId);
  if (!profile) return std::nullopt;
  return profile->overwrite;
}

// Stores fn(overwrite) as the profile's overrides; an unknown id changes nothing.
template <class F>
void updateOverwrite(const QString& profileId, F&& function) {
  if (!ProfilesExt::getProfile(profilesProvider().value(), profileId)) return;
  // The function gets the overrides as they stand at the store, not as they were when a dialog
  // opened, so a change made meanwhile to another field is kept. It is held by reference here and
  // must not be kept beyond this call.
  profilesProvider().updateProfile(profileId, [&](Profile profile) {
    profile.overwrite = function(profile.overwrite);
    return profile;
  });
}

// A card with a title and a forward arrow that opens something.
QWidget* forwardCard(const QString& title, std::function<void()> onPressed) {
  auto* arrow = new IconWidget(QStringLiteral("arrow_forward"), parts::kCardIconSize);
  auto* row = new ListItem({.title = ListItem::text(title), .trailing = arrow});
  // The row lets mouse events through, its label and arrow included, so a click anywhere on it
  // reaches the card, which holds the action.
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  return new CommonCard(row, {.type = CommonCardType::filled, .onPressed = std::move(onPressed)});
}

}  // namespace

// ---- standard content ----

StandardContent::StandardContent(QString profileId, QWidget* parent)
    : QWidget(parent), profileId_(std::move(profileId)), selectionKey_(Utils::id()) {
  const auto l10n = AppLocalizations::current();
  delete_ = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete")));
  selectAll_ = commonMinFilledButtonTheme(new FilledButton(l10n.selectAll(), FilledButton::Style::filled));
  add_ = commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal));
  connect(delete_, &QAbstractButton::clicked, this, [this] { runDetached(deleteSelected(), QStringLiteral("delete")); });
  connect(selectAll_, &QAbstractButton::clicked, this, [this] { selectAll(); });
  connect(add_, &QAbstractButton::clicked, this, [this] { runDetached(add(), QStringLiteral("addRule")); });
  auto* actions = new QWidget();
  Row{Margins{0}, Spacing{kActionGap}, delete_, selectAll_, add_}.attachTo(actions);
  auto* header = new InfoHeader(Info{l10n.addedRules(), std::nullopt}, {actions});

  // The list reports ids, rules and indexes. Its callbacks lead to the profile or to the selection
  // cell, and the new state comes back to it through refresh and setRules.
  list_ = new RuleItemList({.onSelected = [this](const QString& id) { toggleSelected(id); },
                            .onEdit = [this](const Rule& rule) { runDetached(edit(rule), QStringLiteral("editRule")); },
                            .onReorder = [this](int from, int to) { reorder(from, to); },
                            .onDelete =
                                [this](const QString& id) {
                                  // With rules selected, the key deletes them, as the delete button does.
                                  if (!selectedItemsProvider(selectionKey_).value().empty()) {
                                    runDetached(deleteSelected(), QStringLiteral("delete"));
                                    return;
                                  }
                                  const auto l10n = AppLocalizations::current();
                                  runDetached(deleteRules({id}, l10n.deleteTip(l10n.rule())),
                                              QStringLiteral("deleteRule"));
                                }},
                           0);
  globalCard_ = forwardCard(l10n.controlGlobalAddedRules(),
                            [this] { runDetached(openGlobalRules(), QStringLiteral("editGlobalRules")); });
  auto* card = new QWidget();
  Column{Margins(kPagePadding, kSectionGap, kPagePadding, 0), globalCard_}.attachTo(card);
  Column{Margins{0}, header, list_, card}.attachTo(this);

  // Both watches lead to refresh, which uses the buttons and the list, so they are set up after
  // all of these exist.
  cells::watch(this, profileOverwriteProvider()(profileId_),
               [this](const std::optional<Overwrite>& overwrite) { refresh(overwrite); });
  // A change of selection brings no overrides with it, so they are read again from the profile.
  cells::watch(this, selectedItemsProvider(selectionKey_),
               [this](const std::set<QString>&) { refresh(currentOverwrite(profileId_)); });
}

// The watches go first: emptying the selection cell while they stood would call refresh on a
// widget that is being destroyed. The cell is then emptied so that no ids stay behind under this
// page's key.
StandardContent::~StandardContent() {
  cells::scopeOf(this).clear();
  selectedItemsProvider(selectionKey_).set({});
}

std::vector<Rule> StandardContent::rules() const {
  const auto overwrite = currentOverwrite(profileId_);
  return overwrite ? overwrite->standardOverwrite.addedRules : std::vector<Rule>{};
}

void StandardContent::refresh(const std::optional<Overwrite>& overwrite) {
  // The selection alone decides which buttons show: with none selected there is Add, with at least
  // one there are Delete and Select all.
  const auto& selection = selectedItemsProvider(selectionKey_).value();
  const bool selecting = !selection.empty();
  // Asked before any button is hidden, because Qt moves the focus away from a widget that goes,
  // and the answer would then be wrong.
  const bool keyboardHere = holdsKeyboard(this);
  delete_->setVisible(selecting);
  selectAll_->setVisible(selecting);
  add_->setVisible(!selecting);
  list_->setRules(overwrite ? overwrite->standardOverwrite.addedRules : std::vector<Rule>{}, selection);
  // The keyboard stays here when its part goes: on the rules, else on Add.
  if (keyboardHere) keepKeyboard(this, {list_->list(), add_});
}

namespace {

// The profile's own rule, and the dialog closes once the settings file holds it.
QCoro::Task<bool> keepProfileRule(QString profileId, Rule rule) {
  // The rule goes into the profile before the write starts, so that the write includes it. Both
  // parameters are taken by value because the coroutine outlives the call that started it.
  updateOverwrite(profileId, [&rule](Overwrite o) { return OverwriteOps::withAddedRule(std::move(o), rule); });
  auto writing = writeSettingsNow();
  // The result goes back to the dialog, which stays open on false. The rule is in the profile by
  // then, and a further confirm with the same id replaces it instead of adding another.
  co_return co_await std::move(writing);
}

}  // namespace

RuleKeeper StandardContent::keeper() const {
  // The keeper captures the profile id and not the widget, so a rule can still be stored when this
  // content has gone while the dialog was at work.
  return [profileId = profileId_](Rule rule) { return keepProfileRule(profileId, std::move(rule)); };
}

QCoro::Task<> StandardContent::add() {
  // The dialog's result is dropped here and in edit, since the keeper has already stored the rule
  // by the time the dialog closes with one.
  auto awaited0 = showRuleDialog(this, std::nullopt, keeper());
  co_await std::move(awaited0);
}

QCoro::Task<> StandardContent::edit(Rule rule) {
  auto awaited1 = showRuleDialog(this, std::move(rule), keeper());
  co_await std::move(awaited1);
}

void StandardContent::toggleSelected(const QString& ruleId) {
  auto& cell = selectedItemsProvider(selectionKey_);
  cell.set(RuleListOps::toggled(cell.value(), ruleId));
}

void StandardContent::selectAll() {
  auto& cell = selectedItemsProvider(selectionKey_);
  // Measured against the rules stored now. A second press with all of them selected empties the
  // selection, which also brings the Add button back.
  cell.set(RuleListOps::selectAll(cell.value(), rules()));
}

QCoro::Task<> StandardContent::deleteSelected() {
  const auto l10n = AppLocalizations::current();
  // The ids are copied before the question is asked: what gets deleted is what was selected then,
  // whatever happens to the selection meanwhile.
  auto asked = deleteRules(selectedItemsProvider(selectionKey_).value(), l10n.deleteMultipTip(l10n.rule()));
  co_await std::move(asked);
}

QCoro::Task<> StandardContent::deleteRules(std::set<QString> ids, QString question) {
  // With nothing to delete, no question appears.
  if (ids.empty()) co_return;
  QPointer<StandardContent> self(this);
  const auto l10n = AppLocalizations::current();
  auto awaited2 = showDestructiveQuestion(this, question, l10n.tip());
  const auto confirmed = co_await std::move(awaited2);
  // The content may be destroyed while the question is open, so the pointer is tested before any
  // member is used. A dialog dismissed without an answer counts as a refusal.
  if (!self || confirmed != true) co_return;
  updateOverwrite(profileId_, [&](Overwrite o) {
    // The remaining rules are worked out before the next line moves the overrides away; in one
    // expression the two could run in the wrong order.
    auto kept = RuleListOps::withoutSelected(o.standardOverwrite.addedRules, ids);
    return OverwriteOps::withAddedRules(std::move(o), std::move(kept));
  });
  auto& cell = selectedItemsProvider(selectionKey_);
  // Just the deleted ids leave the selection: with a, b and c selected and b deleted, a and c stay
  // selected. After deleting the whole selection it is empty, and refresh shows Add again.
  cell.set(RuleListOps::withoutIds(cell.value(), ids));
}

void StandardContent::reorder(int oldIndex, int newIndex) {
  // The indexes come from the list as it was last shown and are applied to the rules stored now,
  // so both must be in the same order. The moved list replaces the whole of the added rules.
  updateOverwrite(profileId_, [&](Overwrite o) {
    auto moved = RuleListOps::reordered(o.standardOverwrite.addedRules, oldIndex, newIndex);
    return OverwriteOps::withAddedRules(std::move(o), std::move(moved));
  });
}

bool StandardContent::handleBack() {
  auto& cell = selectedItemsProvider(selectionKey_);
  // True lets the back request go on and close the page. False means that the request was used up
  // by clearing the selection, so a second one is needed to leave.
  if (cell.value().empty()) return true;
  cell.set({});
  return false;
}

QCoro::Task<> StandardContent::openGlobalRules() {
  // Nothing is taken from the page's result, because it stores each switch in the profile as soon
  // as it is turned.
  auto awaited3 = BaseNavigator::push<bool>(this, new EditGlobalAddedRules(profileId_));
  co_await std::move(awaited3);
}

// ---- global added rules ----

EditGlobalAddedRules::EditGlobalAddedRules(QString profileId, QWidget* parent)
    : QWidget(parent), profileId_(std::move(profileId)) {
  const auto l10n = AppLocalizations::current();
  rows_ = new QWidget();
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
  rowsLayout_->setSpacing(kActionGap * 4);
  auto* scroll = new CommonScrollView(rows_);
  empty_ = new NullStatus(l10n.nullTip(l10n.rule()), EmptyIllustration::rule);
  auto* body = new QWidget();
  // The scroll area and the empty notice both take all spare height; as the watch below shows one
  // of them at a time, that one fills the page.
  Column{Margins{0}, Item{scroll, 1}, Item{empty_, 1}}.attachTo(body);
  auto* scaffold = new BaseScaffold(l10n.editGlobalRules(), {}, body);
  Column{Margins{0}, scaffold}.attachTo(this);
  // A change in the global rules themselves builds the rows anew, since their number, text or
  // order may differ.
  cells::watch(this, rulesProvider(), [this, scroll](const std::vector<Rule>& rules) {
    scroll->setVisible(!rules.empty());
    empty_->setVisible(rules.empty());
    rebuild();
  });
  // A change in the profile's overrides alters the switches alone, so the existing rows are
  // updated in place and not replaced under the user's hand.
  cells::listen(this, profileOverwriteProvider()(profileId_),
                [this](const std::optional<Overwrite>&, const std::optional<Overwrite>& overwrite) {
                  const Overwrite current = overwrite.value_or(Overwrite{});
                  const auto& rules = rulesProvider().value();
                  const auto shown = items();
                  // Rows and rules are paired by position, which holds because rebuild adds one
                  // row for each rule in order. The double bound covers the moment when the rules
                  // have changed and the rows have not.
                  for (std::size_t i = 0; i < shown.size() && i < rules.size(); ++i) {
                    shown[i]->setStatus(OverwriteOps::isGlobalRuleInForce(current, rules[i].id));
                  }
                });
}

std::vector<RuleStatusItem*> EditGlobalAddedRules::items() const {
  std::vector<RuleStatusItem*> found;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    // The stretch at the end of the layout has no widget; the cast gives null for it, and it is
    // left out.
    if (auto* item = qobject_cast<RuleStatusItem*>(rowsLayout_->itemAt(i)->widget())) found.push_back(item);
  }
  return found;
}

void EditGlobalAddedRules::rebuild() {
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    // takeAt hands over the layout item but not the widget, so each is released separately. The
    // widget waits for the event loop, in case one of its own handlers is still running; it has
    // left the layout, so items() no longer finds it.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const Overwrite overwrite = currentOverwrite(profileId_).value_or(Overwrite{});
  for (const Rule& rule : rulesProvider().value()) {
    // The handler keeps its own copy of the id, because the list that the loop walks may be
    // replaced while the row lives.
    const QString id = rule.id;
    // The value reported by the row is ignored: toggle flips what the profile stores, and the
    // listener then sets the row to the result.
    rowsLayout_->addWidget(new RuleStatusItem(OverwriteOps::isGlobalRuleInForce(overwrite, id), rule,
                                              [this, id](bool) { toggle(id); }));
  }
  rowsLayout_->addStretch(1);
}

void EditGlobalAddedRules::toggle(const QString& ruleId) {
  updateOverwrite(profileId_, [&](Overwrite o) { return OverwriteOps::withGlobalRuleToggled(std::move(o), ruleId); });
}

// ---- script content ----

ScriptContent::ScriptContent(QString profileId, QWidget* parent) : QWidget(parent), profileId_(std::move(profileId)) {
  const auto l10n = AppLocalizations::current();
  auto* header = new InfoHeader(Info{l10n.overrideScript(), std::nullopt});
  group_ = new RadioGroupBox(QVariant(), [this](const QVariant& value) {
    // The stored choice is needed because withScriptTapped works on an id: it clears the choice
    // when given the chosen script, and cannot do so from a value that names none.
    const auto overwrite = currentOverwrite(profileId_).value_or(Overwrite{});
    // Switching the chosen radio off reports no value: the chosen script was tapped.
    tapScript(value.isValid() ? value.toString() : overwrite.scriptOverwrite.scriptId.value_or(QString()));
  });
  rowsLayout_ = new QVBoxLayout(group_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  configureCard_ = forwardCard(l10n.goToConfigureScript(), [this] {
    // A route that gives no page leaves the tap without effect.
    if (QWidget* page = Navigation::buildRoute(QStringLiteral("scripts"))) {
      runDetached(BaseNavigator::push<bool>(this, page), QStringLiteral("scripts"));
    }
  });
  auto* card = new QWidget();
  Column{Margins(kPagePadding, kSectionGap, kPagePadding, 0), configureCard_}.attachTo(card);
  Column{Margins{0}, header, group_, card}.attachTo(this);
  // A change of scripts rebuilds the rows but leaves the choice alone; the watch below sets that
  // from the profile.
  cells::watch(this, scriptsProvider(), [this](const std::vector<Script>&) { rebuild(); });
  cells::watch(this, profileOverwriteProvider()(profileId_), [this](const std::optional<Overwrite>& overwrite) {
    const auto id = overwrite ? overwrite->scriptOverwrite.scriptId : std::nullopt;
    // An invalid QVariant stands for no choice, both when the profile has no script and when the
    // profile itself is missing.
    group_->setGroupValue(id ? QVariant(*id) : QVariant());
  });
}

void ScriptContent::rebuild() {
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    // As with the global rules, the row is deleted later and its layout item at once.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const Script& script : scriptsProvider().value()) {
    const QString id = script.id;
    rowsLayout_->addWidget(new ListItem({.title = ListItem::text(script.label),
                                         .delegate = RadioDelegate{.value = id, .onTap = [this, id] { tapScript(id); }}}));
  }
}

void ScriptContent::tapScript(const QString& scriptId) {
  updateOverwrite(profileId_, [&](Overwrite o) { return OverwriteOps::withScriptTapped(std::move(o), scriptId); });
}

// ---- page ----

OverwriteView::OverwriteView(QString profileId, QWidget* parent)
    : QWidget(parent),
      profileId_(std::move(profileId)),
      originOverwriteData_(OverwriteOps::origin(currentOverwrite(profileId_))) {
  // The opening overrides are read through profileId_ in the initialisers above, so that member
  // must stay declared before originOverwriteData_ in the class.
  const auto l10n = AppLocalizations::current();
  reset_ = commonMinFilledButtonTheme(new FilledButton(l10n.reset(), FilledButton::Style::filled));
  connect(reset_, &QAbstractButton::clicked, this, [this] { runDetached(reset(), QStringLiteral("reset")); });

  auto* modeHeader = new InfoHeader(Info{l10n.overrideMode(), std::nullopt});
  standardCard_ = new SettingInfoCard(Info{l10n.standard(), QStringLiteral("star")}, false,
                                      [this] { setType(OverwriteType::standard); });
  scriptCard_ = new SettingInfoCard(Info{l10n.script(), QStringLiteral("rocket_launch")}, false,
                                    [this] { setType(OverwriteType::script); });
  QWidget* cards = Row{Margins(kPagePadding, 0, kPagePadding, 0), Spacing{kCardGap}, standardCard_, scriptCard_,
                       Stretch{}}.widget();
  auto* cardStrip = new CommonScrollView(cards, Qt::Horizontal);
  // Room below the cards for the bar (shown while the strip scrolls), so that it never covers them.
  cardStrip->setGutter(metrics::kScrollBarGutter);
  description_ = new ThemedLabel({}, {.role = TextRole::bodySmall, .color = &ColorScheme::onSurfaceVariant});
  description_->setWordWrap(true);
  auto* descriptionBox = new QWidget();
  Column{Margins(kPagePadding, kSectionGap / 2, kPagePadding, kSectionGap), description_}.attachTo(descriptionBox);

  // Both contents are built once and live as long as the page. Changing the mode hides one of
  // them, so selected rules are still selected after switching to script and back.
  standard_ = new StandardContent(profileId_);
  script_ = new ScriptContent(profileId_);
  auto* content = new QWidget();
  Column{Margins(0, 0, 0, kPageBottom), modeHeader, cardStrip, descriptionBox, standard_, script_, Stretch{}}.attachTo(
      content);
  auto* scroll = new CommonScrollView(content);

  // The scaffold shows its actions whenever it lays out its bar: the button's
  // own visibility lives inside a holder.
  auto* actions = new QWidget();
  Row{Margins{0}, reset_}.attachTo(actions);
  auto* scaffold = new CommonScaffold({.title = l10n.override(), .body = scroll, .actions = {actions}});
  auto* scope = new CommonPopScope(scaffold, [self = QPointer<OverwriteView>(this)]() -> QCoro::Task<bool> {
    // When the page has already gone there is no selection to clear, and the back request may
    // proceed.
    co_return !self || self->handleBack();
  });
  Column{Margins{0}, scope}.attachTo(this);
  // Comes last, as refresh sets the cards, the description, both contents and the Reset button.
  cells::watch(this, profileOverwriteProvider()(profileId_),
               [this](const std::optional<Overwrite>& overwrite) { refresh(overwrite); });
}

OverwriteView::~OverwriteView() {
  // The kernel set-up is checked once, after the page has gone.
  QPointer<QObject> controller = globalState().appController();
  // The call waits for the event loop and captures the controller alone, nothing of the page being
  // destroyed. The guarded pointer makes it do nothing if the controller has gone by then.
  QTimer::singleShot(0, controller, [controller] {
    if (auto* app = qobject_cast<AppController*>(controller.data())) app->checkNeedSetup();
  });
}

void OverwriteView::refresh(const std::optional<Overwrite>& overwrite) {
  const auto l10n = AppLocalizations::current();
  // A missing profile is shown in standard mode, the same default that origin() gives.
  const OverwriteType type = overwrite ? overwrite->type : OverwriteType::standard;
  reset_->setVisible(OverwriteOps::showReset(overwrite, originOverwriteData_));
  standardCard_->setSelected(type == OverwriteType::standard);
  scriptCard_->setSelected(type == OverwriteType::script);
  description_->setText(type == OverwriteType::standard ? l10n.standardModeDesc() : l10n.scriptModeDesc());
  standard_->setVisible(type == OverwriteType::standard);
  script_->setVisible(type == OverwriteType::script);
}

void OverwriteView::setType(OverwriteType type) {
  updateOverwrite(profileId_, [&](Overwrite o) { return OverwriteOps::withType(std::move(o), type); });
}

QCoro::Task<> OverwriteView::reset() {
  QPointer<OverwriteView> self(this);
  auto awaited4 = showDestructiveQuestion(this, AppLocalizations::current().resetPageChangesTip());
  const auto confirmed = co_await std::move(awaited4);
  // The page may be gone once the question is answered, and anything but a clear yes leaves the
  // overrides as they are.
  if (!self || confirmed != true) co_return;
  const Overwrite origin = originOverwriteData_;
  // The current overrides are ignored and replaced whole, so this also takes back global rules
  // switched and scripts chosen since the page opened. The overrides then equal the opening ones,
  // and refresh hides the button.
  updateOverwrite(profileId_, [&](const Overwrite&) { return origin; });
}

bool OverwriteView::handleBack() {
  const auto overwrite = currentOverwrite(profileId_);
  const bool standard = !overwrite || overwrite->type == OverwriteType::standard;
  // In script mode the page may close at once, even with rules still selected in the hidden
  // standard content. In standard mode, that content decides.
  return !standard || standard_->handleBack();
}
