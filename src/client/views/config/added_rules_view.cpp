/*
 * Shows the shared list of added rules and edits it in place. Actions write a new list or a new
 * selection into cells, and watchers on those cells call refresh(), which sets the buttons, the
 * list and the empty view from both. The selection cell is found by an id made for this page.
 * Deleting and resetting ask first and run as coroutines, so they check that the page still exists
 * before they act on the answer.
 */
#include "views/config/added_rules_view.h"

#include <QScrollArea>

#include "base/collection_ext.h"
#include "common/detached.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "features/overwrite/rule_list.h"
#include "features/overwrite/rule_widgets.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"

namespace {

}  // namespace

// The rules are copied here, before a watcher is attached: this copy is what reset() puts back and
// what later lists are compared with.
AddedRulesView::AddedRulesView(QWidget* parent)
    : QWidget(parent), selectionKey_(Utils::id()), originRules_(rulesProvider().value()) {
  const auto l10n = AppLocalizations::current();
  delete_ = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete")));
  reset_ = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("replay")));
  selectAll_ = commonMinFilledButtonTheme(new FilledButton(l10n.selectAll(), FilledButton::Style::filled));
  add_ = commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal));
  // The slots drop the returned tasks: a QCoro task starts at once and runs on without being
  // awaited.
  connect(delete_, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
  connect(reset_, &QAbstractButton::clicked, this, [this] { reset(); });
  connect(selectAll_, &QAbstractButton::clicked, this, [this] { selectAll(); });
  connect(add_, &QAbstractButton::clicked, this, [this] { add(); });
  auto* actions = new QWidget();
  Row{Margins(0, 0, metrics::kActionTrailingSpace, 0), Spacing{metrics::kActionGapSmall}, delete_, reset_, selectAll_, add_}
      .attachTo(actions);

  list_ = new RuleItemList({.onSelected = [this](const QString& id) { toggleSelected(id); },
                            .onEdit = [this](const Rule& rule) { edit(rule); },
                            .onReorder = [this](int from, int to) { reorder(from, to); },
                            .onDelete =
                                [this](const QString& id) {
                                  // With rules selected, the key deletes them, as the delete button does.
                                  if (!selectedItemsProvider(selectionKey_).value().empty()) {
                                    runDetached(deleteSelected(), QStringLiteral("delete"));
                                    return;
                                  }
                                  const auto l10n = AppLocalizations::current();
                                  // The single id becomes a set of one, so this path shares the
                                  // question and the selection clean-up with the multiple delete.
                                  runDetached(deleteRules({id}, l10n.deleteTip(l10n.rule())),
                                              QStringLiteral("deleteRule"));
                                }},
                           screens::kActionListPadding);
  scroll_ = new CommonScrollView(list_);
  empty_ = new NullStatus(l10n.nullTip(l10n.rule()), EmptyIllustration::rule);
  auto* body = new QWidget();
  Column{Margins{0}, Item{scroll_, 1}, Item{empty_, 1}}.attachTo(body);

  auto* scaffold = new BaseScaffold(l10n.addedRules(), {actions}, body);
  // A page that is already gone answers true, so it does not hold up the back request.
  auto* scope = new CommonPopScope(scaffold, [self = QPointer<AddedRulesView>(this)]() -> QCoro::Task<bool> {
    co_return !self || self->handleBack();
  });
  Column{Margins{0}, scope}.attachTo(this);

  // Both watchers call back at once: the page is filled once, after both.
  building_ = true;
  cells::watch(this, rulesProvider(), [this](const std::vector<Rule>& rules) {
    // The rules the page opened with are its originals: only a change is compared.
    if (!building_) changed_ = rules != originRules_;
    refresh();
  });
  cells::watch(this, selectedItemsProvider(selectionKey_), [this](const std::set<QString>&) { refresh(); });
  // The flag must be cleared before the call, because refresh() returns at once while it is set.
  building_ = false;
  refresh();
}

AddedRulesView::~AddedRulesView() {
  // The scope goes before the selection is emptied, so that the change of the cell does not call
  // refresh() on a page being destroyed.
  cells::scopeOf(this).clear();
  selectedItemsProvider(selectionKey_).set({});
}

// Sets the whole page from the rules and the selection. With two rules and one of them selected,
// delete and Select all show while reset and Add hide; with nothing selected, Add shows, and reset
// joins it once the rules differ from the originals.
void AddedRulesView::refresh() {
  if (building_) return;
  const auto& rules = rulesProvider().value();
  const auto& selection = selectedItemsProvider(selectionKey_).value();
  const bool selecting = !selection.empty();
  // Asked before the visibility changes, because Qt moves the focus away from a widget that gets
  // hidden.
  const bool keyboardHere = holdsKeyboard(this);
  delete_->setVisible(selecting);
  reset_->setVisible(!selecting && changed_);
  selectAll_->setVisible(selecting);
  add_->setVisible(!selecting);
  scroll_->setVisible(!rules.empty());
  empty_->setVisible(rules.empty());
  list_->setRules(rules, selection);
  // The keyboard stays on the page when its part goes: on the rules, else on Add.
  if (keyboardHere) keepKeyboard(this, {list_->list(), add_});
}

namespace {

// The rule in the added rules, and the dialog closes once the settings file holds it.
QCoro::Task<bool> keepRule(Rule rule) {
  // The cell is set before the write is asked for, so the settings being written already hold the
  // rule. The outcome of the write is the answer the dialog gets.
  rulesProvider().set(RulesExt::updateWith(rulesProvider().value(), rule));
  auto writing = writeSettingsNow();
  co_return co_await std::move(writing);
}

}  // namespace

QCoro::Task<> AddedRulesView::add() {
  // No rule is handed over, so the dialog starts a new one; keepRule stores it just as it does for
  // edit().
  auto awaited0 = showRuleDialog(this, std::nullopt, keepRule);
  co_await std::move(awaited0);
}

QCoro::Task<> AddedRulesView::edit(Rule rule) {
  auto awaited1 = showRuleDialog(this, std::move(rule), keepRule);
  co_await std::move(awaited1);
}

void AddedRulesView::toggleSelected(const QString& ruleId) {
  auto& cell = selectedItemsProvider(selectionKey_);
  cell.set(RuleListOps::toggled(cell.value(), ruleId));
}

void AddedRulesView::selectAll() {
  auto& cell = selectedItemsProvider(selectionKey_);
  cell.set(RuleListOps::selectAll(cell.value(), rulesProvider().value()));
}

QCoro::Task<> AddedRulesView::deleteSelected() {
  const auto l10n = AppLocalizations::current();
  // deleteRules() takes the ids by value: what is selected now is what gets deleted, even if the
  // selection changes while the question is open.
  auto asked = deleteRules(selectedItemsProvider(selectionKey_).value(), l10n.deleteMultipTip(l10n.rule()));
  co_await std::move(asked);
}

QCoro::Task<> AddedRulesView::deleteRules(std::set<QString> ids, QString question) {
  if (ids.empty()) co_return;
  QPointer<AddedRulesView> self(this);
  const auto l10n = AppLocalizations::current();
  auto awaited2 = showDestructiveQuestion(this, question, l10n.tip());
  const auto confirmed = co_await std::move(awaited2);
  // self is tested first, since the page may have been destroyed during the wait. An answer
  // without a value counts as a no.
  if (!self || confirmed != true) co_return;
  // The list is read again after the wait, so rules added or changed meanwhile are kept.
  rulesProvider().set(RuleListOps::withoutSelected(rulesProvider().value(), ids));
  auto& cell = selectedItemsProvider(selectionKey_);
  // Deleted ids must leave the selection too, or the page would go on selecting rules that no
  // longer exist. With a and b selected and b deleted, a stays selected.
  cell.set(RuleListOps::withoutIds(cell.value(), ids));
}

QCoro::Task<> AddedRulesView::reset() {
  QPointer<AddedRulesView> self(this);
  auto awaited3 = showDestructiveQuestion(this, AppLocalizations::current().resetPageChangesTip());
  const auto confirmed = co_await std::move(awaited3);
  if (!self || confirmed != true) co_return;
  // The watcher then finds the rules equal to the originals, so changed_ turns false and the reset
  // button hides.
  rulesProvider().set(originRules_);
}

void AddedRulesView::reorder(int oldIndex, int newIndex) {
  rulesProvider().set(RuleListOps::reordered(rulesProvider().value(), oldIndex, newIndex));
}

bool AddedRulesView::handleBack() {
  auto& cell = selectedItemsProvider(selectionKey_);
  // With rules selected, the first request only empties the selection and returns false; the next
  // one finds it empty and returns true.
  if (cell.value().empty()) return true;
  cell.set({});
  return false;
}
