#pragma once

// The global added rules: one list of rule lines that every profile in
// standard override mode puts ahead of its own rules. Every change is stored
// at once; the selection lives as long as the page.

#include <QPointer>
#include <QWidget>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/rule.h"

class FilledButton;
class FilledIconButton;
class NullStatus;
class QScrollArea;
class RuleItemList;

class AddedRulesView final : public QWidget {
  Q_OBJECT
 public:
  explicit AddedRulesView(QWidget* parent = nullptr);
  ~AddedRulesView() override;

  [[nodiscard]] const QString& selectionKey() const { return selectionKey_; }
  [[nodiscard]] const std::vector<Rule>& originRules() const { return originRules_; }

  // The page's actions, as the app bar's buttons run them.
  QCoro::Task<> add();
  QCoro::Task<> edit(Rule rule);
  void toggleSelected(const QString& ruleId);
  void selectAll();
  QCoro::Task<> deleteSelected();
  // Asks `question`, then deletes these rules (and takes them out of the selection).
  QCoro::Task<> deleteRules(std::set<QString> ids, QString question);
  QCoro::Task<> reset();
  void reorder(int oldIndex, int newIndex);
  // The back request: empties the selection first; true when the page may close.
  bool handleBack();

  [[nodiscard]] RuleItemList* list() const { return list_; }
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
  [[nodiscard]] NullStatus* emptyView() const { return empty_; }
  [[nodiscard]] FilledIconButton* deleteButton() const { return delete_; }
  [[nodiscard]] FilledIconButton* resetButton() const { return reset_; }
  [[nodiscard]] FilledButton* selectAllButton() const { return selectAll_; }
  [[nodiscard]] FilledButton* addButton() const { return add_; }

 private:
  void refresh();

  QString selectionKey_;
  std::vector<Rule> originRules_;
  // The rules differ from the originals (compared when they change).
  bool changed_ = false;
  // The watchers are being attached: they fill nothing yet.
  bool building_ = false;
  RuleItemList* list_;
  QScrollArea* scroll_;
  NullStatus* empty_;
  FilledIconButton* delete_;
  FilledIconButton* reset_;
  FilledButton* selectAll_;
  FilledButton* add_;
};
