#pragma once

// Full pages that edit a list of texts or a map of texts: add and edit through
// the add dialog (validated), select, select all, delete, reset, and long-press
// reordering. Leaving the page with nothing selected closes it with the current
// list (QStringList) or map (InputListModel::MapEntries, in entry order);
// leaving with a selection only clears the selection.
//
//   auto rules = co_await BaseNavigator::push<QStringList>(this, new ListInputPage(l10n.rules(), rules));
//   auto hosts = co_await BaseNavigator::push<InputListModel::MapEntries>(
//       this, new MapInputPage(l10n.hosts(), hosts));

#include <QWidget>
#include <any>
#include <functional>

#include <qcoro/qcorotask.h>

#include "widgets/input/input_list_model.h"
#include "widgets/input/input_list_view.h"

class CommonScaffold;
class FilledButton;
class FilledIconButton;
class NullStatus;
class QStackedWidget;

class InputPage : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] const InputListModel& model() const { return model_; }
  [[nodiscard]] InputListView* view() const { return view_; }
  [[nodiscard]] NullStatus* emptyView() const { return empty_; }
  [[nodiscard]] bool isShowingEmpty() const;
  [[nodiscard]] CommonScaffold* scaffold() const { return scaffold_; }
  [[nodiscard]] FilledIconButton* deleteButton() const { return delete_; }
  [[nodiscard]] FilledIconButton* resetButton() const { return reset_; }
  [[nodiscard]] FilledButton* selectAllButton() const { return selectAll_; }
  [[nodiscard]] FilledButton* addButton() const { return add_; }

  void handleSelected(quint64 id);
  void handleSelectAll();
  void handleDelete();
  // The Delete key on an entry: the selection goes when there is one (as by
  // the delete button), else that entry.
  void handleDeleteKey(quint64 id);
  QCoro::Task<> handleReset();
  void handleReorder(int oldIndex, int newIndex);
  QCoro::Task<> handleAddOrEdit(std::optional<quint64> editing);
  // A back request: clears the selection, or closes the page with its result.
  QCoro::Task<bool> handlePop();

 Q_SIGNALS:
  void changed();

 protected:
  InputPage(const QString& title, InputListModel model, InputListView::Text titleText, InputListView::Text subtitleText,
            QWidget* parent);
  [[nodiscard]] virtual std::any result() const = 0;

 private:
  void refresh();

  InputListModel model_;
  InputListView* view_;
  NullStatus* empty_;
  QStackedWidget* body_;
  CommonScaffold* scaffold_;
  FilledIconButton* delete_;
  FilledIconButton* reset_;
  FilledButton* selectAll_;
  FilledButton* add_;
  QWidget* deleteGap_;
  QWidget* resetGap_;
};

class ListInputPage final : public InputPage {
  Q_OBJECT
 public:
  // titleBuilder: the text shown for an item (the item itself when absent).
  ListInputPage(const QString& title, const QStringList& items, std::function<QString(const QString&)> titleBuilder = {},
                QWidget* parent = nullptr);

 protected:
  [[nodiscard]] std::any result() const override { return model().list(); }
};

class MapInputPage final : public InputPage {
  Q_OBJECT
 public:
  using EntryText = std::function<QString(const QString& key, const QString& value)>;
  // Title and subtitle of an entry: the key and the value when absent.
  MapInputPage(const QString& title, const InputListModel::MapEntries& map, EntryText titleBuilder = {},
               EntryText subtitleBuilder = {}, QWidget* parent = nullptr);

 protected:
  [[nodiscard]] std::any result() const override { return model().map(); }
};
