#pragma once

// The user's configuration-override scripts: list, add, edit (in the editor
// page) and delete. At most one script is selected; the selection lives as
// long as the page.

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/script.h"

class EditorPage;
class FilledButton;
class FilledIconButton;
class NullStatus;
class QScrollArea;
class QVBoxLayout;

class ScriptsView final : public QWidget {
  Q_OBJECT
 public:
  explicit ScriptsView(QWidget* parent = nullptr);
  ~ScriptsView() override;

  [[nodiscard]] const QString& selectionKey() const { return selectionKey_; }
  // A tap on a row: selects it, or clears the selection when it was selected.
  void tapScript(const QString& scriptId);
  QCoro::Task<> deleteSelected();
  // Add (nothing selected) or Edit: pushes the editor page; the page is
  // returned once it is shown (for tests), null without a navigator.
  EditorPage* openEditor();
  // The back request: clears the selection first; true when the page may close.
  bool handleBack();

  // The editor's save steps and close check for `stored` (none: a new script).
  QCoro::Task<> saveScript(QPointer<QWidget> editor, std::optional<Script> stored, QString title, QString text);
  QCoro::Task<bool> checkClose(QPointer<QWidget> editor, std::optional<Script> stored, QString initialTitle,
                               QString initialText, QString title, QString text);

  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
  [[nodiscard]] NullStatus* emptyView() const { return empty_; }
  [[nodiscard]] FilledIconButton* deleteButton() const { return delete_; }
  [[nodiscard]] FilledButton* editButton() const { return edit_; }
  [[nodiscard]] FilledButton* addButton() const { return add_; }
  [[nodiscard]] QWidget* rowOf(const QString& scriptId) const;

 private:
  void refresh();
  void syncRows();
  void showSelection();
  class CommonSelectedListItem* makeRow(const Script& script, bool selected);

  QString selectionKey_;
  QScrollArea* scroll_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  NullStatus* empty_;
  FilledIconButton* delete_;
  FilledButton* edit_;
  FilledButton* add_;
};
