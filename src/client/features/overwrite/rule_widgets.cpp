/*
 * Holds the dialog for one rule, the row that switches a global rule, and the selectable list of
 * rules. In the dialog, form_ is the working state: typing writes into it, and showForm carries
 * changes made elsewhere back to the widgets. Confirming validates both fields, then either closes
 * with the rule or hands it to the keeper and closes once that reports success. The row and the
 * list keep no decisions of their own: they report a tap through callbacks and show what their
 * owner sets afterwards.
 */
#include "features/overwrite/rule_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/popup_menu_item_data.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/popup/common_popup.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kFieldGap = 16;
constexpr int kFlagGap = 16;
constexpr int kTargetWidth = 200;

// Same order as addedRuleActions(), because chooseKind turns the chosen position straight back
// into a kind.
QStringList kindKeywords() {
  QStringList keywords;
  for (const RuleAction action : RuleActionExt::addedRuleActions()) keywords << RuleActionExt::keyword(action);
  return keywords;
}

int kindIndex(RuleAction action) {
  const auto& actions = RuleActionExt::addedRuleActions();
  const auto it = std::find(actions.begin(), actions.end(), action);
  // A stored line may have a kind that is not offered for added rules; -1 then marks no entry as
  // the current one.
  return it == actions.end() ? -1 : static_cast<int>(it - actions.begin());
}

}  // namespace

AddOrEditRuleDialog::AddOrEditRuleDialog(std::optional<Rule> rule, RuleKeeper keep, QWidget* parent)
    : DialogShell(parent), rule_(std::move(rule)), form_(RuleForm::forRule(rule_)), keep_(std::move(keep)) {
  const auto l10n = AppLocalizations::current();
  kindButton_ = new FilledButton(RuleActionExt::keyword(form_.ruleAction), FilledButton::Style::tonal);
  connect(kindButton_, &QAbstractButton::clicked, this, [this] { chooseKind(); });

  // The validators share this flag with submit(). Until the first confirm it is off and they
  // report nothing, so leaving an empty field does not show an error at once.
  const auto armed = checked_;
  contentField_ = new OutlinedTextField({.label = l10n.content(),
                                         .text = form_.content,
                                         // A rule is one line: its row shows it so, and the kernel reads it so.
                                         .oneLine = l10n.content(),
                                         .mode = ValidationMode::onUnfocus,
                                         .validator = [armed, this](const QString&) -> std::optional<QString> {
                                           return *armed ? form_.contentError() : std::nullopt;
                                         }});
  // The validator looks at form_ and not at the text it is given, so each edit must be written
  // through here.
  connect(contentField_->editor(), &QPlainTextEdit::textChanged, this,
          [this] { form_.content = contentField_->text(); });
  connect(contentField_, &OutlinedTextField::submitted, this, [this] { submit(); });
  connect(contentField_, &OutlinedTextField::heightChanged, this, [this] { refit(); });

  sourceCard_ = new SettingTextCard(l10n.sourceIp(), form_.src, [this] {
    form_.src = !form_.src;
    showForm();
  });
  noResolveCard_ = new SettingTextCard(l10n.noResolve(), form_.noResolve, [this] {
    form_.noResolve = !form_.noResolve;
    showForm();
  });
  flags_ = new QWidget();
  Row{Spacing{kFlagGap}, Item{sourceCard_, 1}, Item{noResolveCard_, 1}}.attachTo(flags_);

  auto* body = new QWidget();
  Column{Spacing{kFieldGap}, Item{kindButton_, 0, Qt::AlignLeft}, contentField_, buildTargetField(), flags_}.attachTo(
      body);
  auto* confirm = new TextButton(l10n.confirm());
  connect(confirm, &QAbstractButton::clicked, this, [this] { submit(); });
  confirmButton_ = confirm;
  setFrame(new CommonDialog(rule_ ? l10n.editRule() : l10n.addRule(), body, {confirm}));
  // Needs every field, card and button in place, including the target field made by
  // buildTargetField.
  showForm();
  // After its parts have taken the new theme: the dialog takes their new size.
  // The dialog takes the body's new size once its parts have taken theirs (another text scale).
  body_ = body;
  body_->installEventFilter(this);
}

bool AddOrEditRuleDialog::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = DialogShell::eventFilter(watched, event);
  // The base class has its turn first and its answer is returned, so the layout request still
  // reaches the body.
  if (watched == body_ && event->type() == QEvent::LayoutRequest) refit();
  return handled;
}

QWidget* AddOrEditRuleDialog::buildTargetField() {
  const auto l10n = AppLocalizations::current();
  const auto armed = checked_;
  // The built-in targets open in a menu under the arrow inside the field; any other text may be typed.
  auto* menu = new CommonPopupBox(
      [](const CommonPopupBox::Open& open) {
        auto* arrow = new IconButton(QStringLiteral("arrow_drop_down"));
        QObject::connect(arrow, &QAbstractButton::clicked, arrow, [open] { open({}); });
        return arrow;
      },
      [this] {
        std::vector<PopupMenuItemData> items;
        for (const QString& target : RuleForm::targetEntries()) {
          // Setting the text takes the same way as typing: the field's change signal writes it
          // into form_. The field is looked up when an entry is pressed, as it is created after
          // this menu.
          items.push_back({.label = target, .onPressed = [this, target] { targetField_->setText(target); }});
        }
        return new CommonPopupMenu(std::move(items));
      });
  targetMenu_ = menu;
  targetField_ = new OutlinedTextField({.label = l10n.ruleTarget(),
                                        .text = form_.target,
                                        .oneLine = l10n.ruleTarget(),
                                        .mode = ValidationMode::onUnfocus,
                                        .validator = [armed, this](const QString&) -> std::optional<QString> {
                                          return *armed ? form_.targetError() : std::nullopt;
                                        },
                                        .trailing = menu});
  connect(targetField_->editor(), &QPlainTextEdit::textChanged, this, [this] { form_.target = targetField_->text(); });
  connect(targetField_, &OutlinedTextField::submitted, this, [this] { submit(); });
  connect(targetField_, &OutlinedTextField::heightChanged, this, [this] { refit(); });
  targetField_->setMaximumWidth(kTargetWidth);
  return targetField_;
}

void AddOrEditRuleDialog::showForm() {
  kindButton_->setText(RuleActionExt::keyword(form_.ruleAction));
  // Text is set just where it differs, so a redraw caused by a flag or a new kind does not disturb
  // a field being edited.
  if (contentField_->text() != form_.content) contentField_->setText(form_.content);
  if (targetField_->text() != form_.target) targetField_->setText(form_.target);
  sourceCard_->setSelected(form_.src);
  noResolveCard_->setSelected(form_.noResolve);
  const bool flags = RuleActionExt::hasParams(form_.ruleAction);
  // isVisibleTo tells whether the flags would show once the dialog does; isVisible would be false
  // before that, whatever was set. The dialog is refitted on a real change alone.
  if (flags_->isVisibleTo(this) != flags) {
    flags_->setVisible(flags);
    refit();
  }
}

void AddOrEditRuleDialog::setRule(std::optional<Rule> rule) {
  // Being given the same rule again must not throw away what has been typed since.
  if (rule == rule_) return;
  rule_ = std::move(rule);
  form_.refill(rule_);
  showForm();
}

QCoro::Task<> AddOrEditRuleDialog::chooseKind() {
  QPointer<AddOrEditRuleDialog> self(this);
  auto awaited0 = showOptionsDialog(this, AppLocalizations::current().ruleName(), kindKeywords(),
                                                 kindIndex(form_.ruleAction));
  const auto chosen = co_await std::move(awaited0);
  // The dialog may have been closed during the choice, or the choice dismissed; the kind then
  // stays as it was.
  if (!self || !chosen) co_return;
  const auto& actions = RuleActionExt::addedRuleActions();
  // Tested while still signed: a negative index cast to size_t would become a huge one.
  if (*chosen < 0 || *chosen >= static_cast<int>(actions.size())) co_return;
  form_.ruleAction = actions[static_cast<std::size_t>(*chosen)];
  showForm();
}

void AddOrEditRuleDialog::submit() {
  *checked_ = true;
  // Both fields are validated before the results are combined, so that an error shows in each;
  // joined directly by a short-circuit, the second would be skipped after a failure in the first.
  const bool content = contentField_->validate();
  const bool target = targetField_->validate();
  if (!content || !target || !form_.isValid()) return;
  // Without a keeper the caller gets the rule as the dialog's result and stores it itself.
  if (!keep_) {
    close(form_.result(rule_));
    return;
  }
  // A second confirm while the first is still being kept is dropped, so the keeper does not run
  // twice at once.
  if (keeping_) return;
  runDetached(keepThenClose(form_.result(rule_)), QStringLiteral("Keeping the rule"));
}

QCoro::Task<> AddOrEditRuleDialog::keepThenClose(Rule rule) {
  QPointer<AddOrEditRuleDialog> self(this);
  keeping_ = true;
  // A new rule given once is the same rule at the next confirm, not a second one.
  rule_ = rule;
  auto keeping = keep_(rule);
  const bool kept = co_await std::move(keeping);
  // The dialog can be destroyed while the keeper works, so no member is touched before this test.
  if (!self) co_return;
  keeping_ = false;
  // On failure the dialog stays open with its text, and as keeping_ is off again, the user can
  // confirm once more.
  if (kept) close(std::move(rule));
}

QCoro::Task<std::optional<Rule>> showRuleDialog(QWidget* context, std::optional<Rule> rule, RuleKeeper keep) {
  auto awaited1 = showCommonDialog<Rule>(context, new AddOrEditRuleDialog(std::move(rule), std::move(keep)));
  co_return co_await std::move(awaited1);
}

RuleStatusItem::RuleStatusItem(bool status, const Rule& rule, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), status_(status) {
  switch_ = new CommonSwitch(status, [onChanged](bool value) {
    if (onChanged) onChanged(value);
  });
  // The card below turns it and is the Tab stop.
  switch_->setFocusPolicy(Qt::NoFocus);
  // A rule line has no spaces: it may wrap after any comma (a zero-width space
  // there), and whatever still does not fit is cut rather than pushing the switch out.
  QString shown = rule.value;
  shown.replace(QLatin1Char(','), QStringLiteral(",\u200B"));
  auto* title = new ThemedLabel(shown, {.role = TextRole::bodyLarge, .mono = true});
  title->setWordWrap(true);
  title->setMinimumWidth(0);
  // Its height follows its width, as the wrap set it (a new policy would drop that
  // until the next font: the row built at one scale would be a line taller than
  // one switched to it).
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  title->setSizePolicy(policy);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new ListItem({.title = title, .trailing = switch_});
  // In Qt this attribute also covers a widget's children, so a transparent row would keep clicks
  // from the switch. The title alone lets them through.
  row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  card_ = new CommonCard(row, {.type = CommonCardType::filled,
                               .onPressed = [this, onChanged] {
                                 // Asks for the opposite of the shown status without changing it.
                                 // From on, a press reports false; once the owner has called
                                 // setStatus(false), the next reports true.
                                 if (onChanged) onChanged(!status_);
                               },
                               .radius = parts::kSelectedItemRadius});
  Column{Margins{0}, card_}.attachTo(this);
}

void RuleStatusItem::setStatus(bool status) {
  // Both change together: the card counts its next press from status_, while the user sees the
  // switch.
  status_ = status;
  switch_->setValue(status);
}

RuleItemList::RuleItemList(Callbacks callbacks, int verticalPadding, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  // The list holds no rules; it asks for them by index through these functions, so an index refers
  // to what setRules gave last.
  list_ = new SelectableCardList(
      {.count = [this] { return static_cast<int>(rules_.size()); },
       .text = [this](int index) { return rules_[static_cast<std::size_t>(index)].value; },
       .selected = [this](int index) { return selection_.count(rules_[static_cast<std::size_t>(index)].id) != 0; }},
      {.onSelected =
           [this](int index) {
             if (callbacks_.onSelected) callbacks_.onSelected(rules_[static_cast<std::size_t>(index)].id);
           },
       .onPressed =
           [this](int index) {
             if (callbacks_.onEdit) callbacks_.onEdit(rules_[static_cast<std::size_t>(index)]);
           },
       .onDelete =
           [this](int index) {
             if (callbacks_.onDelete) callbacks_.onDelete(rules_[static_cast<std::size_t>(index)].id);
           },
       .onReorder =
           [this](int from, int to) {
             // The move is reported and not applied to rules_; the new order shows when the owner
             // passes it to setRules.
             if (callbacks_.onReorder) callbacks_.onReorder(from, to);
           }},
      {.monospace = true, .paddingTop = verticalPadding, .paddingBottom = verticalPadding});
  Column{Margins{0}, list_, Stretch{}}.attachTo(this);
}

void RuleItemList::setRules(std::vector<Rule> rules, std::set<QString> selection) {
  rules_ = std::move(rules);
  selection_ = std::move(selection);
  // Announced after both members are replaced, since the list reads the rules and the selection
  // back through the functions above.
  list_->modelChanged();
}
