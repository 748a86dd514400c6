/*
 * Builds the edit page for one profile and holds its changes until they are saved. The fields keep
 * the typed texts, autoUpdate_ follows the switch, and new file content waits in pending_, put
 * there after an edit or an upload. Editor text first passes handleSaveEdit, which closes the
 * editor once the check accepts it. handleConfirm joins the form and pending_ into one save, then
 * writes the settings and closes the sheet; handleBack may start that same save. After a wait the
 * coroutines test a QPointer before they touch the page, which may be gone by then.
 */
#include "views/profiles/edit_profile_view.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/config_check.h"
#include "common/detached.h"
#include "common/picker.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "l10n/app_localizations.h"
#include "l10n/reason_texts.h"
#include "pages/editor/editor_page.h"
#include "providers/settings_cells.h"
#include "views/profiles/profiles_view.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/dialog/structure.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/texts.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/layout/builder.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/screen_metrics.h"

namespace {

using screens::kEditProfileChipGap;
using screens::kEditProfilePadding;
using screens::kEditProfileRowGap;
using screens::kEditProfileSaveRoom;

constexpr int kUrlLines = 5;

}  // namespace

EditProfileView::EditProfileView(Profile profile, QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)), autoUpdate_(profile_.autoUpdate) {
  const auto l10n = AppLocalizations::current();
  const EditProfileForm start = EditProfileForm::from(profile_);
  // The validators capture this shared flag by value, not the view. While it is false they return
  // no error, so leaving a field empty shows nothing at first; handleConfirm sets it to true on
  // the first save, and from then on the checks report.
  const auto checked = checked_;
  name_ = new OutlinedTextField({.label = l10n.name(),
                                 .text = start.label,
                                 // The profile's card shows its name on one line.
                                 .oneLine = l10n.name(),
                                 .mode = ValidationMode::onUnfocus,
                                 .validator = [checked](const QString& text) -> std::optional<QString> {
                                   if (!*checked) return std::nullopt;
                                   // A throwaway form with just this field filled in lets the
                                   // field use the same rule that isValid applies on saving.
                                   return EditProfileForm{.label = text}.labelError();
                                 }});
  // For a profile without an address url_, autoUpdateRow_ and interval_ stay null, so code that
  // uses them has to test the pointer first.
  if (isUrlProfile()) {
    url_ = new OutlinedTextField({.label = l10n.url(),
                                  .text = start.url,
                                  .maxLines = kUrlLines,
                                  // An address of one line, however many it wraps over.
                                  .oneLine = l10n.url(),
                                  .mode = ValidationMode::onUnfocus,
                                  .validator = [checked](const QString& text) -> std::optional<QString> {
                                    if (!*checked) return std::nullopt;
                                    return EditProfileForm{.url = text}.urlError();
                                  }});
    // One long line that scrolls sideways: a URL has no place to wrap.
    url_->editor()->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Shown from its scheme and host, not scrolled to its end.
    url_->editor()->moveCursor(QTextCursor::Start);
    autoUpdateRow_ = new ListItem({.title = ListItem::text(l10n.autoUpdate()),
                                   .padding = QMargins(0, 0, 0, 0),
                                   .delegate = SwitchDelegate{.value = autoUpdate_,
                                                              .onChanged = [this](bool value) { setAutoUpdate(value); }}});
    interval_ = new OutlinedTextField({.label = l10n.autoUpdateInterval(),
                                       .text = start.interval,
                                       .oneLine = l10n.autoUpdateInterval(),
                                       .mode = ValidationMode::onUnfocus,
                                       .validator = [checked](const QString& text) -> std::optional<QString> {
                                         if (!*checked) return std::nullopt;
                                         return EditProfileForm{.interval = text}.intervalError();
                                       }});
  }

  fileDesc_ = new ThemedLabel({}, {.role = TextRole::bodyMedium, .color = &ColorScheme::onSurfaceVariant});
  fileDesc_->setWordWrap(true);
  auto* edit = new CommonChip(l10n.edit(), ChipType::action,
                              [this] { runDetached(editProfileFile(), QStringLiteral("editProfileFile")); });
  edit->setAvatar(QStringLiteral("edit"));
  auto* upload = new CommonChip(l10n.upload(), ChipType::action,
                                [this] { runDetached(uploadProfileFile(), QStringLiteral("uploadProfileFile")); });
  upload->setAvatar(QStringLiteral("upload"));
  auto* chips = new QWidget();
  Row{Margins{0}, Spacing{kEditProfileChipGap}, edit, upload, Stretch{}}.attachTo(chips);
  fileRow_ = new QWidget();
  Column{Margins{0}, Spacing{kEditProfileChipGap}, ListItem::text(l10n.profile()), fileDesc_, chips}.attachTo(fileRow_);
  // Hidden until readFileInfo has found the file. The edit and upload chips sit inside this row,
  // so they are out of reach until then.
  fileRow_->setVisible(false);
  QWidget* column = Column{Margins(kEditProfilePadding, kEditProfilePadding, kEditProfilePadding, kEditProfileSaveRoom),
                           Spacing{kEditProfileRowGap}, name_, url_, autoUpdateRow_, interval_, fileRow_, Stretch{}}
                        .widget();
  // setAutoUpdate returns early when the value does not change, so the starting visibility has to
  // be set here.
  if (interval_) interval_->setVisible(autoUpdate_);

  auto* save = new FloatingActionButton(QStringLiteral("save"));
  save->setLabel(l10n.save());
  connect(save, &FloatingActionButton::clicked, this, [this] { runDetached(handleConfirm(), QStringLiteral("saveProfile")); });
  save_ = save;
  auto* body = new FloatLayout(new FloatWrapper(save), new CommonScrollView(column));
  // The callback holds a QPointer because it can be called when the view is already destroyed;
  // then there is nothing left to ask about and true lets the page close.
  auto* scope = new CommonPopScope(body, [self = QPointer<EditProfileView>(this)]() -> QCoro::Task<bool> {
    if (!self) co_return true;
    auto awaited0 = self->handleBack();
    co_return co_await std::move(awaited0);
  });
  Column{Margins{0}, scope}.attachTo(this);
  runDetached(readFileInfo(), QStringLiteral("fileInfo"));
}

QString EditProfileView::filePath() const { return appPath().getProfilePath(profile_.id); }

QCoro::Task<> EditProfileView::readFileInfo() {
  QPointer<EditProfileView> self(this);
  const QString path = filePath();
  // The worker gets the path by value and leaves the widget alone, since widgets may be used only
  // on the main thread. A missing path or a directory gives no info, which keeps the row hidden.
  auto awaited1 = QtConcurrent::run([path]() -> std::optional<FileInfo> {
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile()) return std::nullopt;
    return FileInfo::fromFile(file);
  });
  const auto info = co_await std::move(awaited1);
  if (!self) co_return;
  fileInfo_ = info;
  showFileInfo();
}

void EditProfileView::showFileInfo() {
  fileRow_->setVisible(fileInfo_.has_value());
  if (fileInfo_) fileDesc_->setText(fileInfo_->desc());
  Q_EMIT fileInfoChanged();
}

void EditProfileView::setAutoUpdate(bool value) {
  if (value == autoUpdate_) return;
  autoUpdate_ = value;
  if (interval_) interval_->setVisible(value);
}

// Reads the fields as they stand, valid or not. Where a field was not built, the stored profile's
// value takes its place, so applyTo writes the same address back instead of clearing it.
EditProfileForm EditProfileView::form() const {
  return {.label = name_->text(),
          .url = url_ ? url_->text() : profile_.url,
          .interval = interval_ ? interval_->text() : EditProfileForm::from(profile_).interval,
          .autoUpdate = autoUpdate_};
}

void EditProfileView::setPending(QByteArray bytes) {
  // Shown facts follow the new content: its size, changed now.
  if (fileInfo_) {
    // The size has to be read here, before bytes is moved into pending_ below. When no file info
    // is known, none is made up and the row stays as it is.
    fileInfo_ = FileInfo{.size = bytes.size(), .lastModified = DateTime::now()};
    showFileInfo();
  }
  pending_ = std::move(bytes);
}

QCoro::Task<> EditProfileView::editProfileFile() {
  QPointer<EditProfileView> self(this);
  // The file is read from disk only while no text is cached; later openings start from the text
  // last accepted. A file that cannot be opened leaves cachedText_ unset, so the next opening
  // tries to read it again.
  if (!cachedText_) {
    const QString path = filePath();
    auto awaited2 = QtConcurrent::run([path]() -> std::optional<QString> {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
      return QString::fromUtf8(file.readAll());
    });
    const auto text = co_await std::move(awaited2);
    if (!self) co_return;
    if (text) cachedText_ = *text;
  }
  auto* page = new EditorPage(
      {.title = profile_.name(),
       .content = cachedText_.value_or(QString()),
       .languages = {Language::yaml},
       .onSave =
           [self](QWidget* editor, const QString&, const QString& text) {
             if (self) runDetached(self->handleSaveEdit(editor, text), QStringLiteral("validateConfig"));
           },
       .onPop = [self](QWidget* editor, QString, QString text) -> QCoro::Task<bool> {
         if (!self) co_return true;
         auto awaited3 = self->checkEditorClose(editor, std::move(text));
         co_return co_await std::move(awaited3);
       }});
  auto awaited4 = BaseNavigator::push<QString>(this, page);
  const auto result = co_await std::move(awaited4);
  // There is a result only when the editor was closed with a text, as handleSaveEdit does after an
  // accepted check. Leaving without one keeps both cachedText_ and pending_ as they were.
  if (!self || !result) co_return;
  cachedText_ = *result;
  setPending(result->toUtf8());
}

// Compares with the text the editor was opened with, so an unchanged text closes without a
// question. The answer has three states: none keeps the editor open, false drops the edit, and
// true starts the check.
QCoro::Task<bool> EditProfileView::checkEditorClose(QPointer<QWidget> editor, QString text) {
  if (text == cachedText_.value_or(QString())) co_return true;
  QPointer<EditProfileView> self(this);
  auto awaited5 = showMessageDialog(editor ? editor.data() : static_cast<QWidget*>(this),
                                                 AppLocalizations::current().hasCacheChange(), profile_.name());
  const auto answer = co_await std::move(awaited5);
  if (!self || !editor) co_return true;
  // Dismissed: the editor stays with the user's text; Cancel drops the edit.
  if (!answer) co_return false;
  if (!*answer) co_return true;
  // The check runs on its own while this returns false to keep the editor open. If the text is
  // accepted, handleSaveEdit closes the editor itself and passes the text on; if not, the user can
  // go on editing.
  runDetached(handleSaveEdit(editor, std::move(text)), QStringLiteral("validateConfig"));
  co_return false;
}

QCoro::Task<> EditProfileView::handleSaveEdit(QPointer<QWidget> editor, QString text) {
  AppController* controller = profilesController();
  if (!controller) co_return;
  QPointer<EditProfileView> self(this);
  // Shared with the check below, which fills it in; it stays empty when the kernel has nothing
  // against the text. The check captures this, the text and the name by value, so it does not need
  // the view to live on.
  auto message = std::make_shared<QString>();
  QPointer<AppController> guard(controller);
  std::function<QCoro::Task<>()> check = [guard, text, message, name = profile_.name()]() -> QCoro::Task<> {
    if (!guard) co_return;
    try {
      // The controller's check: a kernel is brought up first when none runs.
      auto awaited6 = guard->checkConfig(text.toUtf8());
      *message = co_await std::move(awaited6);
    } catch (const ConfigCheckNotRunError& e) {
      // Said of the profile being edited, never of the check's own copy.
      throw std::runtime_error(reason_texts::profileNotChecked(name, e.cause()).toStdString());
    }
  };
  const auto l10n = AppLocalizations::current();
  auto awaited7 = controller->safeRun(std::move(check), {.silence = false, .title = l10n.tip()});
  const bool ran = co_await std::move(awaited7);
  // A check that could not run is no acceptance: the editor keeps the text.
  if (!ran || !editor) co_return;
  // Any message is a refusal: it is shown over the editor, which stays open with the text.
  if (!message->isEmpty()) {
    auto awaited8 = showMessageDialog(editor, *message, l10n.tip(), false);
    co_await std::move(awaited8);
    co_return;
  }
  // Closing the route with the text as its result wakes the push awaited in editProfileFile, and
  // that is where the text enters cachedText_ and pending_. This function stores nothing itself.
  if (Navigator* navigator = Navigator::of(editor)) navigator->popRoute(Navigator::routeOf(editor), text);
}

QCoro::Task<> EditProfileView::uploadProfileFile() {
  AppController* controller = profilesController();
  if (!controller) co_return;
  QPointer<EditProfileView> self(this);
  // Carries the picked file out of the callback, which returns no value. Being shared, it stays
  // valid for as long as either side holds it.
  auto picked = std::make_shared<std::optional<PickedFile>>();
  std::function<QCoro::Task<>()> pick = [picked]() -> QCoro::Task<> {
    auto dialog = picker().pickerFile();
    *picked = co_await std::move(dialog);
  };
  auto awaited10 = controller->safeRun(std::move(pick), {});
  co_await std::move(awaited10);
  // A cancelled dialog, a failed run and an empty file all end here, and content that was already
  // pending stays in place.
  if (!self || !*picked || (*picked)->bytes.isEmpty()) co_return;
  setPending((*picked)->bytes);
}

bool EditProfileView::profileExists() const {
  // Looks the profile up by id in the current list; profile_ is the page's own copy and does not
  // show a deletion.
  return ProfilesExt::getProfile(profilesProvider().value(), profile_.id).has_value();
}

QCoro::Task<> EditProfileView::tellProfileGone() {
  // Nothing is written for a profile that was deleted while the page was open:
  // its file would come back as an orphan that no profile owns.
  QPointer<EditProfileView> self(this);
  // Dropped before the page closes, because handleBack asks about saving whenever pending_ is set,
  // and here there is no profile left to save to.
  pending_.reset();
  const auto l10n = AppLocalizations::current();
  auto told = showMessageDialog(this, l10n.profileGone(), l10n.tip(), false);
  co_await std::move(told);
  if (self) closeSheet(self);
}

QCoro::Task<bool> EditProfileView::handleBack() {
  if (!pending_) co_return true;
  QPointer<EditProfileView> self(this);
  const auto l10n = AppLocalizations::current();
  auto awaited11 = showMessageDialog(this, l10n.fileIsUpdate(), l10n.tip());
  const auto answer = co_await std::move(awaited11);
  if (!self) co_return true;
  // Saving keeps the page open for now: handleConfirm closes it after a successful save, and a
  // failed one leaves the user on the page with the content. Any other answer, a dismissed dialog
  // included, lets the page close without saving.
  if (answer == true) {
    runDetached(handleConfirm(), QStringLiteral("saveProfile"));
    co_return false;
  }
  co_return true;
}

QCoro::Task<> EditProfileView::handleConfirm() {
  *checked_ = true;
  // validate() stands to the left of && in the lines below so that it runs even after an earlier
  // failure; the other way round, an empty name would keep a wrong address from showing its error.
  // The interval is skipped while it is hidden.
  bool valid = name_->validate();
  if (url_) valid = url_->validate() && valid;
  if (interval_ && autoUpdate_) valid = interval_->validate() && valid;
  const EditProfileForm fields = form();
  if (!valid || !fields.isValid(isUrlProfile())) co_return;
  AppController* controller = profilesController();
  if (!controller) co_return;
  QPointer<EditProfileView> self(this);
  // Starts from the stored profile, so what the form does not cover, such as the id, is carried
  // over unchanged.
  Profile edited = fields.applyTo(profile_);
  const auto l10n = AppLocalizations::current();
  if (!profileExists()) {
    auto told = tellProfileGone();
    co_await std::move(told);
    co_return;
  }
  // Asked only when new content meets an address with automatic update on. Yes switches automatic
  // update off in the copy about to be saved; any other answer saves with it still on.
  if (pending_ && !edited.url.isEmpty() && edited.autoUpdate) {
    auto awaited12 = showMessageDialog(this, l10n.profileHasUpdate(), l10n.tip());
    const auto answer = co_await std::move(awaited12);
    if (!self) co_return;
    if (answer == true) edited.autoUpdate = false;
    // The question took time: the profile may have gone meanwhile.
    if (!profileExists()) {
      auto told = tellProfileGone();
      co_await std::move(told);
      co_return;
    }
  }
  // The save works on copies of both profiles and of the content, so it can finish even if the
  // page is destroyed while it runs.
  const Profile original = profile_;
  const auto pending = pending_;
  QPointer<AppController> guard(controller);
  std::function<QCoro::Task<>()> save = [guard, original, edited, pending]() -> QCoro::Task<> {
    if (!guard) co_return;
    auto awaited13 = ProfileOperations(*guard).saveEditedProfile(original, edited, pending);
    co_await std::move(awaited13);
  };
  // A file the kernel refuses is reported and the page stays open.
  auto awaited14 = controller->safeRun(std::move(save), {.silence = false, .title = l10n.tip()});
  const bool saved = co_await std::move(awaited14);
  if (!self || !saved) co_return;
  // Cleared as soon as the content is stored and before the settings are written. If that write
  // fails and the page stays open, going back does not ask about content that has already been
  // saved.
  pending_.reset();
  // The name and address typed go into the settings: the page closes once the
  // settings file holds them, and stays with them when it cannot (the notice
  // of the failed save says why).
  auto writing = writeSettingsNow();
  const bool written = co_await std::move(writing);
  if (!self || !written) co_return;
  closeSheet(this);
}
