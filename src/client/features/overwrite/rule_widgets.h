#pragma once

// The rule dialog and the rows that show rules: the added-rules page and the
// override page both use them.
//
//   auto rule = co_await showRuleDialog(this, std::nullopt);   // none when dismissed
//   if (rule) rulesProvider().set(RulesExt::updateWith(rulesProvider().value(), *rule));
//
// A rule that goes into the settings is kept by a keeper the dialog awaits,
// and the dialog closes only once the keeper has kept it:
//
//   co_await showRuleDialog(this, std::nullopt, [](Rule rule) -> QCoro::Task<bool> { ... });

#include <QPointer>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/overwrite/rule_form.h"
#include "models/rule.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/list/selectable_card_list.h"

class CommonCard;
class CommonSwitch;
class FilledButton;
class SettingTextCard;

// Stores a confirmed rule; true once it is kept for good (the settings file
// holds it). Until then the dialog stays open with the rule as typed, and the
// keeper has told why.
using RuleKeeper = std::function<QCoro::Task<bool>(Rule)>;

// Adds a rule (none given) or edits one: the kind, the content, the target
// and, for the kinds that take them, the source and no-resolve flags. Confirm
// checks the form and closes with the rule (once `keep`, when given, kept
// it); a dismissal gives none.
class AddOrEditRuleDialog final : public DialogShell {
  Q_OBJECT
 public:
  explicit AddOrEditRuleDialog(std::optional<Rule> rule, RuleKeeper keep = {}, QWidget* parent = nullptr);

  // The dialog given another rule: filled again unless it equals the current one.
  void setRule(std::optional<Rule> rule);
  void submit();

  [[nodiscard]] const RuleForm& form() const { return form_; }
  [[nodiscard]] FilledButton* kindButton() const { return kindButton_; }
  [[nodiscard]] OutlinedTextField* contentField() const { return contentField_; }
  [[nodiscard]] OutlinedTextField* targetField() const { return targetField_; }
  [[nodiscard]] SettingTextCard* sourceCard() const { return sourceCard_; }
  [[nodiscard]] SettingTextCard* noResolveCard() const { return noResolveCard_; }
  [[nodiscard]] QWidget* confirmButton() const { return confirmButton_; }
  [[nodiscard]] QWidget* targetMenuButton() const { return targetMenu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> chooseKind();
  QCoro::Task<> keepThenClose(Rule rule);
  QWidget* buildTargetField();
  // Shows the form's values in the fields.
  void showForm();

  std::optional<Rule> rule_;
  RuleForm form_;
  RuleKeeper keep_;
  // A rule handed to the keeper, not answered yet.
  bool keeping_ = false;
  // The checks run only once the user confirmed.
  std::shared_ptr<bool> checked_ = std::make_shared<bool>(false);
  FilledButton* kindButton_;
  OutlinedTextField* contentField_;
  OutlinedTextField* targetField_ = nullptr;
  QWidget* targetMenu_ = nullptr;
  QWidget* flags_;
  QWidget* body_;
  SettingTextCard* sourceCard_;
  SettingTextCard* noResolveCard_;
  QWidget* confirmButton_;
};

QCoro::Task<std::optional<Rule>> showRuleDialog(QWidget* context, std::optional<Rule> rule, RuleKeeper keep = {});

// A global rule on the override page: a filled card with the rule line and a
// switch showing whether the rule is in force for the profile. The switch
// reports its new value; a tap on the card the opposite of the current one.
class RuleStatusItem final : public QWidget {
  Q_OBJECT
 public:
  RuleStatusItem(bool status, const Rule& rule, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  void setStatus(bool status);
  [[nodiscard]] CommonCard* card() const { return card_; }
  [[nodiscard]] CommonSwitch* switchControl() const { return switch_; }

 private:
  bool status_;
  CommonCard* card_;
  CommonSwitch* switch_;
};

// The rows of a list of rules (each a RuleItem: the rule line in the monospace
// style with its check box), painted so that long lists stay fast. The check
// box selects, a tap edits, a long press starts a drag.
class RuleItemList final : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const QString& ruleId)> onSelected;
    std::function<void(const Rule& rule)> onEdit;
    std::function<void(int oldIndex, int newIndex)> onReorder;
    std::function<void(const QString& ruleId)> onDelete;
  };
  RuleItemList(Callbacks callbacks, int verticalPadding, QWidget* parent = nullptr);

  void setRules(std::vector<Rule> rules, std::set<QString> selection);
  [[nodiscard]] const std::vector<Rule>& rules() const { return rules_; }
  [[nodiscard]] SelectableCardList* list() const { return list_; }

 private:
  std::vector<Rule> rules_;
  std::set<QString> selection_;
  Callbacks callbacks_;
  SelectableCardList* list_;
};
