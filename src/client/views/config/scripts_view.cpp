#include "views/config/scripts_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>

#include "common/detached.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "pages/editor/editor_page.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/config/script_editing.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"

namespace {

constexpr int kLabelLines = 3;
// The label a row shows, kept on the row to tell a renamed script.
constexpr const char* kRowLabel = "scriptLabel";
// The id of the script an editor stored, kept on the editor.
constexpr const char* kEditedScript = "editedScriptId";

}  // namespace

ScriptsView::ScriptsView(QWidget* parent) : QWidget(parent), selectionKey_(Utils::id()) {
  const auto l10n = AppLocalizations::current();
  delete_ = commonMinIconButtonTheme(new FilledIconButton(QStringLiteral("delete")));
  edit_ = commonMinFilledButtonTheme(new FilledButton(l10n.edit(), FilledButton::Style::filled));
  add_ = commonMinFilledButtonTheme(new FilledButton(l10n.add(), FilledButton::Style::tonal));
  connect(delete_, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
  connect(edit_, &QAbstractButton::clicked, this, [this] { openEditor(); });
  connect(add_, &QAbstractButton::clicked, this, [this] { openEditor(); });
  auto* actions = new QWidget();
  Row{Margins(0, 0, metrics::kActionTrailingSpace, 0), Spacing{metrics::kActionGapSmall}, delete_, edit_, add_}
      .attachTo(actions);

  rows_ = new QWidget();
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, screens::kActionListPadding, 0, screens::kActionListPadding);
  rowsLayout_->setSpacing(0);
  scroll_ = new CommonScrollView(rows_);
  empty_ = new NullStatus(l10n.nullTip(l10n.script()), EmptyIllustration::script);
  auto* body = new QWidget();
  Column{Margins{0}, Item{scroll_, 1}, Item{empty_, 1}}.attachTo(body);

  auto* scaffold = new CommonScaffold({.title = l10n.script(), .body = body, .actions = {actions}});
  auto* scope = new CommonPopScope(scaffold, [self = QPointer<ScriptsView>(this)]() -> QCoro::Task<bool> {
    co_return !self || self->handleBack();
  });
  Column{Margins{0}, scope}.attachTo(this);

  cells::watch(this, scriptsProvider(), [this](const std::vector<Script>&) { syncRows(); });
  cells::watch(this, selectedItemProvider(selectionKey_), [this](const QString&) { showSelection(); });
}

ScriptsView::~ScriptsView() {
  cells::scopeOf(this).clear();
  selectedItemProvider(selectionKey_).set(QString());
}

CommonSelectedListItem* ScriptsView::makeRow(const Script& script, bool selected) {
  auto* title = new ThemedLabel(script.label, {.role = TextRole::bodyLarge});
  title->setWordWrap(true);
  onThemeChanged(title, [title] {
    title->setMaximumHeight(QFontMetrics(theme().font(TextRole::bodyLarge)).lineSpacing() * kLabelLines);
  });
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  const QString id = script.id;
  auto* row = new CommonSelectedListItem(
      selected, title, [this, id] { tapScript(id); }, [this, id] { tapScript(id); });
  row->setObjectName(id);
  row->setProperty(kRowLabel, script.label);
  return row;
}

// The rows follow the list: a script still there keeps its row (and with it
// the keyboard and the scroll position), a new or renamed one gets a row, a
// deleted one's row goes.
void ScriptsView::syncRows() {
  std::map<QString, CommonSelectedListItem*> old;
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (auto* row = qobject_cast<CommonSelectedListItem*>(item->widget())) old[row->objectName()] = row;
    delete item;
  }
  const QString selected = selectedItemProvider(selectionKey_).value();
  for (const Script& script : scriptsProvider().value()) {
    CommonSelectedListItem* row = nullptr;
    if (const auto found = old.find(script.id);
        found != old.end() && found->second->property(kRowLabel).toString() == script.label) {
      row = found->second;
      old.erase(found);
    } else {
      row = makeRow(script, script.id == selected);
    }
    rowsLayout_->addWidget(row);
  }
  for (const auto& [id, row] : old) {
    row->setObjectName(QString());
    row->hide();
    row->deleteLater();
  }
  rowsLayout_->addStretch(1);
  showSelection();
}

void ScriptsView::showSelection() {
  const QString selected = selectedItemProvider(selectionKey_).value();
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    if (auto* row = qobject_cast<CommonSelectedListItem*>(rowsLayout_->itemAt(i)->widget()))
      row->setSelected(row->objectName() == selected);
  }
  refresh();
}

QWidget* ScriptsView::rowOf(const QString& scriptId) const {
  return rows_->findChild<QWidget*>(scriptId, Qt::FindDirectChildrenOnly);
}

void ScriptsView::refresh() {
  const bool selecting = !selectedItemProvider(selectionKey_).value().isEmpty();
  const bool empty = scriptsProvider().value().empty();
  delete_->setVisible(selecting);
  edit_->setVisible(selecting);
  add_->setVisible(!selecting);
  scroll_->setVisible(!empty);
  empty_->setVisible(empty);
}

void ScriptsView::tapScript(const QString& scriptId) {
  auto& cell = selectedItemProvider(selectionKey_);
  cell.set(cell.value() == scriptId ? QString() : scriptId);
}

bool ScriptsView::handleBack() {
  auto& cell = selectedItemProvider(selectionKey_);
  if (cell.value().isEmpty()) return true;
  cell.set(QString());
  return false;
}

QCoro::Task<> ScriptsView::deleteSelected() {
  QPointer<ScriptsView> self(this);
  const auto l10n = AppLocalizations::current();
  auto awaited0 = showDestructiveQuestion(this, l10n.deleteTip(l10n.script()));
  const auto confirmed = co_await std::move(awaited0);
  if (!self || confirmed != true) co_return;
  auto& cell = selectedItemProvider(selectionKey_);
  scriptsProvider().del(cell.value());
  cell.set(QString());
}

EditorPage* ScriptsView::openEditor() {
  const auto stored = ScriptsExt::get(scriptsProvider().value(), selectedItemProvider(selectionKey_).value());
  const QString title = stored ? stored->label : QString();
  const QString content = stored ? stored->content : ScriptEditing::newScriptTemplate();
  QPointer<ScriptsView> self(this);
  auto* page = new EditorPage(
      {.title = title,
       .content = content,
       .languages = {Language::javaScript},
       .titleEditable = true,
       .supportRemoteDownload = true,
       .onSave =
           [self, stored](QWidget* editor, const QString& newTitle, const QString& text) {
             if (self) runDetached(self->saveScript(editor, stored, newTitle, text), QStringLiteral("Saving the script"));
           },
       .onPop = [self, stored, title, content](QWidget* editor, QString newTitle, QString text) -> QCoro::Task<bool> {
         if (!self) co_return true;
         auto awaited1 = self->checkClose(editor, stored, title, content, newTitle, text);
         co_return co_await std::move(awaited1);
       }});
  runDetached(BaseNavigator::push<bool>(this, page), QStringLiteral("Opening the script editor"));
  return page;
}

QCoro::Task<> ScriptsView::saveScript(QPointer<QWidget> editor, std::optional<Script> stored, QString title,
                                      QString text) {
  QPointer<ScriptsView> self(this);
  const auto l10n = AppLocalizations::current();
  // A script this editor stored already (its write failed) is the one it edits now.
  if (const QString id = editor ? editor->property(kEditedScript).toString() : QString(); !id.isEmpty()) {
    if (auto kept = ScriptsExt::get(scriptsProvider().value(), id)) stored = std::move(kept);
  }
  Script candidate = ScriptEditing::candidate(stored, title, text);
  if (candidate.label.isEmpty()) {
    const auto scripts = scriptsProvider().value();
    auto awaited2 = showInputDialog(
        editor ? editor.data() : static_cast<QWidget*>(this),
        {.title = l10n.save(),
         .hintText = l10n.pleaseEnterScriptName(),
         .validator = [stored, scripts](const QString& value) {
           return ScriptEditing::nameError(value, stored, scripts);
         }});
    const auto name = co_await std::move(awaited2);
    if (!self || !name || name->isEmpty()) co_return;
    candidate.label = *name;
  }
  const bool renamed = !stored || stored->label != candidate.label;
  if (renamed && scriptsProvider().isExits(candidate.label)) {
    auto awaited3 = showMessageDialog(editor ? editor.data() : static_cast<QWidget*>(this), l10n.existsTip(l10n.name()),
                               {}, false);
    co_await std::move(awaited3);
    co_return;
  }
  if (!self) co_return;
  scriptsProvider().setScript(candidate);
  // The editor closes once the script is in the settings file: one that
  // cannot be written keeps the editor open with the text (the notice of the
  // failed save says why), to be saved again or copied out.
  auto* page = qobject_cast<EditorPage*>(editor.data());
  if (page) {
    page->setProperty(kEditedScript, candidate.id);
    // The name given in the dialog is the editor's title from now on.
    if (page->currentTitle() != candidate.label) page->titleField()->setText(candidate.label);
  }
  const std::uint64_t edits = page ? page->edits() : 0;
  auto saving = writeSettingsNow();
  const bool saved = co_await std::move(saving);
  if (!self || !saved || !editor) co_return;
  // Typed on while the script was written: the newer text stays.
  page = qobject_cast<EditorPage*>(editor.data());
  if (page && page->edits() != edits) co_return;
  if (Navigator* navigator = Navigator::of(editor)) navigator->popRoute(Navigator::routeOf(editor));
}

QCoro::Task<bool> ScriptsView::checkClose(QPointer<QWidget> editor, std::optional<Script> stored,
                                          QString initialTitle, QString initialText, QString title, QString text) {
  if (!ScriptEditing::hasChanges(title, text, initialTitle, initialText)) co_return true;
  QPointer<ScriptsView> self(this);
  auto awaited4 = showMessageDialog(editor ? editor.data() : static_cast<QWidget*>(this),
                                                 AppLocalizations::current().saveChanges());
  const auto answer = co_await std::move(awaited4);
  if (!self) co_return true;
  // Dismissed: the editor stays with the user's text; Cancel drops the changes.
  if (!answer) co_return false;
  if (!*answer) co_return true;
  runDetached(saveScript(editor, std::move(stored), std::move(title), std::move(text)), QStringLiteral("Saving the script"));
  co_return false;
}
