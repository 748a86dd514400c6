#pragma once

// A profile's overrides: the mode (standard or script), the profile's own
// added rules, the global added rules switched off for it, and the script that
// runs in script mode. Every change is stored in the profile at once; closing
// the page asks the controller once whether the kernel needs a new set-up.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "features/overwrite/rule_widgets.h"
#include "models/profile.h"

class FilledButton;
class FilledIconButton;
class NullStatus;
class QVBoxLayout;
class RadioGroupBox;
class RuleItemList;
class RuleStatusItem;
class SettingInfoCard;

// The profile's own added rules, with their selection (a key of its own per page).
class StandardContent final : public QWidget {
  Q_OBJECT
 public:
  explicit StandardContent(QString profileId, QWidget* parent = nullptr);
  ~StandardContent() override;

  [[nodiscard]] const QString& selectionKey() const { return selectionKey_; }
  QCoro::Task<> add();
  QCoro::Task<> edit(Rule rule);
  void toggleSelected(const QString& ruleId);
  void selectAll();
  QCoro::Task<> deleteSelected();
  // Asks `question`, then deletes these rules (and takes them out of the selection).
  QCoro::Task<> deleteRules(std::set<QString> ids, QString question);
  void reorder(int oldIndex, int newIndex);
  // Empties the selection; true when there was none (the page may close).
  bool handleBack();
  QCoro::Task<> openGlobalRules();

  [[nodiscard]] RuleItemList* list() const { return list_; }
  [[nodiscard]] FilledIconButton* deleteButton() const { return delete_; }
  [[nodiscard]] FilledButton* selectAllButton() const { return selectAll_; }
  [[nodiscard]] FilledButton* addButton() const { return add_; }
  [[nodiscard]] QWidget* globalRulesCard() const { return globalCard_; }

 private:
  // Keeps a confirmed rule in the profile's overrides.
  [[nodiscard]] RuleKeeper keeper() const;
  void refresh(const std::optional<Overwrite>& overwrite);
  [[nodiscard]] std::vector<Rule> rules() const;

  QString profileId_;
  QString selectionKey_;
  RuleItemList* list_;
  FilledIconButton* delete_;
  FilledButton* selectAll_;
  FilledButton* add_;
  QWidget* globalCard_;
};

// The global added rules, each switched on or off for the profile.
class EditGlobalAddedRules final : public QWidget {
  Q_OBJECT
 public:
  explicit EditGlobalAddedRules(QString profileId, QWidget* parent = nullptr);
  void toggle(const QString& ruleId);
  [[nodiscard]] std::vector<RuleStatusItem*> items() const;
  [[nodiscard]] NullStatus* emptyView() const { return empty_; }

 private:
  void rebuild();

  QString profileId_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  NullStatus* empty_;
};

// The scripts to choose from in script mode.
class ScriptContent final : public QWidget {
  Q_OBJECT
 public:
  explicit ScriptContent(QString profileId, QWidget* parent = nullptr);
  void tapScript(const QString& scriptId);
  [[nodiscard]] RadioGroupBox* group() const { return group_; }
  [[nodiscard]] QWidget* configureCard() const { return configureCard_; }

 private:
  void rebuild();

  QString profileId_;
  RadioGroupBox* group_;
  QVBoxLayout* rowsLayout_;
  QWidget* configureCard_;
};

class OverwriteView final : public QWidget {
  Q_OBJECT
 public:
  explicit OverwriteView(QString profileId, QWidget* parent = nullptr);
  ~OverwriteView() override;

  [[nodiscard]] const Overwrite& originOverwriteData() const { return originOverwriteData_; }
  void setType(OverwriteType type);
  QCoro::Task<> reset();
  // The back request: the standard content's selection goes first.
  bool handleBack();

  [[nodiscard]] FilledButton* resetButton() const { return reset_; }
  [[nodiscard]] SettingInfoCard* standardCard() const { return standardCard_; }
  [[nodiscard]] SettingInfoCard* scriptCard() const { return scriptCard_; }
  [[nodiscard]] StandardContent* standardContent() const { return standard_; }
  [[nodiscard]] ScriptContent* scriptContent() const { return script_; }

 private:
  void refresh(const std::optional<Overwrite>& overwrite);

  QString profileId_;
  Overwrite originOverwriteData_;
  FilledButton* reset_;
  SettingInfoCard* standardCard_;
  SettingInfoCard* scriptCard_;
  class QLabel* description_;
  StandardContent* standard_;
  ScriptContent* script_;
};
