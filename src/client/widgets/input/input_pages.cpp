/*
 * Edits a list or a map in a model of its own and hands the result over when the page closes. The
 * view and the buttons only report what the user did: a handler changes the model, then refresh()
 * derives the buttons, the empty or filled body and the view from it. Add, edit and reset wait for
 * a dialog as coroutines, so on resuming they check that the page still exists before touching the
 * model. The two subclasses supply the entries and their texts.
 */
#include "widgets/input/input_pages.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/theme/metrics.h"
#include "widgets/empty/null_status.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/sheet/sheets.h"

namespace {

// A widget and not layout spacing, so that refresh() can hide the gap together with its button.
QWidget* gap(int width) {
  auto* w = new QWidget();
  w->setFixedWidth(width);
  return w;
}

}  // namespace

InputPage::InputPage(const QString& title, InputListModel model, InputListView::Text titleText,
                     InputListView::Text subtitleText, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  const auto l10n = AppLocalizations::current();
  QPointer<InputPage> self(this);
  // The view gets a pointer to model_, not a copy, so the handlers change the very entries it
  // paints. The tasks some handlers return are dropped here: a QCoro task starts at once and runs
  // on without being awaited.
  view_ = new InputListView(&model_, std::move(titleText), std::move(subtitleText),
                            {.onSelected = [this](quint64 id) { handleSelected(id); },
                             .onPressed = [this](quint64 id) { handleAddOrEdit(id); },
                             .onDelete = [this](quint64 id) { handleDeleteKey(id); },
                             .onReorder = [this](int from, int to) { handleReorder(from, to); }});
  empty_ = new NullStatus(l10n.noData(), EmptyIllustration::data);
  body_ = new QStackedWidget();
  body_->addWidget(empty_);
  body_->addWidget(view_);

  auto* actions = new QWidget();
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  delete_ = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete")));
  reset_ = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("replay")));
  selectAll_ = commonMinFilledButtonTheme(new FilledButton(l10n.selectAll(), FilledButton::Style::filled));
  add_ = commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal));
  deleteGap_ = gap(metrics::kActionGapSmall);
  resetGap_ = gap(metrics::kActionGapSmall);
  for (QWidget* w : std::initializer_list<QWidget*>{delete_, deleteGap_, reset_, resetGap_, selectAll_, add_}) {
    row->addWidget(w, 0, Qt::AlignVCenter);
  }
  connect(delete_, &QAbstractButton::clicked, this, [this] { handleDelete(); });
  connect(reset_, &QAbstractButton::clicked, this, [this] { handleReset(); });
  connect(selectAll_, &QAbstractButton::clicked, this, [this] { handleSelectAll(); });
  // No id means a new entry; a press on a row passes the id to edit.
  connect(add_, &QAbstractButton::clicked, this, [this] { handleAddOrEdit(std::nullopt); });

  scaffold_ = new CommonScaffold({.title = title, .body = body_, .actions = {actions}});
  auto* scope = new CommonPopScope(scaffold_, [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->handlePop();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scope);
  // Comes last because it touches the buttons, the stack and the view.
  refresh();
}

bool InputPage::isShowingEmpty() const { return body_->currentWidget() == empty_; }

void InputPage::refresh() {
  // Asked before anything is hidden, since hiding the focused widget moves the focus away and the
  // answer would be lost.
  const bool keyboardHere = holdsKeyboard(this);
  const bool selecting = model_.isSelecting();
  delete_->setVisible(selecting);
  deleteGap_->setVisible(selecting);
  // Reset is offered only outside a selection and with something to undo. While selecting, the row
  // holds delete and select all; otherwise add, with reset before it when the model is changed.
  const bool resettable = !selecting && model_.isChanged();
  reset_->setVisible(resettable);
  resetGap_->setVisible(resettable);
  selectAll_->setVisible(selecting);
  add_->setVisible(!selecting);
  body_->setCurrentWidget(model_.size() == 0 ? static_cast<QWidget*>(empty_) : view_);
  view_->modelChanged();
  // The keyboard stays on the page when its part goes: on the list, else on Add.
  if (keyboardHere) keepKeyboard(this, {view_, add_});
  Q_EMIT changed();
}

void InputPage::handleSelected(quint64 id) {
  model_.toggleSelected(id);
  refresh();
}

void InputPage::handleSelectAll() {
  model_.selectAll();
  refresh();
}

void InputPage::handleDelete() {
  model_.deleteSelected();
  refresh();
}

void InputPage::handleDeleteKey(quint64 id) {
  // A selection is what the page acts on: the key removes it, as the delete button does.
  if (model_.isSelecting()) {
    handleDelete();
    return;
  }
  model_.remove(id);
  refresh();
}

QCoro::Task<> InputPage::handleReset() {
  QPointer<InputPage> self(this);
  const QString question = AppLocalizations::current().resetPageChangesTip();
  const auto confirmed = co_await showDestructiveQuestion(this, question);
  // The page may have gone while the question was open, and anything but a clear yes leaves the
  // entries alone.
  if (!self || confirmed != true) co_return;
  model_.reset();
  refresh();
}

void InputPage::handleReorder(int oldIndex, int newIndex) {
  model_.reorder(oldIndex, newIndex);
  refresh();
}

QCoro::Task<> InputPage::handleAddOrEdit(std::optional<quint64> editing) {
  const auto l10n = AppLocalizations::current();
  // This pointer leads into the model and serves only to fill the fields. The model may change
  // while the dialog is open, so after the wait the entry is looked up again by its id.
  const InputListModel::Entry* entry = editing ? model_.find(*editing) : nullptr;
  if (editing && !entry) co_return;
  QPointer<InputPage> self(this);
  const bool isMap = model_.kind() == InputListModel::Kind::map;
  // The validator reads the page's current entries when it runs.
  const auto unique = [self, editing](const QString& label) {
    return Field::Validator([self, editing, label](const QString& text) -> std::optional<QString> {
      return self ? self->model_.uniqueError(text, editing, label) : std::nullopt;
    });
  };
  AddDialog::Options options{.title = entry ? l10n.edit() : l10n.add()};
  // In a map the key is checked for uniqueness and values may repeat; in a list the value itself
  // is checked.
  if (isMap) {
    options.keyField = Field{.label = l10n.key(), .value = entry ? entry->key : QString(), .validator = unique(l10n.key())};
    options.valueField = Field{.label = l10n.value(), .value = entry ? entry->value : QString()};
  } else {
    options.valueField =
        Field{.label = l10n.value(), .value = entry ? entry->value : QString(), .validator = unique(l10n.value())};
  }
  const auto result = co_await showAddDialog(this, std::move(options));
  if (!self || !result) co_return;
  if (editing && !model_.find(*editing)) co_return;  // deleted meanwhile
  model_.addOrEdit(editing, result->first, result->second);
  refresh();
}

// Both ways answer false: either the page stays, or it has already closed itself with its result
// and the caller has nothing left to do. With entries selected, the first back request clears the
// selection and the second closes the page.
QCoro::Task<bool> InputPage::handlePop() {
  if (model_.isSelecting()) {
    model_.clearSelection();
    refresh();
    co_return false;
  }
  closeSheet(this, result());
  co_return false;
}

// The empty subtitle function makes the view leave out the second line, so list rows may be lower
// than map rows.
ListInputPage::ListInputPage(const QString& title, const QStringList& items,
                             std::function<QString(const QString&)> titleBuilder, QWidget* parent)
    : InputPage(title, InputListModel::fromList(items),
                [titleBuilder](const InputListModel::Entry& e) { return titleBuilder ? titleBuilder(e.value) : e.value; },
                {}, parent) {}

// A subtitle function is passed even without a builder, so the rows keep room for two lines.
MapInputPage::MapInputPage(const QString& title, const InputListModel::MapEntries& map, EntryText titleBuilder,
                           EntryText subtitleBuilder, QWidget* parent)
    : InputPage(title, InputListModel::fromMap(map),
                [titleBuilder](const InputListModel::Entry& e) {
                  return titleBuilder ? titleBuilder(e.key, e.value) : e.key;
                },
                [subtitleBuilder](const InputListModel::Entry& e) {
                  return subtitleBuilder ? subtitleBuilder(e.key, e.value) : e.value;
                },
                parent) {}
